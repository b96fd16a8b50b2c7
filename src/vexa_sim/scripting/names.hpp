#pragma once
// Conversions shared by the script APIs: object names as an area's scripts
// see them, colour texts, and values between scripts and the world.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "vexa_core/math/vec.hpp"
#include "vexa_core/world/scalar.hpp"
#include "vexa_core/world/scope.hpp"
#include "vexa_script/host/value.hpp"

namespace vexa_sim {
class Simulation;
}

namespace vexa_sim::scripting {

// The object-name prefix of an arena instance's copy; empty in the lobby or
// for an index without an instance.
std::string_view instance_prefix(const Simulation& simulation, vexa_core::world::Scope scope);

// `name` without the instance prefix of `scope`, when it carries it.
std::string bare_name(const Simulation& simulation, vexa_core::world::Scope scope, std::string_view name);

// "#rrggbb" (either case) as linear RGB.
std::expected<vexa_core::Vec3, std::string> parse_color(std::string_view text);

std::optional<vexa_core::world::Scalar> to_scalar(const vexa_script::Value& value);
vexa_script::Value to_value(const vexa_core::world::Scalar& scalar);

// A value as `log` writes it: shortest decimals, never an exponent.
std::string log_text(const vexa_script::Value* value);

}  // namespace vexa_sim::scripting
