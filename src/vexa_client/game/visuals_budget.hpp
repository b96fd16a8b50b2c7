#pragma once
// What one frame draws at most. A server may send any number of players and
// objects; a frame draws the nearest of them, as far as its budget goes, and
// leaves the rest out, so that its cost and its memory stay bounded whatever
// the snapshot holds.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vexa_core/math/vec.hpp"

namespace vexa_client::game {

// A character is about a dozen pieces and a rig up to a few dozen: at these
// budgets a frame holds some ten thousand pieces, which the software
// rasteriser still draws at a few frames a second.
inline constexpr std::size_t max_drawn_characters = 256;
inline constexpr std::size_t max_drawn_objects = 4096;

struct VisualsBudget {
  std::size_t characters = max_drawn_characters;  // the own character comes on top
  std::size_t objects = max_drawn_objects;
};

// A piece a frame may draw: which list it comes from, its place there, and
// how far it is from the viewer.
struct DrawCandidate {
  float distance = 0.0F;
  std::uint32_t index = 0;
  std::uint8_t source = 0;
};

// How far the surface of a sphere around `centre` is from `viewer` (none
// inside it); a place off the float range is infinitely far, so it goes first.
float distance_beyond(vexa_core::Vec3 viewer, vexa_core::Vec3 centre, float radius);

// Keeps the `budget` nearest candidates, in no particular order. Linear in
// the candidates and allocation-free.
void keep_nearest(std::vector<DrawCandidate>& candidates, std::size_t budget);

}  // namespace vexa_client::game
