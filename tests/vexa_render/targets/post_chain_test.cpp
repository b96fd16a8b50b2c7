// Bloom level sizes, the steps that read and write them, and the parameters
// each post buffer starts with; and the nine layouts' labels and bindings.

#include "vexa_render/targets/post_chain.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "vexa_render/targets/layouts.hpp"

namespace vexa_render::targets {
namespace {

// Each level halves the previous one with integer division, up to `levels` levels. Halving goes on
// only while both sides are at least 16, so the last level may be smaller: 100×20 gives 50×10 and
// stops, 31×1000 gives 15×500, and 15×1000 gives nothing.
TEST(BloomSizes, HalveUntilASideIsBelowSixteen) {
  using Sizes = std::vector<glm::uvec2>;
  const struct {
    std::uint32_t width;
    std::uint32_t height;
    std::size_t levels;
    Sizes sizes;
  } cases[] = {
      {1920, 1080, 6, {{960, 540}, {480, 270}, {240, 135}, {120, 67}, {60, 33}, {30, 16}}},
      {1920, 1080, 5, {{960, 540}, {480, 270}, {240, 135}, {120, 67}, {60, 33}}},
      {100, 20, 6, {{50, 10}}},
      {16, 16, 6, {{8, 8}}},
      {31, 1000, 6, {{15, 500}}},
      {32, 32, 6, {{16, 16}, {8, 8}}},
      {15, 1000, 6, {}},
      {1920, 1080, 0, {}},
      {1, 1, 6, {}},
  };
  for (const auto& c : cases) {
    // The trace names the case, for example "100x20 6".
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " + std::to_string(c.levels));
    EXPECT_EQ(bloom_sizes(c.width, c.height, c.levels), c.sizes);
  }
}

// 128×64 gives three levels. There is one down step per level and one fewer up step, going from
// the smallest level back to level 0.
TEST(BloomPlan, StepsReadTheNeighbouringLevelWithItsTexelSize) {
  const glm::uvec2 size(128, 64);
  const auto levels = bloom_sizes(size.x, size.y, 6);  // 64×32, 32×16, 16×8
  ASSERT_EQ(levels.size(), 3U);
  const BloomPlan plan = plan_bloom(size, levels);
  ASSERT_EQ(plan.down.size(), 3U);
  ASSERT_EQ(plan.up.size(), 2U);

  EXPECT_EQ(plan.down[0].target_level, 0U);
  EXPECT_EQ(plan.down[0].source_level, std::nullopt) << "the first downsample reads the anti-aliased image";
  // texel holds the source's reciprocal size followed by its size. The first down step reads the
  // full 128×64 image, while down[2] reads level 1 at 32×16.
  EXPECT_EQ(plan.down[0].params.texel, glm::vec4(1.0F / 128, 1.0F / 64, 128, 64));
  EXPECT_EQ(plan.down[0].params.params, glm::vec4(1, 1, 0, 0));
  EXPECT_EQ(plan.down[2].target_level, 2U);
  EXPECT_EQ(plan.down[2].source_level, 1U);
  EXPECT_EQ(plan.down[2].params.texel, glm::vec4(1.0F / 32, 1.0F / 16, 32, 16));
  EXPECT_EQ(plan.down[2].params.params, glm::vec4(0, 1, 0, 0));

  // Up steps start at the smallest level; each carries its source's texel size.
  EXPECT_EQ(plan.up[0].target_level, 1U);
  EXPECT_EQ(plan.up[0].source_level, 2U);
  EXPECT_EQ(plan.up[0].params.texel, glm::vec4(1.0F / 16, 1.0F / 8, 16, 8));
  EXPECT_EQ(plan.up[1].target_level, 0U);
  EXPECT_EQ(plan.up[1].source_level, 1U);
  EXPECT_EQ(plan.up[1].params.params, glm::vec4(1, 1, 0, 0));

  // 16×16 gives one 8×8 level: one down step and no up steps. 8×8 gives no levels and an empty
  // plan.
  const BloomPlan one = plan_bloom({16, 16}, bloom_sizes(16, 16, 6));
  EXPECT_EQ(one.down.size(), 1U);
  EXPECT_TRUE(one.up.empty());
  const BloomPlan none = plan_bloom({8, 8}, bloom_sizes(8, 8, 6));
  EXPECT_TRUE(none.down.empty());
  EXPECT_TRUE(none.up.empty());
}

// label, then per entry: binding and a letter for its kind (u uniform, d depth
// array, c cube, f filterable, n non-filterable, F filtering sampler, N
// non-filtering sampler, C comparison sampler).
std::string describe(const LayoutSpec& spec) {
  // Builds a compact string like "frame 0u(vf)". A 2D-array texture that is not depth shows as
  // "?".
  std::string text(spec.label);
  for (const gpu::BindGroupLayoutEntry& entry : spec.entries) {
    text += " " + std::to_string(entry.binding);
    if (std::holds_alternative<gpu::UniformBufferBinding>(entry.type)) {
      text += "u";
    } else if (const auto* sampler = std::get_if<gpu::SamplerBinding>(&entry.type)) {
      text += sampler->type == gpu::SamplerBindingType::Filtering      ? "F"
              : sampler->type == gpu::SamplerBindingType::NonFiltering ? "N"
                                                                       : "C";
    } else {
      // Any entry that is neither a uniform nor a sampler is taken as a texture. std::get throws
      // if the type holds some other alternative.
      const auto& texture = std::get<gpu::TextureBinding>(entry.type);
      if (texture.view_dimension == gpu::TextureViewDimension::D2Array) {
        text += texture.sample_type == gpu::TextureSampleType::Depth ? "d" : "?";
      } else if (texture.view_dimension == gpu::TextureViewDimension::Cube) {
        text += "c";
      } else {
        text += texture.sample_type == gpu::TextureSampleType::Float ? "f" : "n";
      }
    }
    // Fragment-only entries get no suffix, vertex-only get "(v)", and any other visibility gets
    // "(vf)".
    if (entry.visibility != gpu::ShaderStage::Fragment) {
      text += entry.visibility == gpu::ShaderStage::Vertex ? "(v)" : "(vf)";
    }
  }
  return text;
}

TEST(Layouts, LabelsAndBindingsFollowTheShaders) {
  // Order and gaps matter. For example, "ssao 0n 1n 3N" has no binding 2, and the count is checked
  // before any string is compared.
  const char* expected[] = {
      "frame 0u(vf)",       "lighting 0d 1C 2c 3c 4F 5n 6n", "ssao 0n 1n 3N", "ssao-blur 0n 2n 3N",
      "ssr 0n 1f 2F 3n 6N", "taa 0n 1f 2F 3n 4n 5n 6N",      "post 0u 1f 2F", "tonemap 0u 1f 2F 3f",
      "shadow-pass 0u(v)",
  };
  const auto specs = layout_specs();
  ASSERT_EQ(specs.size(), std::size(expected));
  for (std::size_t i = 0; i < specs.size(); ++i) EXPECT_EQ(describe(specs[i]), expected[i]);
}

}  // namespace
}  // namespace vexa_render::targets
