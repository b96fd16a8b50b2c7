#pragma once

// The physical role of an object (`BodyDef`) and its surface material
// (`MaterialDef`: a preset name as written, or a custom material). Presets and
// ranges are judged by validation; reading keeps what the file says.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "vexa_game/file/record_layer.hpp"

namespace vexa_game::file {

enum class BodyDef : std::uint8_t { static_, dynamic, kinematic, trigger, none, liquid };

template <>
struct EnumInfo<BodyDef> {
  static constexpr std::array<std::string_view, 6> names{"static", "dynamic", "kinematic", "trigger", "none", "liquid"};
};

struct CustomMaterial {
  float roughness = 0.6F;
  float metallic = 0.0F;
  float emissive = 0.0F;
  bool checker = false;
  bool operator==(const CustomMaterial&) const = default;
};

template <>
struct RecordInfo<CustomMaterial> {
  static constexpr std::string_view name = "CustomMaterial";
  static constexpr auto fields = std::to_array({
      field<&CustomMaterial::roughness>("roughness"),
      field<&CustomMaterial::metallic>("metallic"),
      field<&CustomMaterial::emissive>("emissive"),
      field<&CustomMaterial::checker>("checker"),
  });
};

struct MaterialDef {
  std::variant<std::string, CustomMaterial> value{std::string("plastic")};
  bool operator==(const MaterialDef&) const = default;

  const std::string* preset() const { return std::get_if<std::string>(&value); }
  const CustomMaterial* custom() const { return std::get_if<CustomMaterial>(&value); }
};

// The material of an object without a `material` key: the preset "plastic".
inline MaterialDef default_material() { return MaterialDef{}; }

inline constexpr std::string_view material_expectation =
    "a material preset name or an object with roughness, metallic, emissive, checker";

// A string gives the preset form, an object the custom form; nothing else is a material.
bool read_value(JsonReader& reader, MaterialDef& out);

}  // namespace vexa_game::file
