// The 12 functions of the client alone (screen texts, labels, buttons,
// effects and action requests) and the client's log. A refused call leaves every output unchanged;
// the per-update sends and the effect queue drop their surplus silently.

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <utility>

#include "vexa_core/log.hpp"
#include "vexa_core/text/code_points.hpp"
#include "vexa_core/text/placeholders.hpp"
#include "vexa_core/text/utf8.hpp"
#include "vexa_core/text/white_space.hpp"
#include "vexa_sim/client_scripts/bindings.hpp"
#include "vexa_sim/client_scripts/client_api.hpp"
#include "vexa_sim/scripting/function_table.hpp"
#include "vexa_sim/client_scripts/messages.hpp"
#include "vexa_sim/scripting/game_api.hpp"
#include "vexa_sim/scripting/messages.hpp"
#include "vexa_sim/scripting/names.hpp"

namespace vexa_sim::client_scripts {

using scripting::fail;
using scripting::read_string;
using scripting::read_text;
using vexa_core::text::fill;
using vexa_core::text::first_characters;
using vexa_core::text::is_blank;
using vexa_core::text::quoted_form;

namespace {

// The only slots show accepts; the refusal message lists them joined in this order.
constexpr std::array<std::string_view, 3> screen_slots = {"top", "center", "bottom"};
// play_sound refuses any name not in this list, and its refusal lists all six.
constexpr std::array<std::string_view, 6> sounds = {"click", "pickup", "hit", "success", "fail", "tick"};
constexpr Vec3 white{1, 1, 1};

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& names, std::string_view name) {
  // An exact, case-sensitive match against a fixed list.
  return std::find(names.begin(), names.end(), name) != names.end();
}

template <std::size_t N>
std::string joined(const std::array<std::string_view, N>& names) {
  // Joins with ", " and no trailing separator: the screen slots give "top, center, bottom".
  std::string text;
  for (std::string_view name : names) {
    if (!text.empty()) text += ", ";
    text += name;
  }
  return text;
}

// The colour at `position`: white unless a text is there, which must parse.
std::expected<Vec3, std::string> read_color(Args arguments, std::size_t position) {
  // A missing argument, or one that is not text (a number, nil), gives white; only a text is
  // parsed, and a bad colour text fails the whole call.
  if (position < arguments.size()) {
    if (const std::string* text = arguments[position].text()) return scripting::parse_color(*text);
  }
  return white;
}

// The name of an object argument that is present in the view.
std::expected<std::string, std::string> read_present_object(ClientApi& api, Args arguments) {
  auto name = read_string(arguments, 0);
  // A missing or non-string argument fails with read_string's own error.
  if (!name) return name;
  // Presence is checked against the shared view's objects, which hold the own scope's present
  // objects under their stripped names.
  if (!api.view.shared.objects().contains(*name)) {
    return std::unexpected(fill(scripting::messages::unknown_object, {quoted_form(*name)}));
  }
  return name;
}

bool matches_type(const Scalar& value, vexa_game::file::ArgType type) {
  using vexa_game::file::ArgType;
  // Each declared type accepts only its own scalar kind; a number never passes as a string.
  switch (type) {
    case ArgType::number: return value.is_number();
    case ArgType::boolean: return value.is_bool();
    case ArgType::string: return value.is_text();
  }
  // Reached only for an ArgType value outside the three cases.
  return false;
}

// An optional number at `position` within [low, high]; `otherwise` when
// there is no number there. Not-a-number fails.
std::expected<float, std::string> read_within(Args arguments, std::size_t position, double low, double high,
                                              float otherwise, std::string_view message) {
  // A missing argument and a non-number one both fall back to `otherwise`, so shake("x") shakes at
  // 0.5.
  if (position >= arguments.size()) return otherwise;
  const double* value = arguments[position].number();
  if (value == nullptr) return otherwise;
  // The negated range test also refuses NaN, which fails every comparison; for shake 1.5 fails and
  // 1 passes.
  if (!(*value >= low && *value <= high)) return fail(message);
  return static_cast<float>(*value);
}

}  // namespace

// GCC 12 (at -O1, with the sanitizers) takes each move of a script value into
// an answer for a read of variant alternatives the value does not hold: a false
// -Wmaybe-uninitialized from inside <variant>, quieted for these bindings only.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace bindings {

// Writes at once, unlike the server's log: a client has no command queue.
Answer log(ClientApi& api, Args arguments) {
  // Static, so the logger is looked up once per process.
  static const auto logger = vexa_core::log::logger("vexa_sim::client_scripts");
  // Checked before rendering: a script must not make the client render texts
  // nobody reads, or write more than its share.
  if (!logger->should_log(spdlog::level::info) || api.log_records_left == 0) return Value();
  // The budget is spent even when the text is cut below.
  --api.log_records_left;
  const std::string text = scripting::log_text(arguments.empty() ? nullptr : &arguments[0]);
  // Each record is cut to 500 characters before it fills the record message.
  logger->info(fill(messages::log_record, {first_characters(text, log_record_characters)}));
  return Value();
}

