#pragma once
// The look of an item in a character's hand. Field order is the wire order.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vexa_core/math/vec.hpp"
#include "vexa_core/world/primitive.hpp"

namespace vexa_core::world {

enum class HoldStyle : std::uint8_t { OneHand = 0, TwoHands = 1, Bow = 2, Shoulder = 3, Back = 4, None = 5 };

inline constexpr std::array<std::string_view, 6> hold_style_names{"one_hand", "two_hands", "bow",
                                                                  "shoulder", "back",      "none"};
constexpr const auto& name_table(HoldStyle) { return hold_style_names; }

struct HeldItem {
  Primitive primitive;
  Vec3 size{1.0F, 1.0F, 1.0F};       // metres
  std::optional<std::string> needs;  // the item kind that using this one requires
  bool usable = true;                // true also for objects without an item behaviour
  HoldStyle hold = HoldStyle::OneHand;

  friend bool operator==(const HeldItem&, const HeldItem&) = default;
};

}  // namespace vexa_core::world
