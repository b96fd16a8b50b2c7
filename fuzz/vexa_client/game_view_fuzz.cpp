// The server's stream as the game view takes it: the built-in game's Welcome
// through an in-memory link, then messages chosen by the fuzz bytes — most
// built from fuzz-chosen fields and put through the wire encoder, so that
// they pass decoding and reach the snapshot, look and text handling; some
// raw or with bytes changed — with frames between them that update the game,
// draw the world and the HUD, pick and act. Checks: no sanitizer report, and
// every drawn piece of the world has a finite place.

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <bit>
#include <cmath>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "vexa_client/channel.hpp"
#include "vexa_client/game/game.hpp"
#include "vexa_client/hud/draw.hpp"
#include "vexa_client/net/connection.hpp"
#include "vexa_client/support/builtin_game_text.hpp"
#include "vexa_core/character/rig.hpp"
#include "vexa_core/log.hpp"
#include "vexa_core/math/glm_convert.hpp"
#include "vexa_net/message_codec.hpp"
#include "vexa_render/ui/painter.hpp"

namespace {

using vexa_client::game::Game;
using vexa_core::Quat;
using vexa_core::Vec3;
using vexa_core::world::NetId;
using vexa_core::world::PlayerId;
using vexa_net::ServerMsg;

constexpr PlayerId own_player{1};
constexpr std::size_t most_messages = 48;
constexpr std::size_t longest_text = 4096;

// The built-in game as a server sends it: its scripts written into the file.
std::string builtin_game_text() {
  auto text = vexa_client::testing::builtin_game_file_with_scripts();
  if (!text) std::abort();
  return std::move(*text);
}

// The message on the wire; nothing when the encoder refuses it (a field
// beyond what the protocol carries), as a server could not send it either.
std::vector<std::uint8_t> encoded(const ServerMsg& message) {
  auto bytes = vexa_net::encode_server_msg(message);
  return bytes ? std::move(*bytes) : std::vector<std::uint8_t>{};
}

const std::vector<std::uint8_t>& welcome_bytes() {
  static const std::vector<std::uint8_t> bytes = [] {
    ServerMsg::Welcome welcome;
    welcome.protocol = vexa_net::PROTOCOL;
    welcome.player = own_player;
    welcome.server = "fuzz";
    welcome.game = builtin_game_text();
    auto encoded_welcome = vexa_net::encode_server_msg(ServerMsg{std::move(welcome)});
    if (!encoded_welcome) std::abort();
    return std::move(*encoded_welcome);
  }();
  return bytes;
}

// A float as a server may send it: near the built-in world, one of the
// values that break arithmetic, or any bit pattern at all.
float any_float(FuzzedDataProvider& in) {
  static constexpr std::array special{0.0F,
                                      1.0F,
                                      -1.0F,
                                      1e38F,
                                      -1e38F,
                                      std::numeric_limits<float>::max(),
                                      std::numeric_limits<float>::lowest(),
                                      std::numeric_limits<float>::infinity(),
                                      -std::numeric_limits<float>::infinity(),
                                      std::numeric_limits<float>::quiet_NaN(),
                                      std::numeric_limits<float>::denorm_min(),
                                      1e6F};
  switch (in.ConsumeIntegralInRange(0, 2)) {
    case 0: return in.ConsumeFloatingPointInRange(-60.0F, 60.0F);
    case 1: return special[in.ConsumeIntegralInRange<std::size_t>(0, special.size() - 1)];
    default: return std::bit_cast<float>(in.ConsumeIntegral<std::uint32_t>());
  }
}

Vec3 any_vec(FuzzedDataProvider& in) { return {any_float(in), any_float(in), any_float(in)}; }

Quat any_rotation(FuzzedDataProvider& in) {
  if (in.ConsumeBool()) {
    const float angle = any_float(in);
    return {0.0F, std::sin(angle / 2.0F), 0.0F, std::cos(angle / 2.0F)};
  }
  return {any_float(in), any_float(in), any_float(in), any_float(in)};
}

// Ids of the built-in world's objects most of the time, any id otherwise.
NetId any_id(FuzzedDataProvider& in) {
  return NetId{in.ConsumeBool() ? in.ConsumeIntegralInRange<std::uint32_t>(0, 400) : in.ConsumeIntegral<std::uint32_t>()};
}

PlayerId any_player(FuzzedDataProvider& in) { return PlayerId{in.ConsumeIntegralInRange<std::uint32_t>(0, 5)}; }

std::string any_text(FuzzedDataProvider& in) {
  std::string text = in.ConsumeRandomLengthString(64);
  // Now and then a long one, as a hostile server would send.
  if (!text.empty() && in.ConsumeIntegralInRange(0, 15) == 0) {
    while (text.size() < longest_text) text += text;
  }
  return text;
}

std::string any_name(FuzzedDataProvider& in) {
  static constexpr std::array<const char*, 9> names{"car", "horse", "plane", "helicopter", "boat",
                                                     "humanoid", "wave", "sit", "dance"};
  return in.ConsumeBool() ? names[in.ConsumeIntegralInRange<std::size_t>(0, names.size() - 1)] : any_text(in);
}

vexa_core::world::Primitive any_primitive(FuzzedDataProvider& in) {
  vexa_core::world::Primitive primitive;
  primitive.shape = static_cast<vexa_core::world::Shape>(in.ConsumeIntegralInRange(0, 3));
  if (in.ConsumeBool()) primitive.color = any_vec(in);
  return primitive;
}

vexa_core::world::Transform any_transform(FuzzedDataProvider& in) {
  vexa_core::world::Transform transform;
  transform.translation = any_vec(in);
  transform.rotation = any_rotation(in);
  if (in.ConsumeBool()) transform.scale = any_vec(in);
  return transform;
}

vexa_net::ObjectState any_object(FuzzedDataProvider& in) {
  vexa_net::ObjectState object;
  object.id = any_id(in);
  switch (in.ConsumeIntegralInRange(0, 2)) {
    case 0: object.kind = vexa_core::world::ObjectKind::object(); break;
    case 1: object.kind = vexa_core::world::ObjectKind::dynamic(); break;
    default: object.kind = vexa_core::world::ObjectKind::character(any_player(in));
  }
  const auto transform = any_transform(in);
  object.translation = transform.translation;
  object.rotation = transform.rotation;
  object.scale = transform.scale;
  object.primitive = any_primitive(in);
  if (in.ConsumeBool()) object.name = any_text(in);
  if (in.ConsumeBool()) object.rig = any_name(in);
  return object;
}

vexa_net::PlayerState any_player_state(FuzzedDataProvider& in, std::uint64_t tick) {
  vexa_net::PlayerState state;
  state.player = in.ConsumeIntegralInRange(0, 3) == 0 ? any_player(in) : own_player;
  state.character = any_id(in);
  state.acked_input = in.ConsumeIntegral<std::uint32_t>();
  state.input_backlog = in.ConsumeIntegral<std::int8_t>();
  state.state.position = any_vec(in);
  state.state.vertical_speed = any_float(in);
  state.state.grounded = in.ConsumeBool();
  state.state.heading = any_float(in);
  state.state.immersion = any_float(in);
  state.state.swimming = in.ConsumeBool();
  state.primitive = any_primitive(in);
  state.name = any_text(in);
  if (in.ConsumeBool()) state.team = in.ConsumeIntegral<std::uint8_t>();
  state.score = in.ConsumeIntegral<std::int32_t>();
  state.connected = in.ConsumeBool();
  if (in.ConsumeBool()) state.inventory.push_back({any_name(in), in.ConsumeIntegral<std::uint32_t>()});
  if (in.ConsumeBool()) state.slot = in.ConsumeIntegral<std::uint8_t>();
  if (in.ConsumeBool()) {
    vexa_core::world::HeldItem held;
    held.primitive = any_primitive(in);
    held.size = any_vec(in);
    held.hold = static_cast<vexa_core::world::HoldStyle>(in.ConsumeIntegralInRange(0, 5));
    state.held = held;
  }
  state.scale = any_float(in);
  state.aim_yaw = any_float(in);
  state.aim_pitch = any_float(in);
  state.charging = in.ConsumeBool();
  if (in.ConsumeBool()) state.pose = vexa_net::PoseStart{any_name(in), tick - in.ConsumeIntegralInRange<std::uint64_t>(0, 600)};
  if (in.ConsumeBool()) state.breath = vexa_net::Breath{any_float(in), any_float(in)};
  if (in.ConsumeBool()) state.health = vexa_net::Health{any_float(in), any_float(in)};
  state.body.kind = static_cast<vexa_core::body::BodyKind>(in.ConsumeIntegralInRange(0, 5));
  return state;
}

ServerMsg any_snapshot(FuzzedDataProvider& in, std::uint64_t& server_tick) {
  ServerMsg::Snapshot snapshot;
  server_tick = in.ConsumeIntegralInRange(0, 7) == 0 ? in.ConsumeIntegral<std::uint64_t>()
                                                     : server_tick + in.ConsumeIntegralInRange<std::uint64_t>(0, 8);
  snapshot.tick = server_tick;
  for (auto n = in.ConsumeIntegralInRange(0, 4); n > 0; --n) snapshot.moved.emplace_back(any_id(in), any_transform(in));
  for (auto n = in.ConsumeIntegralInRange(0, 4); n > 0; --n) snapshot.objects.push_back(any_object(in));
  for (auto n = in.ConsumeIntegralInRange(0, 3); n > 0; --n) snapshot.players.push_back(any_player_state(in, server_tick));
  if (in.ConsumeBool()) snapshot.sync.removed.push_back(any_id(in));
  if (in.ConsumeBool()) snapshot.sync.recolored.emplace_back(any_id(in), any_vec(in));
  if (in.ConsumeBool()) snapshot.sync.hidden.push_back(any_id(in));
  return ServerMsg{std::move(snapshot)};
}

ServerMsg any_look(FuzzedDataProvider& in) {
  ServerMsg::Look message;
  message.player = any_player(in);
  if (auto rig = vexa_core::character::Rig::builtin(any_name(in))) message.look.rig = std::move(*rig);
  message.look.scale = any_float(in);
  message.look.face = static_cast<vexa_core::character::Face>(in.ConsumeIntegralInRange(0, 5));
  if (!message.look.rig.parts.empty() && in.ConsumeBool()) {
    auto& part = message.look.rig.parts[in.ConsumeIntegralInRange<std::size_t>(0, message.look.rig.parts.size() - 1)];
    part.size = any_vec(in);
  }
  return ServerMsg{std::move(message)};
}

// One server message: built from chosen fields and encoded, or raw bytes,
// or an encoded one with a few bytes changed.
std::vector<std::uint8_t> any_message(FuzzedDataProvider& in, std::uint64_t& server_tick) {
  switch (in.ConsumeIntegralInRange(0, 9)) {
    case 0: return in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 256));
    case 1: {
      auto bytes = encoded(any_snapshot(in, server_tick));
      for (auto n = in.ConsumeIntegralInRange(0, 3); n > 0 && !bytes.empty(); --n) {
        bytes[in.ConsumeIntegralInRange<std::size_t>(0, bytes.size() - 1)] = in.ConsumeIntegral<std::uint8_t>();
      }
      return bytes;
    }
    case 2: return encoded(ServerMsg{ServerMsg::Notice{any_text(in)}});
    case 3: return encoded(ServerMsg{ServerMsg::Announce{any_text(in)}});
    case 4: return encoded(ServerMsg{ServerMsg::Show{any_name(in), any_text(in), any_vec(in)}});
    case 5: return encoded(any_look(in));
    case 6: {
      ServerMsg::ServerEffect effect{any_name(in), std::nullopt};
      if (in.ConsumeBool()) effect.value = vexa_core::world::Scalar{static_cast<double>(any_float(in))};
      return encoded(ServerMsg{std::move(effect)});
    }
    case 7:
      if (in.ConsumeIntegralInRange(0, 7) == 0) return encoded(ServerMsg{ServerMsg::Refused{any_text(in)}});
      [[fallthrough]];
    default: return encoded(any_snapshot(in, server_tick));
  }
}

