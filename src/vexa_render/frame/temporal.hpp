#pragma once
// Per-frame offsets: the sub-pixel jitter of temporal anti-aliasing and the
// render origin of camera-relative rendering.

#include <cstdint>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace vexa_render::frame {

// Halton (2, 3) point (frame mod 8) + 1, centred on zero, in pixels of the
// internal render target: an eight-frame cycle.
glm::vec2 jitter_offset(std::uint32_t frame);

// The point of the 256 m grid nearest the position (halves away from zero), so
// every coordinate sent to the GPU stays within a few hundred metres of zero.
glm::vec3 render_origin(glm::vec3 position);

}  // namespace vexa_render::frame
