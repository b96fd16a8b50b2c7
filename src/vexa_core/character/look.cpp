#include "vexa_core/character/look.hpp"

#include <cmath>
#include <string_view>

#include "vexa_core/text/utf8.hpp"

namespace vexa_core::character {
namespace {

constexpr float min_scale = 0.5F;
constexpr float max_scale = 3.0F;
constexpr float min_size = 0.02F;
constexpr float max_size = 6.0F;
constexpr float max_color = 50.0F;
constexpr float max_part_offset = 10.0F;  // pivot and centre
constexpr float max_attachment_offset = 2.0F;
constexpr std::size_t max_name_characters = 32;

// Every comparison below is false for NaN, so "within" also means "not NaN".
bool within(float value, float low, float high) { return value >= low && value <= high; }

bool all_within(Vec3 v, float low, float high) {
  return within(v.x, low, high) && within(v.y, low, high) && within(v.z, low, high);
}

// Materials are not range-checked here, but NaN or infinity would poison the
// renderer's shading, so they must at least be finite.
bool material_finite(const world::Material& material) {
  return std::isfinite(material.roughness) && std::isfinite(material.metallic) && std::isfinite(material.emissive);
}

bool part_sane(const RigPart& part) {
  // The limit counts characters. A name that is not UTF-8 could never reach a
  // client (the wire refuses such texts), so it is refused here as well.
  const auto characters = text::utf8_length(part.name);
  if (!characters || *characters == 0 || *characters > max_name_characters) return false;
  if (!all_within(part.size, min_size, max_size)) return false;
  if (!within(part.shade, 0.0F, 1.0F)) return false;
  if (part.color && !all_within(*part.color, 0.0F, max_color)) return false;
  if (!all_within(part.pivot, -max_part_offset, max_part_offset)) return false;
  if (!all_within(part.center, -max_part_offset, max_part_offset)) return false;
  return material_finite(part.material);
}

bool attachment_sane(const Attachment& attachment) {
  return all_within(attachment.size, min_size, max_size) &&
         all_within(attachment.offset, -max_attachment_offset, max_attachment_offset) &&
         all_within(attachment.primitive.color, 0.0F, max_color) && material_finite(attachment.primitive.material);
}

}  // namespace

const RigPart* CharacterLook::part(std::string_view name) const {
  for (const RigPart& candidate : rig.parts) {
    if (candidate.name == name) return &candidate;
  }
  return nullptr;
}

Rgb CharacterLook::color_of(const RigPart& part, Rgb team_color) {
  if (part.color) return *part.color;
  return {team_color.x * part.shade, team_color.y * part.shade, team_color.z * part.shade};
}

bool CharacterLook::is_sane() const {
  if (rig.parts.empty() || rig.parts.size() > max_look_parts) return false;
  if (!within(scale, min_scale, max_scale)) return false;
  for (const RigPart& candidate : rig.parts) {
    if (!part_sane(candidate)) return false;
  }
  if (attachments.size() > max_attachments) return false;
  std::size_t glowing = 0;
  for (const Attachment& attachment : attachments) {
    if (!attachment_sane(attachment)) return false;
    if (attachment.primitive.material.emissive > 0.0F) ++glowing;
  }
  return glowing <= 1;
}

}  // namespace vexa_core::character
