#pragma once
// The client's state of one game: the simulation it shows, the server
// connection feeding it, the player's own identity, the prediction and
// interpolation buffers, the client-script bridge and the queues the HUD and
// the shell read. Offline it plays the built-in game on an authoritative
// simulation, driving the library's offline loop (vexa_sim/offline) over its
// own members; online it mirrors the server's world. Everything runs on the
// main thread; the network and ticket threads are only polled.
//
// The shell owns one Game, calls `update` once per frame, forwards the
// player's actions, reads the members it draws and replaces the whole Game
// when the player goes back to the start menu.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vexa_client/game/prediction.hpp"
#include "vexa_client/game/repeated_warning.hpp"
#include "vexa_client/game/ring.hpp"
#include "vexa_client/hud/hud.hpp"
#include "vexa_client/game/landscape_visuals.hpp"
#include "vexa_client/game/status.hpp"
#include "vexa_client/game/tickets.hpp"
#include "vexa_client/game/world_visuals.hpp"
#include "vexa_client/net/connect_options.hpp"
#include "vexa_client/net/connection.hpp"
#include "vexa_core/body/body_params.hpp"
#include "vexa_core/character/look.hpp"
#include "vexa_core/liquid/liquid_params.hpp"
#include "vexa_core/time/fixed_step.hpp"
#include "vexa_core/world/player_input.hpp"
#include "vexa_core/world/primitive.hpp"
#include "vexa_core/world/scalar.hpp"
#include "vexa_game/file/top_level_defs.hpp"
#include "vexa_game/validate/game.hpp"
#include "vexa_game/validate/world_kind.hpp"
#include "vexa_net/client_msg.hpp"
#include "vexa_net/player_state.hpp"
#include "vexa_net/server_msg.hpp"
#include "vexa_sim/client_scripts/client_scripts.hpp"
#include "vexa_sim/offline/offline_loop.hpp"
#include "vexa_sim/scripting/script_runner.hpp"
#include "vexa_sim/simulation.hpp"

namespace vexa_client::game {

using vexa_core::world::PlayerInput;
using vexa_core::world::Scope;
using vexa_sim::client_scripts::ClientEffect;
using vexa_sim::client_scripts::ClientEvent;
using vexa_sim::client_scripts::ScreenText;
// The validated game a world runs (its rules, actions, rigs and scripts), as
// loaded from a game file; not to be confused with this client's Game below.
using ValidatedGame = vexa_game::validate::Game;

// Reconnection: an immediate attempt, then one after each of 20 waits of
// 120 ticks (two seconds); the failure of the last falls back offline.
inline constexpr std::uint32_t max_reconnect_waits = 20;
inline constexpr double reconnect_wait_ticks = 120.0;
// Uses and item actions share one pause: 15 ticks plus 2 of slack over the server's.
inline constexpr double use_pause_ticks = 17.0;
// The client waits this much longer than the server's own action interval.
inline constexpr double action_slack_ticks = 2.0;
// Events for the client scripts wait at most this many (only while the game
// has client scripts); the offline loop holds the rule for both sides.
using vexa_sim::offline::max_client_events;
// Picking and use prompts reach objects this close to the player.
inline constexpr float use_reach = 2.0F;
inline constexpr float pick_slack = 0.25F;
inline constexpr double never = std::numeric_limits<double>::lowest();

// One item action: select a slot, use the held item, drop it.
using ItemAction = vexa_net::ItemAction;

// Whether a use of the held item is being charged, and how far (0 to 1).
struct ChargeState {
  bool charging = false;
  float charge = 0.0F;
};

struct InputAngles {
  float yaw = 0.0F;
  float pitch = 0.0F;
};

struct HudSource;

// How long one frame may spend on the server's messages (see update.cpp), and
// the clock it is measured on; tests set both. Half a frame at 60 frames a
// second: the rest is the frame's own work, and a flood of cheap messages
// still drains at hundreds of thousands a second.
struct MessageBudget {
  std::chrono::nanoseconds per_frame = std::chrono::milliseconds(8);
  std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
};

struct Inventory {
  std::vector<std::pair<std::string, std::uint32_t>> items;  // (kind, count) per slot
  std::optional<std::size_t> selected;
};

class Game {
 public:
  vexa_sim::Simulation sim = vexa_sim::Simulation::empty();
  // Which simulation `sim` is: unique in the process, new whenever `sim` is
  // replaced, so that views keyed by it never mistake one world for another.
  std::uint64_t sim_serial = 0;
  std::optional<vexa_sim::scripting::ScriptRunner> runner;  // offline only
  std::optional<net::native::Connection> connection;
  net::native::ConnectionLimits connection_limits;  // of every connection this game opens
  MessageBudget message_budget;
  std::string address;
  net::ConnectOptions options;  // holds the token and ticket: never logged
  std::unique_ptr<TicketSource> tickets;
  bool awaiting_ticket = false;
  Status status;
  vexa_game::validate::WorldKind world = vexa_game::validate::WorldKind::lobby();