void check_finite(const std::vector<vexa_client::game::Visual>& visuals) {
  for (const auto& visual : visuals) {
    const auto& t = visual.transform;
    for (const float value : {t.translation.x, t.translation.y, t.translation.z, t.rotation.x, t.rotation.y,
                              t.rotation.z, t.rotation.w, t.scale.x, t.scale.y, t.scale.z}) {
      if (!std::isfinite(value)) std::abort();
    }
  }
}

// One frame as the shell runs it: update, the world, the HUD, picking and
// the player's actions.
void frame(FuzzedDataProvider& in, Game& game, std::vector<vexa_client::game::Visual>& visuals,
           vexa_client::game::Hud& hud) {
  static constexpr std::array dts{1.0F / 60.0F, 0.0F, 0.1F, 1.0F / 30.0F, 2.0F};
  vexa_core::world::PlayerInput input;
  if (in.ConsumeBool()) {
    input.move = {any_float(in), any_float(in)};
    input.jump = in.ConsumeBool();
    input.yaw = any_float(in);
    input.pitch = any_float(in);
    input.charging = in.ConsumeBool();
  }
  const float dt = in.ConsumeIntegralInRange(0, 7) == 0 ? any_float(in)
                                                        : dts[in.ConsumeIntegralInRange<std::size_t>(0, dts.size() - 1)];
  game.input_angles = {input.yaw, input.pitch};
  game.charge_state = {input.charging, in.ConsumeFloatingPointInRange(0.0F, 1.5F)};
  game.update(dt, input);
  game.visuals(visuals);
  check_finite(visuals);
  game.hud_with_scripts(hud);
  static vexa_render::ui::UiPainter painter;  // the built-in font, opened once
  painter.set_screen(1280, 720);
  painter.vertices().clear();
  painter.clear_uploads();
  const glm::vec3 centre = vexa_core::to_glm(game.my_position().value_or(Vec3{}));
  const glm::mat4 view_proj = glm::perspective(1.0F, 16.0F / 9.0F, 0.1F, 1000.0F) *
                              glm::lookAt(centre + glm::vec3(0.0F, 3.0F, -6.0F), centre, glm::vec3(0.0F, 1.0F, 0.0F));
  vexa_client::hud::draw(painter, vexa_client::hud::HudView{.hud = hud, .view_proj = view_proj, .eye = centre});
  std::size_t landscape = 0;
  auto count = [&](const vexa_client::game::LandscapeItem&) { ++landscape; };
  game.landscape_visuals(count);

  std::string name;
  const Vec3 eye = game.my_position().value_or(Vec3{});
  game.pick(eye, any_vec(in), name);
  game.nearest_prompt(name);
  switch (in.ConsumeIntegralInRange(0, 7)) {
    case 0: game.use_nearby(); break;
    case 1: game.use_object(any_id(in)); break;
    case 2: game.item_action({vexa_net::ItemAction::SelectSlot{in.ConsumeIntegral<std::uint8_t>()}}); break;
    case 3: game.item_action({vexa_net::ItemAction::UseItem{}}); break;
    case 4: game.send_action(any_name(in), {vexa_core::world::Scalar{static_cast<double>(any_float(in))}}); break;
    case 5: game.press_button(any_name(in)); break;
    case 6: game.click(in.ConsumeBool() ? std::optional<std::string>(any_name(in)) : std::nullopt, any_vec(in)); break;
    default: break;
  }
  game.aim_point(eye, any_vec(in));
  game.my_inventory();
  game.seated();
}

