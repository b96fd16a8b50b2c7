#pragma once
// The messages a game server sends to a client. Variant order is the wire
// order: adding, removing or reordering anything changes the protocol.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "vexa_core/character/look.hpp"
#include "vexa_core/math/vec.hpp"
#include "vexa_core/world/game_sync.hpp"
#include "vexa_core/world/ids.hpp"
#include "vexa_core/world/scalar.hpp"
#include "vexa_core/world/transform.hpp"
#include "vexa_game/landscape/chunk.hpp"
#include "vexa_game/validate/world_kind.hpp"
#include "vexa_net/object_state.hpp"
#include "vexa_net/player_state.hpp"

namespace vexa_net {

// The variants of ServerMsg live at namespace scope (see client_msg.hpp); use
// them by their nested names, ServerMsg::Welcome and so on.
namespace server_msg {

// The game to load and the player's own id. `protocol`, `tick` and `server`
// are the server's to fill; the client reads and ignores them.
struct Welcome {
  std::uint16_t protocol = 0;
  vexa_core::world::PlayerId player;
  std::uint64_t tick = 0;
  std::string server;
  vexa_game::validate::WorldKind world;
  std::string game;  // the game file's JSON text
  friend bool operator==(const Welcome&, const Welcome&) = default;
};
struct Refused {
  std::string reason;
  friend bool operator==(const Refused&, const Refused&) = default;
};
// The world at server tick `tick`.
struct Snapshot {
  std::uint64_t tick = 0;
  std::vector<std::pair<vexa_core::world::NetId, vexa_core::world::Transform>> moved;
  std::vector<ObjectState> objects;
  std::vector<PlayerState> players;
  vexa_core::world::GameSync sync;
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};
struct Notice {
  std::string text;
  friend bool operator==(const Notice&, const Notice&) = default;
};
struct Announce {
  std::string text;
  friend bool operator==(const Announce&, const Announce&) = default;
};
// An event for the client scripts.
struct ServerEffect {
  std::string name;
  std::optional<vexa_core::world::Scalar> value;
  friend bool operator==(const ServerEffect&, const ServerEffect&) = default;
};
// A player's new look; kept only when it is sane.
struct Look {
  vexa_core::world::PlayerId player;
  vexa_core::character::CharacterLook look;
  friend bool operator==(const Look&, const Look&) = default;
};
// Chunks to insert into the simulated landscape.
struct Chunks {
  std::vector<vexa_game::landscape::Chunk> chunks;
  friend bool operator==(const Chunks&, const Chunks&) = default;
};
struct UnloadChunks {
  std::vector<vexa_game::landscape::ChunkKey> keys;
  friend bool operator==(const UnloadChunks&, const UnloadChunks&) = default;
};
// Chunks that are only drawn.
struct ViewChunks {
  std::vector<vexa_game::landscape::Chunk> chunks;
  friend bool operator==(const ViewChunks&, const ViewChunks&) = default;
};
struct UnloadViewChunks {
  std::vector<vexa_game::landscape::ChunkKey> keys;
  friend bool operator==(const UnloadViewChunks&, const UnloadViewChunks&) = default;
};
// The coarse far objects, replacing the previous list.
struct Coarse {
  std::vector<vexa_game::landscape::LandscapeObject> objects;
  friend bool operator==(const Coarse&, const Coarse&) = default;
};
// A screen text in the slot "top", "center" or "bottom"; a blank text clears it.
struct Show {
  std::string slot;
  std::string text;
  vexa_core::Rgb color;
  friend bool operator==(const Show&, const Show&) = default;
};

}  // namespace server_msg

struct ServerMsg {
  using Welcome = server_msg::Welcome;
  using Refused = server_msg::Refused;
  using Snapshot = server_msg::Snapshot;
  using Notice = server_msg::Notice;
  using Announce = server_msg::Announce;
  using ServerEffect = server_msg::ServerEffect;
  using Look = server_msg::Look;
  using Chunks = server_msg::Chunks;
  using UnloadChunks = server_msg::UnloadChunks;
  using ViewChunks = server_msg::ViewChunks;
  using UnloadViewChunks = server_msg::UnloadViewChunks;
  using Coarse = server_msg::Coarse;
  using Show = server_msg::Show;

  std::variant<Welcome, Refused, Snapshot, Notice, Announce, ServerEffect, Look, Chunks, UnloadChunks, ViewChunks,
               UnloadViewChunks, Coarse, Show>
      value;

  friend bool operator==(const ServerMsg&, const ServerMsg&) = default;
};

}  // namespace vexa_net
