/*
 * Implements the DrawList's per-frame reset and its instance counts, plus the shift of an
 * instance's translations to a new origin.
 */
#include "vexa_render/renderer/draw_list.hpp"

#include <algorithm>

namespace vexa_render::renderer {

DrawInstance DrawInstance::relative_to(glm::vec3 origin) const {
  DrawInstance copy = *this;
  // Origin's w is 0, so only xyz move. Translation (10, 0, 5) with origin (8, 0, 0) becomes (2, 0,
  // 5).
  copy.model[3] -= glm::vec4(origin, 0.0F);
  copy.prev_model[3] -= glm::vec4(origin, 0.0F);
  return copy;
}

void DrawList::clear() {
  for (auto& list : main) list.clear();
  for (auto& list : shadow) list.clear();
  lights.clear();
}

std::size_t DrawList::len() const {
  std::size_t total = 0;
  for (const auto& list : main) total += list.size();
  return total;
}

std::size_t DrawList::shadow_len() const {
  std::size_t total = 0;
  for (const auto& list : shadow) total += list.size();
  return total;
}

}  // namespace vexa_render::renderer
