/*
 * Computes the bloom chain as plain data, without touching the GPU. bloom_sizes halves the render
 * size until a side drops under 16, plan_bloom turns those sizes into down and up steps, and
 * post_params packs each step's source texel size together with its pass parameters. targets.cpp
 * turns the resulting plan into textures and bind groups.
 */
#include "vexa_render/targets/post_chain.hpp"

namespace vexa_render::targets {

PostParams post_params(glm::uvec2 source_size, glm::vec4 params) {
  const glm::vec2 size(source_size);
  return {glm::vec4(1.0F / size.x, 1.0F / size.y, size.x, size.y), params};
}

std::vector<glm::uvec2> bloom_sizes(std::uint32_t width, std::uint32_t height, std::size_t levels) {
  std::vector<glm::uvec2> sizes;
  glm::uvec2 size(width, height);
  for (std::size_t level = 0; level < levels; ++level) {
    // The size is checked before it is halved, so 30 × 16 is still halved and kept as 15 × 8,
    // while 15 × 8 would stop the loop.
    if (size.y < 16 || size.x < 16) break;
    size /= 2U;
    sizes.push_back(size);
  }
  return sizes;
}

BloomPlan plan_bloom(glm::uvec2 size, const std::vector<glm::uvec2>& levels) {
  BloomPlan plan;
  if (levels.empty()) return plan;
  // Level 0 is drawn with the first-downsample groups, which read the
  // anti-aliased image of the current history slot.
  plan.down.push_back({0, std::nullopt, post_params(size, first_downsample_params)});
  for (std::size_t k = 1; k < levels.size(); ++k) {
    plan.down.push_back({k, k - 1, post_params(levels[k - 1], downsample_params)});
  }
  // k runs from n - 1 down to 1, so each up step writes level k - 1 from the smaller level k. With
  // a single level the loop body never runs.
  for (std::size_t k = levels.size() - 1; k >= 1; --k) {
    plan.up.push_back({k - 1, k, post_params(levels[k], upsample_params)});
  }
  return plan;
}

}  // namespace vexa_render::targets
