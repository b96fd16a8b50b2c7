/*
 * Declares the file form of a custom liquid and of its look. Every member is optional, so a key
 * that was left out can be told apart from one that was given. Both records are registered with
 * the record layer, which lets each be read from an object of these keys or from an array of
 * values in table order. The look is a record of its own, nested under the liquid's look key.
 */
#pragma once

// The game's own liquids: a base liquid ("water" when absent) with changes.
// Every key is optional; absent keys keep the base's value (liquid_bases.hpp).

#include <optional>
#include <string>

#include "vexa_game/file/record_layer.hpp"

namespace vexa_game::file {

struct LiquidLookDef {
  std::optional<std::string> color;  // "#rrggbb"
  std::optional<float> alpha;
  std::optional<float> waves;
  std::optional<float> glow;
  std::optional<std::string> fog_color;  // "#rrggbb"
  std::optional<float> fog;
  bool operator==(const LiquidLookDef&) const = default;
};

struct LiquidDef {
  std::optional<std::string> base;
  std::optional<bool> swim;
  std::optional<bool> dive;
  std::optional<float> buoyancy;
  std::optional<float> drag;
  std::optional<float> swim_speed;
  std::optional<float> breath;
  std::optional<std::string> harm;  // "none", "hurt" or "kill", judged by validation
  std::optional<float> damage;
  std::optional<LiquidLookDef> look;
  bool operator==(const LiquidDef&) const = default;
};

template <>
struct RecordInfo<LiquidLookDef> {
  static constexpr std::string_view name = "LiquidLookDef";
  // The table order is the array form's order, so ["#ff0000", 0.5] sets color and then alpha.
  static constexpr auto fields = std::to_array({
      field<&LiquidLookDef::color>("color"),
      field<&LiquidLookDef::alpha>("alpha"),
      field<&LiquidLookDef::waves>("waves"),
      field<&LiquidLookDef::glow>("glow"),
      field<&LiquidLookDef::fog_color>("fog_color"),
      field<&LiquidLookDef::fog>("fog"),
  });
};

template <>
struct RecordInfo<LiquidDef> {
  static constexpr std::string_view name = "LiquidDef";
  // The table order also fixes the array form: the first element is base and the second is swim.
  // No entry is required, so an array may stop after any element and the rest stay unset.
  static constexpr auto fields = std::to_array({
      field<&LiquidDef::base>("base"),
      field<&LiquidDef::swim>("swim"),
      field<&LiquidDef::dive>("dive"),
      field<&LiquidDef::buoyancy>("buoyancy"),
      field<&LiquidDef::drag>("drag"),
      field<&LiquidDef::swim_speed>("swim_speed"),
      field<&LiquidDef::breath>("breath"),
      field<&LiquidDef::harm>("harm"),
      field<&LiquidDef::damage>("damage"),
      field<&LiquidDef::look>("look"),
  });
};

}  // namespace vexa_game::file