// Taking the built-in game's Welcome (loading and validating it, building
// the simulation, starting its client scripts) takes some 200 ms under the
// sanitizers: 5 inputs a second. So one view takes the real Welcome through
// the link and lives across inputs. Before each input it drops what the
// previous one's stream left — snapshots, players, own state and view,
// looks, texts, announcements, script events, pending inputs, the clock
// estimate and the animation memory — and takes the Welcome again when the
// stream left it offline (a refusal) and every 256 inputs; in between, the
// simulation keeps what earlier snapshots changed in it (removed, recoloured
// or hidden objects, landscape chunks), so a finding may need its neighbours
// to replay.
struct Session {
  Game game = Game::idle("ws://127.0.0.1:9", vexa_client::net::ConnectOptions{"", "fuzz", "", "", {}});
  vexa_client::Sender<vexa_client::net::NetEvent> events;
  vexa_client::Receiver<vexa_client::net::native::Bytes> outgoing;
  std::size_t inputs = 0;

  void welcome() {
    game = Game::idle("ws://127.0.0.1:9", vexa_client::net::ConnectOptions{"", "fuzz", "", "", {}});
    auto [event_sender, event_receiver] = vexa_client::make_channel<vexa_client::net::NetEvent>();
    auto [bytes_sender, bytes_receiver] = vexa_client::make_channel<vexa_client::net::native::Bytes>();
    game.connection.emplace(
        vexa_client::net::native::Connection::from_queues(std::move(event_receiver), std::move(bytes_sender)));
    events = std::move(event_sender);
    outgoing = std::move(bytes_receiver);
    events.push(vexa_client::net::Connected{});
    events.push(vexa_client::net::Data{welcome_bytes()});
    game.update(0.0F, {});
    if (!game.status.is<vexa_client::game::Status::Online>()) std::abort();
  }

