#pragma once

// How players look (`character` with its variants and part overrides) and the
// game's own poses. Names of rigs, parts, shapes and faces stay as written.

#include <optional>
#include <string>

#include "vexa_game/file/material_def.hpp"
#include "vexa_game/file/record_layer.hpp"

namespace vexa_game::file {

// An override of one rig part; an absent key leaves that property unchanged.
struct PartDef {
  std::optional<std::string> shape;
  std::optional<Vec3> size;
  std::optional<std::string> color;  // "team" or "#rrggbb"
  std::optional<MaterialDef> material;
  std::optional<bool> visible;
  bool operator==(const PartDef&) const = default;
};

struct VariantDef {
  std::optional<float> scale;
  std::optional<std::string> rig;
  NameMap<PartDef> parts;
  std::optional<std::string> face;
  bool operator==(const VariantDef&) const = default;
};

struct CharacterDef {
  std::optional<float> scale;      // none: 1
  std::optional<std::string> rig;  // none: the built-in humanoid
  NameMap<PartDef> parts;
  NameMap<VariantDef> variants;
  std::optional<std::string> face;  // none: neutral
  bool operator==(const CharacterDef&) const = default;
};

// Angles in degrees (validation turns them into radians); `sink` in metres.
struct PoseDef {
  float arm_l = 0.0F;
  float arm_r = 0.0F;
  float arm_spread = 0.0F;
  float leg_l = 0.0F;
  float leg_r = 0.0F;
  float head_yaw = 0.0F;
  float head_pitch = 0.0F;
  float sink = 0.0F;
  bool operator==(const PoseDef&) const = default;
};

template <>
struct RecordInfo<PartDef> {
  static constexpr std::string_view name = "PartDef";
  static constexpr auto fields = std::to_array({
      field<&PartDef::shape>("shape"),
      field<&PartDef::size>("size"),
      field<&PartDef::color>("color"),
      field<&PartDef::material>("material"),
      field<&PartDef::visible>("visible"),
  });
};

template <>
struct RecordInfo<VariantDef> {
  static constexpr std::string_view name = "VariantDef";
  static constexpr auto fields = std::to_array({
      field<&VariantDef::scale>("scale"),
      field<&VariantDef::rig>("rig"),
      field<&VariantDef::parts>("parts"),
      field<&VariantDef::face>("face"),
  });
};

template <>
struct RecordInfo<CharacterDef> {
  static constexpr std::string_view name = "CharacterDef";
  static constexpr auto fields = std::to_array({
      field<&CharacterDef::scale>("scale"),
      field<&CharacterDef::rig>("rig"),
      field<&CharacterDef::parts>("parts"),
      field<&CharacterDef::variants>("variants"),
      field<&CharacterDef::face>("face"),
  });
};

template <>
struct RecordInfo<PoseDef> {
  static constexpr std::string_view name = "PoseDef";
  static constexpr auto fields = std::to_array({
      field<&PoseDef::arm_l>("arm_l"),
      field<&PoseDef::arm_r>("arm_r"),
      field<&PoseDef::arm_spread>("arm_spread"),
      field<&PoseDef::leg_l>("leg_l"),
      field<&PoseDef::leg_r>("leg_r"),
      field<&PoseDef::head_yaw>("head_yaw"),
      field<&PoseDef::head_pitch>("head_pitch"),
      field<&PoseDef::sink>("sink"),
  });
};

}  // namespace vexa_game::file