  std::optional<PlayerId> own_id;
  std::optional<NetId> own_net_id;
  std::optional<vexa_core::world::Primitive> own_primitive;
  std::optional<vexa_net::PlayerState> own_state;
  std::vector<vexa_net::PlayerState> players;  // of the newest snapshot, own included

  Ring<Snapshot> snapshots;  // oldest first
  Ring<std::pair<std::uint32_t, PlayerInput>> pending_inputs;  // sent, not yet acknowledged
  std::uint32_t input_seq = 0;
  std::optional<double> clock_offset;
  std::optional<float> backlog;
  float time_scale = 1.0F;
  vexa_core::time::FixedStep step;
  double clock = 0.0;  // local ticks, fraction included
  double retry_at = 0.0;
  OwnView own;
  std::uint64_t replayed_inputs = 0;  // by every reconciliation so far: what they cost

  std::deque<std::pair<double, std::string>> announcements;  // (clock, text), oldest first
  std::map<std::string, ScreenText> screen_texts;             // by anchor
  std::optional<vexa_sim::client_scripts::ClientScripts> client_scripts;
  std::vector<ClientEvent> client_events;
  std::vector<ClientEffect> client_effects;  // taken by the shell
  std::vector<std::pair<std::string, std::string>> script_buttons;  // (identifier, caption)
  std::uint64_t last_script_tick = 0;
  std::vector<double> action_times;  // per game action, clock of the last accepted send
  double last_use = never;
  std::map<PlayerId, vexa_core::character::CharacterLook> looks;  // from the server
  WorldVisuals world_visuals;  // animation memory of drawn characters and rigs

  InputAngles input_angles;
  vexa_game::file::InputDef input_settings;
  ChargeState charge_state;

  Game(Game&&) noexcept = default;
  Game& operator=(Game&&) noexcept = default;
  ~Game() = default;

  // The operations, grouped by the file under src/vexa_client/game/ that
  // defines them (named in each group's header).
  // --- game.cpp: creation, the connection, the fall-back to the built-in game ---
  static Game idle(std::string address, net::ConnectOptions options);
  static Game connect_with(std::string address, net::ConnectOptions options);
  static Game via_hub(std::unique_ptr<TicketSource> source, net::ConnectOptions options);
  static Game offline();
  static Game standby();
  void open();
  void go_offline(std::string reason);
  void lost_connection(std::string reason);
  // Encodes and queues a message; dropped without a connection.
  void send(const vexa_net::ClientMsg& message);

  // --- update.cpp: one frame ---
  void update(float dt, const PlayerInput& input);

  // --- server_messages.cpp: the server's messages ---
  // One message handled whole, the own player reconciled with it.
  void handle(vexa_net::ServerMsg& message);

  // --- snapshots.cpp: snapshots and the predicted own character ---
  std::optional<Interpolation> interpolation() const;

  // --- actions.cpp: actions, whether carried out or sent ---
  bool use_nearby();
  bool use_object(NetId object);
  bool item_action(const ItemAction& action);
  bool send_action(std::string_view name, std::vector<vexa_core::world::Scalar> arguments);
  void press_button(std::string_view id);
  void click(std::optional<std::string> object, Vec3 point);

  // --- queries.cpp: the own player and the world ---
  std::optional<Vec3> my_position() const;
  std::optional<float> my_heading() const;
  float my_eye_height() const;
  float my_scale() const;
  vexa_core::body::BodyParams my_body() const;
  std::pair<bool, float> my_swim() const;
  bool seated() const;
  Inventory my_inventory() const;
  // The same written over `out`, whose lists and texts are reused.
  void my_inventory(Inventory& out) const;
  std::optional<std::string> object_name(NetId id) const;
  std::optional<NetId> net_id_of(std::string_view name) const;
  Vec3 aim_point(Vec3 origin, Vec3 direction) const;
  std::optional<vexa_core::liquid::LiquidParams> liquid_at(Vec3 point) const;
  std::optional<std::pair<NetId, std::string>> pick(Vec3 origin, Vec3 direction) const;
  // The same object's id, its prompt or name written over `name`.
  std::optional<NetId> pick(Vec3 origin, Vec3 direction, std::string& name) const;
  std::optional<std::pair<NetId, std::string>> nearest_prompt() const;
  // The same object's id, its prompt written over `prompt`.
  std::optional<NetId> nearest_prompt(std::string& prompt) const;
  std::optional<vexa_core::world::Transform> vehicle_drawn_pose(NetId vehicle,
                                                                const std::optional<Interpolation>& interpolation) const;
  std::optional<Vec3> seat_world(PlayerId player, const std::optional<Interpolation>& interpolation) const;

