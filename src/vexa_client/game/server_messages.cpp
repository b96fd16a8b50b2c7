// The server's messages: the welcome that loads a game, a refusal, the
// snapshots (snapshots.cpp), announcements, effects, looks and the landscape
// streamed in and out.

#include <variant>

#include "vexa_client/game/game.hpp"
#include "vexa_client/game/game_log.hpp"
#include "vexa_game/validate/load.hpp"

namespace vexa_client::game {
namespace {

using Msg = vexa_net::ServerMsg;

// Whether the own player's due replay runs before this message: only before
// one that replaces the world the replay meets (a welcome) or may end it (a
// refusal), so that the replay never meets the next world. Every other kind
// leaves it due for the one replay after the frame's messages, which meets
// the newest world, what the player sees: an effect, a text, a look or
// landscape between two own states must not cost a replay each. Neither
// exception repeats a full replay within a frame: a welcome clears the
// pending inputs, so one after it replays none, and a refusal ends the
// connection.
static_assert(std::variant_size_v<decltype(Msg::value)> == 13,
              "say whether a new kind of message replaces or ends the world the own player's replay meets");
bool replay_before(const Msg& message) {
  return std::holds_alternative<Msg::Welcome>(message.value) || std::holds_alternative<Msg::Refused>(message.value);
}

}  // namespace

void Game::handle(vexa_net::ServerMsg& message) {
  take(message);
  reconcile_own_player();
}

void Game::take(vexa_net::ServerMsg& message) {
  if (replay_before(message)) reconcile_own_player();
  std::visit(
      [&](auto& body) {
        using Body = std::decay_t<decltype(body)>;
        if constexpr (std::is_same_v<Body, Msg::Welcome>) {
          welcome(body);
        } else if constexpr (std::is_same_v<Body, Msg::Refused>) {
          refused(body.reason);
        } else if constexpr (std::is_same_v<Body, Msg::Snapshot>) {
          take_snapshot(body);
        } else if constexpr (std::is_same_v<Body, Msg::Notice> || std::is_same_v<Body, Msg::Announce>) {
          announce(body.text);
        } else if constexpr (std::is_same_v<Body, Msg::ServerEffect>) {
          queue_client_event(ClientEvent{ClientEvent::Effect{body.name, body.value}});
        } else if constexpr (std::is_same_v<Body, Msg::Look>) {
          if (body.look.is_sane()) looks[body.player] = body.look;
        } else if constexpr (std::is_same_v<Body, Msg::Chunks>) {
          for (auto& chunk : body.chunks) {
            ++sim.landscape_generation;
            sim.landscape_mut().insert_chunk(std::move(chunk));
          }
        } else if constexpr (std::is_same_v<Body, Msg::UnloadChunks>) {
          sim.unload_chunks(body.keys);
        } else if constexpr (std::is_same_v<Body, Msg::ViewChunks>) {
          for (auto& chunk : body.chunks) {
            ++sim.landscape_generation;
            sim.far_mut().insert_chunk(std::move(chunk));
          }
        } else if constexpr (std::is_same_v<Body, Msg::UnloadViewChunks>) {
          for (const auto key : body.keys) {
            ++sim.landscape_generation;
            sim.far_mut().remove_chunk(key);
          }
        } else if constexpr (std::is_same_v<Body, Msg::Coarse>) {
          sim.set_coarse(std::move(body.objects));
        } else if constexpr (std::is_same_v<Body, Msg::Show>) {
          show(body.slot, std::move(body.text), body.color);
        } else {
          static_assert(sizeof(Body) == 0, "every server message is handled");
        }
      },
      message.value);
}

void Game::refused(const std::string& reason) {
  std::string text = say(texts::server_refused, reason);
  // A hub game fetches a fresh ticket for its next attempt, so a refusal
  // while reconnecting is one failed attempt; a direct game would only be
  // refused again.
  if (tickets && status.is<Status::Reconnecting>()) {
    connection.reset();
    lost_connection(std::move(text));
  } else {
    go_offline(std::move(text));
  }
}

void Game::welcome(const vexa_net::ServerMsg::Welcome& message) {
  const vexa_game::validate::ScriptResolver no_files = [](std::string_view name)
      -> std::expected<std::string, std::string> { return std::unexpected(say(texts::no_files_for_client, name)); };
  auto loaded = vexa_game::validate::load(message.game, no_files);
  if (!loaded) {
    std::string problem;
    if (!loaded.error().empty()) {
      const auto& first = loaded.error().front();
      problem = first.path.empty() ? first.message : first.path + ": " + first.message;
    }
    go_offline(say(texts::welcome_not_loaded, problem));
    return;
  }
  const bool same_player = status.is<Status::Reconnecting>() && own_id == message.player;
  const std::string where = world_text(message.world);
  if (same_player) {
    game_log()->info(say(texts::returned_as, where, vexa_core::world::to_debug_string(message.player)));
  } else {
    game_log()->info(say(texts::joined_as, loaded->name, where, vexa_core::world::to_debug_string(message.player)));
  }
  const std::string* arena = message.world.arena_name();
  sim_serial = next_simulation_serial();
  sim = vexa_sim::Simulation::from_world(*loaded, arena ? std::optional<std::string_view>(*arena) : std::nullopt, 0,
                                         false);
  load_client_scripts(*loaded);
  world = message.world;
  own_id = message.player;
  snapshots.clear();
  pending_inputs.clear();
  clock_offset.reset();
  if (!same_player) {
    own_net_id.reset();
    players.clear();
    reset_own_view();
    own_state.reset();
  }
  status.value = Status::Online{};
}

void Game::reset_own_view() { own = OwnView{}; }

}  // namespace vexa_client::game
