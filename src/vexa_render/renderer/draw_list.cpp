#include "vexa_render/renderer/draw_list.hpp"

#include <algorithm>

namespace vexa_render::renderer {

DrawInstance DrawInstance::make(const glm::mat4& model, const glm::mat4& prev_model, const InstanceLook& look) {
  DrawInstance instance;
  instance.model = model;
  instance.prev_model = prev_model;
  instance.color = glm::vec4(look.color, look.roughness);
  instance.material =
      glm::vec4(look.metallic, look.emissive, look.checker ? 1.0F : 0.0F, std::clamp(look.opacity, 0.0F, 1.0F));
  instance.extra = glm::vec4(look.waves, 0.0F, 0.0F, 0.0F);
  return instance;
}

DrawInstance DrawInstance::relative_to(glm::vec3 origin) const {
  DrawInstance copy = *this;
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