  // --- visuals_and_hud.cpp: world visuals and HUD ---
  // The frame's drawable pieces of the world (cleared first).
  void visuals(std::vector<Visual>& out);
  // Every landscape object to be drawn, as a ready renderer instance.
  void landscape_visuals(LandscapeSink sink) const;
  // The HUD model. Online, other players' name tags stand over the
  // characters the frame's `visuals` drew: no second build for them.
  Hud hud();
  // hud() with the client scripts' screen texts and labels.
  Hud hud_with_scripts();
  // The same written over `out`, whose lists and texts are reused so that a
  // steady frame allocates nothing.
  void hud(Hud& out);
  void hud_with_scripts(Hud& out);
  // The server's newest state of the own player, held while online or waiting
  // to return; none offline.
  const vexa_net::PlayerState* server_own_state() const;
  std::optional<vexa_core::character::CharacterLook> rig_look(std::string_view name) const;
  std::optional<vexa_core::character::JointPose> resolve_pose(
      std::optional<std::pair<std::string_view, std::uint64_t>> pose) const;

  // --- script_bridge.cpp: the client-script bridge ---
  void load_client_scripts(const ValidatedGame& validated);
  void show(std::string_view anchor, std::string text, Vec3 colour);
  void announce(std::string text);
  // Queues an event for the client scripts: only while they exist, capped.
  void queue_client_event(ClientEvent event);

 private:
  Game() = default;

  // --- game.cpp: reconnection steps of a frame ---
  void poll_ticket();
  void start_reconnect_if_due();

  // --- update.cpp: steps of a frame ---
  void poll_network();
  void run_ticks(std::uint32_t ticks, const PlayerInput& input);
  void after_offline_tick();

  // --- server_messages.cpp ---
  // One message handled, the own player's reconciliation left due for the
  // frame's end (reconcile_own_player ends it); only a welcome or a refusal
  // has it done first.
  void take(vexa_net::ServerMsg& message);
  void welcome(const vexa_net::ServerMsg::Welcome& message);
  void refused(const std::string& reason);
  void reset_own_view();

  // --- snapshots.cpp ---
  void take_snapshot(vexa_net::ServerMsg::Snapshot& message);
  void take_own_state(const vexa_net::PlayerState& state, std::uint64_t snapshot_tick);
  // The inputs not yet acknowledged replayed from the newest own state, when
  // one came since the last reconciliation.
  void reconcile_own_player();
  void own_view_after_tick();

  // --- actions.cpp ---
  bool use_allowed();

  // --- script_bridge.cpp ---
  void run_client_scripts();
  // Logs the count of announcements not logged each, once a second is over.
  void tell_repeated_announcements();
  // The members the offline loop works on, lent for one call.
  vexa_sim::offline::LoopParts loop_parts();

  // --- visuals_and_hud.cpp ---
  // What the HUD model reads this frame, with the client scripts' outputs or without.
  HudSource hud_source(bool with_scripts);

  // The library's offline loop: the server scripts after every offline tick
  // and every client-script run, online ones included; it keeps their outputs.
  vexa_sim::offline::OfflineLoop offline_loop_;
  vexa_net::ServerMsg incoming_;    // reused for every decoded message
  RepeatedWarning bad_messages_{60.0};  // ticks: a summary at most once a second
  std::string last_bad_message_;        // the decoder's text of the newest, reused
  // Announcements are shown and logged each up to ten a second, far past any
  // game's pace (a round's notice and its start 0.2 s apart are two records);
  // past that rate only a flood announces, and the rest of its second is
  // counted into one summary, so its records stay about ten a second.
  RepeatedWarning repeated_announcements_{60.0, 10};  // ticks, records
  std::string last_announcement_;                  // the newest not logged, reused
  std::vector<PlayerInput> replay_;  // reused by every reconciliation
  std::optional<std::uint64_t> own_state_tick_;  // the snapshot tick of an own state not yet reconciled
  std::vector<vexa_sim::client_scripts::ClientPlayer> client_players_;
  Inventory hud_inventory_;            // the HUD's per-frame inventory, reused
  std::string hud_prompt_;             // the HUD's per-frame use prompt, reused
  std::string hud_label_name_;         // the HUD's lookups of labelled objects, reused
};

// --- message_roles.cpp ---
// The limits of a connection to a game server, with the judge of what a
// newer message makes void.
net::native::ConnectionLimits server_connection_limits();

// --- game.cpp ---
// A serial no simulation of this process had before.
std::uint64_t next_simulation_serial();

// "лобби", or "арена «name»".
std::string world_text(const vexa_game::validate::WorldKind& world);

// --- actions.cpp ---
// Whether a pause of `pause_ticks` since `last` is over at `clock`.
bool rate_allows(double clock, double last, double pause_ticks);
inline constexpr double rate_tolerance_ticks = 0.001;

}  // namespace vexa_client::game
