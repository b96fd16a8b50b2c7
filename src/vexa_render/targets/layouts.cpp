/*
 * Builds the nine GPU bind-group layouts from layout_specs(), one device call per spec, and places
 * them into the Layouts fields by index, so the spec order must follow the field order.
 */
#include "vexa_render/targets/layouts.hpp"

namespace vexa_render::targets {

Layouts Layouts::create(const gpu::Device& device) {
  const auto make = [&](std::size_t index) {
    return device.create_bind_group_layout(
        {.label = layout_specs()[index].label, .entries = layout_specs()[index].entries});
  };
  // Index k here fills the k-th field of Layouts, from frame at 0 to shadow_pass at 8.
  return Layouts{make(0), make(1), make(2), make(3), make(4), make(5), make(6), make(7), make(8)};
}

}  // namespace vexa_render::targets
