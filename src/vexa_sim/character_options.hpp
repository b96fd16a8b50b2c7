#pragma once
// Small choices that character operations take: how a permission changes, how a
// rig part is coloured, and the liquid around a body.

#include <variant>

#include "vexa_core/math/vec.hpp"
#include "vexa_game/validate/behavior.hpp"
#include "vexa_physics/medium.hpp"
#include "vexa_physics/traits.hpp"

namespace vexa_sim {

// The liquid around a body: its surface, the submerged share and the volume.
using Medium = vexa_physics::Medium;

// A change of one swim or dive permission.
enum class PermissionChange { Keep, Allowed, Forbidden, LiquidDefault };

// The colour of a rig part: unchanged, the wearer's team colour, or its own.
struct KeepColour {};
struct TeamColour {};
using PartColour = std::variant<KeepColour, TeamColour, vexa_core::Rgb>;

// Traits as the movers and the physics world may see them: a multiplier or
// scale that is not finite counts as 1, since a NaN passes every clamp.
vexa_physics::Traits finite_traits(vexa_physics::Traits traits);

// A seat's offset in its vehicle's frame; one that is not finite counts as zero.
vexa_core::Vec3 finite_seat_offset(const vexa_game::validate::Seat& seat);

}  // namespace vexa_sim
