/*
 * Declares the file records for rigs, their parts and custom movement bodies. Each is registered
 * with the record layer, so it can be read from an object of its keys or from an array in table
 * order. A rig holds its parts in a list and maps socket names to part names. A movement body can
 * name a rig through its rig key.
 */
#pragma once

// The game's own rigs and custom movement bodies.

#include <optional>
#include <string>
#include <vector>

#include "vexa_game/file/material_def.hpp"
#include "vexa_game/file/object_def.hpp"
#include "vexa_game/file/record_layer.hpp"

namespace vexa_game::file {

inline std::string default_role() { return "plain"; }
inline std::string default_team_color() { return "team"; }

// A part's name and size are required keys. Every other member keeps the default written here when
// its key is absent.
struct RigPartDef {
  std::string name;
  std::string role = default_role();
  std::string shape = default_shape();
  // Starts at zero, but the key is required, so every part read without failure had its size
  // given.
  Vec3 size{};
  Vec3 pivot{0.0F, 0.0F, 0.0F};
  Vec3 center{0.0F, 0.0F, 0.0F};  // relative to the pivot
  std::string color = default_team_color();
  std::optional<MaterialDef> material;  // none: roughness 0.5, no metal, no glow
  bool operator==(const RigPartDef&) const = default;
};

struct RigDef {
  std::vector<RigPartDef> parts;  // in drawing order
  NameMap<std::string> sockets;   // socket name to part name
  bool operator==(const RigDef&) const = default;
};

// A custom movement body; absent values take the standard body of its kind
// (body_standards.hpp).
struct TransformDef {
  // The only required key. Its value picks the standard body that supplies any unset values.
  std::string kind;
  std::optional<float> speed;
  std::optional<float> accel;
  std::optional<float> turn;
  std::optional<float> climb;
  std::optional<std::vector<float>> collider;  // [half height, radius] or [x, y, z]
  std::optional<float> eye_height;
  std::optional<bool> hands;
  std::optional<std::string> rig;
  bool operator==(const TransformDef&) const = default;
};

template <>
struct RecordInfo<RigPartDef> {
  static constexpr std::string_view name = "RigPartDef";
  // Size is the last required entry, so the array form must give at least name, role, shape and
  // size. A three-element array fails with a length message that names position 3.
  static constexpr auto fields = std::to_array({
      field<&RigPartDef::name>("name", Presence::required),
      field<&RigPartDef::role>("role"),
      field<&RigPartDef::shape>("shape"),
      field<&RigPartDef::size>("size", Presence::required),
      field<&RigPartDef::pivot>("pivot"),
      field<&RigPartDef::center>("center"),
      field<&RigPartDef::color>("color"),
      field<&RigPartDef::material>("material"),
  });
};

template <>
struct RecordInfo<RigDef> {
  static constexpr std::string_view name = "RigDef";
  static constexpr auto fields = std::to_array({
      field<&RigDef::parts>("parts"),
      field<&RigDef::sockets>("sockets"),
  });
};

template <>
struct RecordInfo<TransformDef> {
  static constexpr std::string_view name = "TransformDef";
  // Kind comes first, so a one-element array such as ["x"] is already a complete movement body.
  static constexpr auto fields = std::to_array({
      field<&TransformDef::kind>("kind", Presence::required),
      field<&TransformDef::speed>("speed"),
      field<&TransformDef::accel>("accel"),
      field<&TransformDef::turn>("turn"),
      field<&TransformDef::climb>("climb"),
      field<&TransformDef::collider>("collider"),
      field<&TransformDef::eye_height>("eye_height"),
      field<&TransformDef::hands>("hands"),
      field<&TransformDef::rig>("rig"),
  });
};

}  // namespace vexa_game::file
