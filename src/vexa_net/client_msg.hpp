#pragma once
// The messages a client sends to a game server. Variant order is the wire
// order: adding, removing or reordering anything changes the protocol.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "vexa_core/math/vec.hpp"
#include "vexa_core/world/ids.hpp"
#include "vexa_core/world/player_input.hpp"
#include "vexa_core/world/scalar.hpp"

namespace vexa_net {

// The protocol version both sides must speak, the one home of this number.
// The first client message carries it and a game server refuses any other;
// the hub's listing names it per game and the client plays only a game that
// names none or this one (vexa_client::hub::plays_our_protocol).
// History: 24 is the only version this tree has spoken; a change to any
// message's fields or variants needs the next number, noted here with what changed.
inline constexpr std::uint16_t PROTOCOL = 24;

// The variants of ItemAction and ClientMsg live at namespace scope: nested
// structs with member defaults cannot be default-constructed inside a variant
// of their own enclosing class. Use them by their nested names.
namespace item_action {

struct SelectSlot {
  std::uint8_t slot = 0;
  friend constexpr bool operator==(const SelectSlot&, const SelectSlot&) = default;
};
// Use the held item towards a point with the charge (0 to 1) reached while
// the use button was held.
struct UseItem {
  vexa_core::Vec3 target;
  float charge = 0.0F;
  friend constexpr bool operator==(const UseItem&, const UseItem&) = default;
};
// Drop the held item; the server drops it in front of the player along the
// direction the player looks in.
struct DropItem {
  vexa_core::Vec3 direction;
  friend constexpr bool operator==(const DropItem&, const DropItem&) = default;
};

}  // namespace item_action

// What the player does with the held item or the inventory.
struct ItemAction {
  using SelectSlot = item_action::SelectSlot;
  using UseItem = item_action::UseItem;
  using DropItem = item_action::DropItem;

  std::variant<SelectSlot, UseItem, DropItem> value;

  friend bool operator==(const ItemAction&, const ItemAction&) = default;
};

namespace client_msg {

// The first message on every connection. Any of the texts may be empty.
struct Hello {
  std::uint16_t protocol = PROTOCOL;
  std::string name;    // display name
  std::string play;    // slug of the game to join
  std::string token;   // identifies the player across connections
  std::string ticket;  // play ticket from the hub
  friend bool operator==(const Hello&, const Hello&) = default;
};
// One tick of input; `seq` grows by one per tick and the server acknowledges
// the last one it applied.
struct Input {
  std::uint32_t seq = 0;
  vexa_core::world::PlayerInput input;
  friend constexpr bool operator==(const Input&, const Input&) = default;
};
struct UseObject {
  vexa_core::world::NetId object;
  friend constexpr bool operator==(const UseObject&, const UseObject&) = default;
};
// A named action the game declares, with its arguments in order.
struct Action {
  std::string name;
  std::vector<vexa_core::world::Scalar> args;
  friend bool operator==(const Action&, const Action&) = default;
};
struct Item {
  ItemAction action;
  friend bool operator==(const Item&, const Item&) = default;
};

}  // namespace client_msg

struct ClientMsg {
  using Hello = client_msg::Hello;
  using Input = client_msg::Input;
  using UseObject = client_msg::UseObject;
  using Action = client_msg::Action;
  using Item = client_msg::Item;

  std::variant<Hello, Input, UseObject, Action, Item> value;

  friend bool operator==(const ClientMsg&, const ClientMsg&) = default;
};

}  // namespace vexa_net
