#pragma once
// A frame's world as the renderer's draw list: the cached landscape instances
// (rebuilt only when the landscape changes) and the frame's visuals, culled
// against the camera and the shadow caster sphere, tinted by flashes and
// highlights, with point lights for glowing visuals and last frame's model
// matrices for motion.

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "vexa_client/game/landscape_visuals.hpp"
#include "vexa_client/game/visuals.hpp"
#include "vexa_render/renderer/draw_list.hpp"
#include "vexa_render/renderer/frame_setup.hpp"

namespace vexa_sim {
class Simulation;
}

namespace vexa_client::view {

// Objects whose near surface is closer than this skip the coarse landscape tier.
inline constexpr float coarse_near_limit = 1400.0F;
// Objects smaller than this fraction of their distance are not drawn.
inline constexpr float smallest_drawn_fraction = 0.0015F;
inline constexpr float flash_seconds = 0.4F;

// Each drawn piece's model matrix of the last frame and of this one, for
// motion vectors. Flat lists reused every frame, so a warm frame allocates
// nothing: this frame's entries are appended in drawing order and sorted by
// key when the frame ends, which is when they become the previous ones.
struct MotionHistory {
  struct Entry {
    std::uint64_t key = 0;
    std::uint32_t order = 0;  // recording order within its frame
    glm::mat4 model{1.0F};
  };
  std::vector<Entry> previous;  // sorted by key, then order
  std::vector<Entry> current;

  // Last frame's matrix of a piece; the latest when a piece was drawn twice.
  const glm::mat4* find_previous(std::uint64_t key) const;
  void record(std::uint64_t key, const glm::mat4& model) {
    current.push_back({key, static_cast<std::uint32_t>(current.size()), model});
  }
  void end_frame();
};

// What the world's draw list keeps from frame to frame.
struct WorldDrawState {
  std::vector<game::LandscapeItem> landscape_cache;
  // The world and its landscape generation the cache was built for. Every new
  // simulation counts its generations from the start again, so the generation
  // alone could match a different world's.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> landscape_version;
  // Keyed by piece (owner and part), so pieces of different objects never share an entry.
  MotionHistory motion;
  // Keyed by the whole object id: every piece of a flashed or highlighted object shows it.
  std::unordered_map<game::NetId, std::pair<float, vexa_core::Rgb>> flashes;  // remaining seconds, colour
  std::unordered_set<game::NetId> highlights;

  // The next frame rebuilds the landscape whatever its generation.
  void forget_landscape() {
    landscape_cache.clear();
    landscape_version.reset();
  }

  // After the frame was rendered: this frame's matrices become the previous ones.
  void end_frame() { motion.end_frame(); }
};

struct WorldFrame {
  const vexa_sim::Simulation& simulation;
  std::uint64_t world = 0;  // which simulation this is: changes whenever the game's simulation is replaced
  std::span<const game::Visual> visuals;
  vexa_render::renderer::Culling culling;
  glm::vec3 eye{0.0F};
  std::optional<game::NetId> own_character;  // faded when close, left out in first person
  bool first_person = false;
};

// Clears `list` and fills it with the frame's world.
void fill_world_draw_list(vexa_render::renderer::DrawList& list, WorldDrawState& state, const WorldFrame& frame);

}  // namespace vexa_client::view
