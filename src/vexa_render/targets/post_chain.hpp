#pragma once
// The bloom chain and the post passes' parameter buffers as data: level sizes,
// which image each step reads, and the PostParams each buffer starts with.

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <optional>
#include <vector>

namespace vexa_render::targets {

// The uniform of every post pass ("post-params", 32 bytes).
struct PostParams {
  glm::vec4 texel;   // 1 / w, 1 / h, w, h of the pass's source image
  glm::vec4 params;  // meaning per pass
};
static_assert(sizeof(PostParams) == 32);

PostParams post_params(glm::uvec2 source_size, glm::vec4 params);

// Halving sizes, largest first: at most `levels`, stopping as soon as a side
// is below 16 (1920 × 1080 with 6 gives 960 × 540 ... 30 × 16).
std::vector<glm::uvec2> bloom_sizes(std::uint32_t width, std::uint32_t height, std::size_t levels);

inline constexpr glm::vec4 first_downsample_params{1.0F, 1.0F, 0.0F, 0.0F};  // first level, threshold 1
inline constexpr glm::vec4 downsample_params{0.0F, 1.0F, 0.0F, 0.0F};
inline constexpr glm::vec4 upsample_params{1.0F, 1.0F, 0.0F, 0.0F};  // tent radius 1, strength 1
inline constexpr glm::vec4 initial_tonemap_params{1.0F, 0.0F, 0.0F, 0.0F};
inline constexpr glm::vec4 initial_fxaa_params{0.0F, 0.0F, 0.0F, 0.0F};

// One bloom pass: the level it renders into and the level it samples (none
// for the first downsample, which reads the anti-aliased image).
struct BloomStep {
  std::size_t target_level;
  std::optional<std::size_t> source_level;
  PostParams params;
};

struct BloomPlan {
  std::vector<BloomStep> down;  // n entries, level 0 first
  std::vector<BloomStep> up;    // n - 1 entries, from the smallest level up
};

BloomPlan plan_bloom(glm::uvec2 size, const std::vector<glm::uvec2>& levels);

}  // namespace vexa_render::targets
