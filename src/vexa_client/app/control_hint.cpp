/*
 * Builds the one-line text that tells the player what the keys and mouse do: an exit prompt when
 * seated, the moves of the body kind or of swimming, then the part for the mouse scheme. Each key
 * appears under the hint name of the first entry in its key list. The returning overload wraps the
 * in-place one. The in-place one trims blanks between the parts, so an empty body part leaves one
 * three-space separator or none.
 */
#include "vexa_client/app/control_hint.hpp"

#include <fmt/format.h>

#include <array>
#include <iterator>

#include "vexa_client/input/key_table.hpp"

namespace vexa_client {
namespace {

using input::hint_name;

// The first key of a held-key list, as the hints name it.
template <std::size_t count>
std::string_view first_key(const std::array<input::KeyCode, count>& keys) {
  return hint_name(keys[0]);
}

// What the keys do for the own body, or while swimming.
void append_body_hint(vexa_core::body::BodyKind body, bool swimming, std::string& out) {
  using vexa_core::body::BodyKind;
  const auto to = std::back_inserter(out);
  const std::string_view forward = first_key(input::forward_keys);
  const std::string_view back = first_key(input::back_keys);
  const std::string_view left = first_key(input::left_keys);
  const std::string_view right = first_key(input::right_keys);
  const std::string_view up = first_key(input::jump_keys);
  const std::string_view down = first_key(input::down_keys);
  // Swimming replaces the body's own keys.
  if (swimming) {
    fmt::format_to(to, "{} вверх или на берег, {} нырять", up, down);
    return;
  }
  switch (body) {
    // A walker adds nothing, which leaves only the seated prefix, if any, and the mouse part.
    case BodyKind::Walker: break;
    case BodyKind::Car:
    case BodyKind::Boat: fmt::format_to(to, "{} и {} газ и тормоз, {} и {} руль", forward, back, left, right); break;
    case BodyKind::Flyer: fmt::format_to(to, "{} вперёд, {} вверх, {} вниз, мышь курс", forward, up, down); break;
    case BodyKind::Plane:
      fmt::format_to(to, "{} газ, разбег и {} взлёт, {} и {} крен, {} вверх, {} вниз", forward, up, left, right, up,
                     down);
      break;
    // The four movement keys are written together with no separator.
    case BodyKind::Mount: fmt::format_to(to, "{}{}{}{} бег, {} прыжок", forward, left, back, right, up); break;
  }
}

// What the mouse does in its scheme; `locked` leaves out switching schemes.
void append_mouse_hint(const input::Input& input, bool locked, std::string& out) {
  const auto to = std::back_inserter(out);
  const std::string_view toggle = hint_name(input::toggle_controls_key);
  // Three cases: the cursor scheme, a captured mouse, or neither, when only the way to capture is
  // shown.
  if (input.cursor_scheme) {
    out.append("ПКМ: вращать камеру");
    if (!locked) fmt::format_to(to, "   {}: захватить мышь", toggle);
  } else if (input.captured) {
    fmt::format_to(to, "ПКМ: прицел   {}: отпустить мышь", hint_name(input::release_mouse_key));
    if (!locked) fmt::format_to(to, "   {}: курсор", toggle);
  } else {
    out.append("щёлкните по игре, чтобы захватить мышь");
  }
}

}  // namespace

std::string control_hint(vexa_core::body::BodyKind body, bool swimming, bool seated, const input::Input& input,
                         bool locked) {
  std::string hint;
  control_hint(body, swimming, seated, input, locked, hint);
  return hint;
}

void control_hint(vexa_core::body::BodyKind body, bool swimming, bool seated, const input::Input& input, bool locked,
                  std::string& out) {
  // Written in place, so that the string asked for every frame keeps its capacity.
  out.clear();
  if (seated) fmt::format_to(std::back_inserter(out), "{} выйти   ", hint_name(input::use_key));
  append_body_hint(body, swimming, out);
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  std::size_t end = out.size();
  while (end > 0 && blank(out[end - 1])) --end;
  out.resize(end);
  std::size_t start = 0;
  while (start < out.size() && blank(out[start])) ++start;
  out.erase(0, start);
  // The separator follows only some text, so an unseated walker gets the mouse part alone.
  if (!out.empty()) out.append("   ");
  append_mouse_hint(input, locked, out);
}

}  // namespace vexa_client