// Texts are written over the kept ones, so that a script that shows the same
// every update allocates nothing.
Answer show(ClientApi& api, Args arguments) {
  VEXA_TRY(slot, read_string(arguments, 0));  // a slot's name is short: no allocation
  if (!listed(screen_slots, slot)) {
    return std::unexpected(fill(messages::screen_slot, {quoted_form(slot), joined(screen_slots)}));
  }
  // The text is read before the colour, so a bad colour fails after the slot check and leaves the
  // texts untouched.
  VEXA_TRY(text, read_text(arguments, 1));
  const std::string_view kept = first_characters(text, screen_text_characters);
  VEXA_TRY(color, read_color(arguments, 2));
  // Blank text, judged after the cut to 120 characters, clears the slot instead of storing it:
  // show("top", "   ") erases the top text.
  if (is_blank(kept)) {
    api.texts.erase(slot);
  } else {
    // operator[] reuses the slot's node and strings when the slot exists; `slot` is moved only
    // into a new key.
    ScreenText& shown = api.texts[std::move(slot)];
    shown.text.assign(kept);
    shown.color = color;
  }
  return Value();
}

Answer label(ClientApi& api, Args arguments) {
  VEXA_TRY(object_text, read_text(arguments, 0));
  VEXA_TRY(text, read_text(arguments, 1));
  // The object name goes through name_scratch so that every label call reuses one string's storage
  // for its lookups.
  std::string& object = api.name_scratch;
  object.assign(object_text);
  if (!api.view.shared.objects().contains(object)) {
    return std::unexpected(fill(scripting::messages::unknown_object, {quoted_form(object)}));
  }
  // Blank text removes the label even when none exists, without checking the limit.
  if (is_blank(text)) {
    api.labels.erase(object);
    return Value();
  }
  // Replacing an existing label is allowed at the limit; only a new 33rd label is refused.
  if (api.labels.size() >= max_labels && !api.labels.contains(object)) {
    return std::unexpected(fill(messages::too_many_labels, {std::to_string(max_labels)}));
  }
  // Labels are cut to 60 characters.
  api.labels[object].assign(first_characters(text, label_characters));
  return Value();
}

Answer send(ClientApi& api, Args arguments) {
  VEXA_TRY(action, read_string(arguments, 0));
  // Linear search over the declared actions in game order; the first declaration of a name is the
  // one used.
  const auto declared = std::find_if(api.view.actions.begin(), api.view.actions.end(),
                                     [&](const DeclaredAction& entry) { return entry.first == action; });
  if (declared == api.view.actions.end()) {
    return std::unexpected(fill(messages::undeclared_action, {quoted_form(action)}));
  }
  const Args given = arguments.subspan(1);
  const auto& types = declared->second;
  std::vector<Scalar> values;
  values.reserve(given.size());
  for (const Value& value : given) {
    // Values with no scalar form are skipped, so the size check below refuses the call.
    if (auto scalar = scripting::to_scalar(value)) values.push_back(std::move(*scalar));
  }
  // The count must equal the declaration exactly, then each position's kind must match: an action
  // declared (number, string) refuses (1) and (1, 2) but takes (1, "a").
  bool fits = values.size() == given.size() && values.size() == types.size();
  for (std::size_t n = 0; fits && n < values.size(); ++n) fits = matches_type(values[n], types[n]);
  if (!fits) return std::unexpected(fill(messages::action_arguments, {quoted_form(action)}));
  // Beyond max_sends (4) the request is dropped while the call still succeeds.
  if (api.sends.size() < max_sends) api.sends.emplace_back(std::move(action), std::move(values));
  return Value();
}

Answer me(ClientApi& api, Args) {
  // Without a known own player the answer is an empty Value; the id goes to scripts as a number.
  return api.view.me ? Value(static_cast<double>(api.view.me->value)) : Value();
}

Answer distance_to(ClientApi& api, Args arguments) {
  VEXA_TRY(name, read_string(arguments, 0));
  // Only objects present in the view while the own position was known have a distance; any other
  // name answers an empty Value instead of failing.
  const auto found = api.view.distances.find(name);
  return found == api.view.distances.end() ? Value() : Value(static_cast<double>(found->second));
}

Answer play_sound(ClientApi& api, Args arguments) {
  VEXA_TRY(name, read_string(arguments, 0));
  if (!listed(sounds, name)) return std::unexpected(fill(messages::no_sound, {quoted_form(name), joined(sounds)}));
  api.effect(ClientEffect{ClientEffect::Sound{std::move(name)}});
  return Value();
}

