#pragma once
// What the server side hands to the client scripts of a player.

#include <optional>
#include <string>
#include <variant>

#include "vexa_core/world/scalar.hpp"

namespace vexa_sim::client_scripts {

struct Effect {
  std::string name;
  std::optional<vexa_core::world::Scalar> value;
  friend bool operator==(const Effect&, const Effect&) = default;
};

struct ClientEvent {
  std::variant<Effect> value;
  friend bool operator==(const ClientEvent&, const ClientEvent&) = default;
};

}  // namespace vexa_sim::client_scripts