  void start_input() {
    if (inputs++ % 256 == 0 || !game.status.is<vexa_client::game::Status::Online>() || !game.connection) {
      welcome();
      return;
    }
    game.snapshots.clear();
    game.pending_inputs.clear();
    game.players.clear();
    game.own_state.reset();
    game.own_net_id.reset();
    game.own_primitive.reset();
    game.own = {};
    game.clock_offset.reset();
    game.backlog.reset();
    game.time_scale = 1.0F;
    game.looks.clear();
    game.screen_texts.clear();
    game.announcements.clear();
    game.client_events.clear();
    game.client_effects.clear();
    game.world_visuals = {};
    game.charge_state = {};
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  // The game view's warnings about bad messages would be most of the run's time.
  static const bool quiet = (vexa_core::log::setup(vexa_core::log::Filter{.default_level = vexa_core::log::Level::off, .directives = {}}), true);
  (void)quiet;
  static Session session;
  session.start_input();
  Game& game = session.game;

  std::vector<vexa_client::game::Visual> visuals;
  vexa_client::game::Hud hud;
  std::uint64_t server_tick = 100;
  for (std::size_t messages = 0; messages < most_messages && in.remaining_bytes() > 0; ++messages) {
    if (in.ConsumeBool()) {
      auto bytes = any_message(in, server_tick);
      if (!bytes.empty()) session.events.push(vexa_client::net::Data{std::move(bytes)});
    }
    for (auto frames = in.ConsumeIntegralInRange(0, 2); frames > 0; --frames) frame(in, game, visuals, hud);
    while (session.outgoing.try_pop()) {
    }
  }
  frame(in, game, visuals, hud);
  // Nothing of this input waits for the next one.
  while (game.connection && !game.connection->closed() && game.connection->poll()) {
  }
  while (session.outgoing.try_pop()) {
  }
  return 0;
}