Answer flash(ClientApi& api, Args arguments) {
  // The object must be present now; the queued flash is dropped once 16 effects wait.
  VEXA_TRY(object, read_present_object(api, arguments));
  VEXA_TRY(color, read_color(arguments, 1));
  api.effect(ClientEffect{ClientEffect::Flash{std::move(object), color}});
  return Value();
}

Answer shake(ClientApi& api, Args arguments) {
  // No strength or a non-number gives 0.5; a number outside [0, 1] fails.
  VEXA_TRY(strength, read_within(arguments, 0, 0, 1, 0.5F, messages::shake_strength));
  api.effect(ClientEffect{ClientEffect::Shake{strength}});
  return Value();
}

Answer highlight(ClientApi& api, Args arguments) {
  VEXA_TRY(object, read_present_object(api, arguments));
  bool on = true;
  // A nil second argument turns the highlight off and a boolean sets it; any other value, or no
  // second argument, leaves it on.
  if (arguments.size() >= 2) {
    if (arguments[1].is_nil()) {
      on = false;
    } else if (const bool* flag = arguments[1].boolean()) {
      on = *flag;
    }
  }
  api.effect(ClientEffect{ClientEffect::Highlight{std::move(object), on}});
  return Value();
}

Answer camera(ClientApi& api, Args arguments) {
  VEXA_TRY(mode, read_string(arguments, 0));
  // third defaults to distance 9 within [3, 20]; top defaults to height 16 within [6, 40].
  if (mode == "third") {
    VEXA_TRY(distance, read_within(arguments, 1, 3, 20, 9, messages::camera_distance));
    api.effect(ClientEffect{ClientEffect::Camera{CameraMode{CameraMode::Third{distance}}}});
  } else if (mode == "top") {
    VEXA_TRY(height, read_within(arguments, 1, 6, 40, 16, messages::camera_height));
    api.effect(ClientEffect{ClientEffect::Camera{CameraMode{CameraMode::Top{height}}}});
  } else if (mode == "fixed") {
    const vexa_script::Vector* point = arguments.size() >= 2 ? arguments[1].vector() : nullptr;
    // Each coordinate must be finite and at most 10000 in size: (0, 5, 20001) fails.
    const auto within = [](float c) { return std::isfinite(c) && std::fabs(c) <= 10000.0F; };
    if (point == nullptr || !within(point->x) || !within(point->y) || !within(point->z)) {
      return fail(messages::fixed_camera);
    }
    api.effect(ClientEffect{ClientEffect::Camera{CameraMode{CameraMode::Fixed{Vec3{point->x, point->y, point->z}}}}});
  } else {
    return std::unexpected(fill(messages::camera_mode, {quoted_form(mode)}));
  }
  return Value();
}

Answer controls(ClientApi& api, Args arguments) {
  VEXA_TRY(mode, read_string(arguments, 0));
  // Only two schemes exist; the effect carries true for cursor and false for action.
  if (mode != "action" && mode != "cursor") return std::unexpected(fill(messages::controls_scheme, {quoted_form(mode)}));
  api.effect(ClientEffect{ClientEffect::Controls{mode == "cursor"}});
  return Value();
}

Answer button(ClientApi& api, Args arguments) {
  VEXA_TRY(id, read_text(arguments, 0));
  VEXA_TRY(text, read_text(arguments, 1));
  // The id length counts code points, not bytes: a 32-character id of two-byte letters passes
  // though it has 64 bytes.
  const std::size_t id_length = vexa_core::text::code_point_count(id);
  if (id_length == 0 || id_length > button_id_characters) return fail(messages::button_id);
  // Buttons are found by exact id; the vector keeps creation order.
  const auto existing = std::find_if(api.buttons.begin(), api.buttons.end(),
                                     [&](const auto& entry) { return entry.first == id; });
  // A blank caption removes an existing button and succeeds even when there was none.
  if (is_blank(text)) {
    if (existing != api.buttons.end()) api.buttons.erase(existing);
    return Value();
  }
  const std::string_view caption = first_characters(text, caption_characters);
  // An existing button only gets its caption replaced and keeps its place; a new one is refused
  // once six exist.
  if (existing != api.buttons.end()) {
    existing->second.assign(caption);
  } else if (api.buttons.size() < max_buttons) {
    api.buttons.emplace_back(std::string(id), std::string(caption));
  } else {
    return std::unexpected(fill(messages::too_many_buttons, {std::to_string(max_buttons)}));
  }
  return Value();
}

}  // namespace bindings

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace vexa_sim::client_scripts
