// Bind-group layouts, bind groups and pipeline layouts. A group becomes a list
// of GL bindings at creation, so binding it in a pass is a short loop.

#include <epoxy/gl.h>

#include <algorithm>
#include <fmt/format.h>

#include "vexa_render/gpu/gl_state.hpp"

namespace vexa_render::gpu {
namespace detail {

// Layouts are equal entry by entry: the binding number, visibility and paired sampler must match,
// then the alternative held, and for samplers and textures their kind fields; any other
// alternative matches on the alternative alone. Draws use this to accept a group whose layout is a
// different object with the same entries.
bool operator==(const LayoutEntry& a, const LayoutEntry& b) {
  if (a.binding != b.binding || a.visibility != b.visibility || a.sampler != b.sampler) return false;
  if (a.type.index() != b.type.index()) return false;
  if (const auto* sa = std::get_if<SamplerBinding>(&a.type)) return sa->type == std::get<SamplerBinding>(b.type).type;
  if (const auto* ta = std::get_if<TextureBinding>(&a.type)) {
    const auto& tb = std::get<TextureBinding>(b.type);
    return ta->sample_type == tb.sample_type && ta->view_dimension == tb.view_dimension;
  }
  return true;
}

namespace {

// The sampler WebGPU would accept with a texture of this sample type.
bool accepts(TextureSampleType sample_type, SamplerBindingType sampler) {
  // Used only to pick a sampler for a texture that names none: each texture sample type matches
  // exactly one sampler kind.
  switch (sample_type) {
    case TextureSampleType::Float: return sampler == SamplerBindingType::Filtering;
    case TextureSampleType::UnfilterableFloat: return sampler == SamplerBindingType::NonFiltering;
    case TextureSampleType::Depth: return sampler == SamplerBindingType::Comparison;
  }
  return false;
}

// A depth texture may also be read as an unfilterable float texture, as in WebGPU.
bool sample_type_fits(TextureSampleType sample_type, TextureFormat format) {
  // Checks a view's format against the layout's sample type: Float rejects depth formats, Depth
  // requires one, UnfilterableFloat takes any format.
  switch (sample_type) {
    case TextureSampleType::Float: return !is_depth(format);
    case TextureSampleType::UnfilterableFloat: return true;
    case TextureSampleType::Depth: return is_depth(format);
  }
  return false;
}

// Linear search by binding number; it returns the first match, and null when the number is absent.
const LayoutEntry* find_entry(const BindGroupLayoutState& layout, std::uint32_t binding) {
  for (const LayoutEntry& entry : layout.entries) {
    if (entry.binding == binding) return &entry;
  }
  return nullptr;
}

}  // namespace
}  // namespace detail

using detail::DeviceState;

// Errors are reported, not thrown: a bad entry is dropped and the layout is still returned with
// the entries that passed.
BindGroupLayout Device::create_bind_group_layout(const BindGroupLayoutDescriptor& descriptor) const {
  DeviceState& device = *state_;
  auto layout = std::make_shared<detail::BindGroupLayoutState>();
  layout->device = state_;
  layout->label = std::string(descriptor.label);
  for (const BindGroupLayoutEntry& entry : descriptor.entries) {
    // The duplicate check runs against the entries kept so far, so the first of two equal binding
    // numbers wins.
    if (entry.binding >= max_bindings_per_group || detail::find_entry(*layout, entry.binding) != nullptr) {
      device.report_error(fmt::format("bind group layout \"{}\": binding {} is repeated or above {}", descriptor.label,
                                      entry.binding, max_bindings_per_group - 1));
      continue;
    }
    // The paired sampler starts empty and is filled in by the pass below, once every sampler entry
    // is present.
    layout->entries.push_back({entry.binding, entry.visibility, entry.type, std::nullopt});
  }
  // Pair each texture with its sampler: the one named, else the first that fits.
  for (detail::LayoutEntry& entry : layout->entries) {
    const auto* texture = std::get_if<TextureBinding>(&entry.type);
    if (texture == nullptr) continue;
    // An explicitly named sampler must exist in this layout and be a sampler; otherwise the
    // texture stays unpaired.
    if (texture->sampler) {
      const detail::LayoutEntry* named = detail::find_entry(*layout, *texture->sampler);
      if (named == nullptr || !std::holds_alternative<SamplerBinding>(named->type)) {
        device.report_error(fmt::format("bind group layout \"{}\": texture binding {} names sampler binding {}, "
                                        "which is no sampler",
                                        descriptor.label, entry.binding, *texture->sampler));
        continue;
      }
      entry.sampler = texture->sampler;
      continue;
    }
    // Without a name, the first sampler in descriptor order whose kind fits the sample type is
    // taken; if none fits, the texture stays unpaired and is later bound with sampler 0.
    for (const detail::LayoutEntry& other : layout->entries) {
      const auto* sampler = std::get_if<SamplerBinding>(&other.type);
      if (sampler != nullptr && detail::accepts(texture->sample_type, sampler->type)) {
        entry.sampler = other.binding;
        break;
      }
    }
  }
  // Sorting after pairing is harmless because pairs are stored as binding numbers, not positions;
  // sorted lists let two layouts built in different orders compare equal.
  std::ranges::sort(layout->entries, {}, &detail::LayoutEntry::binding);
  return BindGroupLayout(std::move(layout));
}

std::string_view BindGroupLayout::label() const { return state_->label; }

// Every problem is reported and marks the group invalid, but checking continues so all faults of
// one descriptor surface together; an invalid group is still returned and is refused at draw time.
BindGroup Device::create_bind_group(const BindGroupDescriptor& descriptor) const {
  DeviceState& device = *state_;
  auto group = std::make_shared<detail::BindGroupState>();
  group->device = state_;
  group->label = std::string(descriptor.label);
  group->layout = descriptor.layout;
  const detail::BindGroupLayoutState& layout = *descriptor.layout.state();
  const auto fail = [&](std::uint32_t binding, std::string_view why) {
    device.report_error(fmt::format("bind group \"{}\" binding {}: {}", descriptor.label, binding, why));
    group->valid = false;
  };
  const auto resource_of = [&](std::uint32_t binding) -> const BindingResource* {
    for (const BindGroupEntry& entry : descriptor.entries) {
      if (entry.binding == binding) return &entry.resource;
    }
    return nullptr;
  };
  // A count mismatch is reported under binding 0; the per-entry loop below still reports which
  // bindings are missing.
  if (descriptor.entries.size() != layout.entries.size()) {
    fail(0, fmt::format("{} entries given, the layout \"{}\" has {}", descriptor.entries.size(), layout.label,
                        layout.entries.size()));
  }
  for (const detail::LayoutEntry& entry : layout.entries) {
    const BindingResource* resource = resource_of(entry.binding);
    if (resource == nullptr) {
      fail(entry.binding, "missing");
      continue;
    }
    // The offset is checked against the buffer size before the subtraction below, so that
    // subtraction cannot wrap.
    if (std::holds_alternative<UniformBufferBinding>(entry.type)) {
      const auto* binding = std::get_if<BufferBinding>(resource);
      if (binding == nullptr || !binding->buffer || !any(binding->buffer.usage() & BufferUsage::Uniform) ||
          binding->offset > binding->buffer.size()) {
        fail(entry.binding, "needs a uniform buffer range");
        continue;
      }
      // An absent size means the rest of the buffer: a 256-byte buffer at offset 64 gives a
      // 192-byte range.
      const std::uint64_t size = binding->size.value_or(binding->buffer.size() - binding->offset);
      if (size > binding->buffer.size() - binding->offset) {
        fail(entry.binding, "range beyond the buffer");
        continue;
      }
      group->bindings.push_back({false, entry.binding, binding->buffer.state(), binding->offset, size, {}, {}});
    } else if (const auto* sampler_type = std::get_if<SamplerBinding>(&entry.type)) {
      const auto* sampler = std::get_if<Sampler>(resource);
      // The sampler's comparison flag must match a Comparison slot exactly, and a filtering
      // sampler is refused in a NonFiltering slot.
      if (sampler == nullptr || !*sampler ||
          sampler->state()->comparison != (sampler_type->type == SamplerBindingType::Comparison) ||
          (sampler->state()->filtering && sampler_type->type == SamplerBindingType::NonFiltering)) {
        fail(entry.binding, "needs a sampler of the layout's kind");
      }
      // Samplers reach GL through the textures paired with them.
    } else {
      // The view must match the layout's dimension, come from a texture created for binding, and
      // have a format the sample type accepts.
      const auto& texture_type = std::get<TextureBinding>(entry.type);
      const auto* view = std::get_if<TextureView>(resource);
      if (view == nullptr || !*view || view->dimension() != texture_type.view_dimension ||
          !any(view->texture().usage() & TextureUsage::TextureBinding) ||
          !detail::sample_type_fits(texture_type.sample_type, view->format())) {
        fail(entry.binding, "needs a sampled texture view of the layout's dimension and kind");
        continue;
      }
      // The paired sampler is looked up among this descriptor's resources; if that entry is absent
      // or not a sampler, the texture unit later gets sampler 0.
      std::shared_ptr<detail::SamplerState> sampler;
      if (entry.sampler) {
        const BindingResource* paired = resource_of(*entry.sampler);
        if (const auto* sampler_handle = paired != nullptr ? std::get_if<Sampler>(paired) : nullptr) {
          sampler = sampler_handle->state();
        }
      }
      // Texture bindings carry no buffer range; buffer bindings carry no view or sampler.
      group->bindings.push_back({true, entry.binding, {}, 0, 0, view->state(), std::move(sampler)});
    }
  }
  return BindGroup(std::move(group));
}

std::string_view BindGroup::label() const { return state_->label; }
const BindGroupLayout& BindGroup::layout() const { return state_->layout; }

// Too many groups is reported, but the layout is still built and returned with every group given.
PipelineLayout Device::create_pipeline_layout(const PipelineLayoutDescriptor& descriptor) const {
  auto layout = std::make_shared<detail::PipelineLayoutState>();
  layout->device = state_;
  layout->label = std::string(descriptor.label);
  layout->groups.assign(descriptor.bind_group_layouts.begin(), descriptor.bind_group_layouts.end());
  if (layout->groups.size() > max_bind_groups) {
    state_->report_error(fmt::format("pipeline layout \"{}\" has more than {} groups", descriptor.label, max_bind_groups));
  }
  return PipelineLayout(std::move(layout));
}

std::string_view PipelineLayout::label() const { return state_->label; }

}  // namespace vexa_render::gpu
