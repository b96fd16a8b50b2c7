#include "vexa_client/app/control_hint.hpp"

namespace vexa_client {

std::string control_hint(vexa_core::body::BodyKind body, bool swimming, bool seated, const input::Input& input,
                         bool locked) {
  std::string hint;
  control_hint(body, swimming, seated, input, locked, hint);
  return hint;
}

void control_hint(vexa_core::body::BodyKind body, bool swimming, bool seated, const input::Input& input, bool locked,
                  std::string& out) {
  using vexa_core::body::BodyKind;
  std::string_view body_hint;
  switch (body) {
    case BodyKind::Walker: break;
    case BodyKind::Car: body_hint = "W и S газ и тормоз, A и D руль"; break;
    case BodyKind::Flyer: body_hint = "W вперёд, пробел вверх, Shift вниз, мышь курс"; break;
    case BodyKind::Plane: body_hint = "W газ, разбег и пробел взлёт, A и D крен, пробел вверх, Shift вниз"; break;
    case BodyKind::Mount: body_hint = "WASD бег, пробел прыжок"; break;
    case BodyKind::Boat: body_hint = "W и S газ и тормоз, A и D руль"; break;
  }
  if (swimming) body_hint = "пробел вверх или на берег, Shift нырять";

  std::string_view mouse_hint;
  if (input.cursor_scheme) {
    mouse_hint = locked ? "ПКМ: вращать камеру" : "ПКМ: вращать камеру   Tab: захватить мышь";
  } else if (input.captured) {
    mouse_hint = locked ? "ПКМ: прицел   Esc: отпустить мышь" : "ПКМ: прицел   Esc: отпустить мышь   Tab: курсор";
  } else {
    mouse_hint = "щёлкните по игре, чтобы захватить мышь";
  }

  // Written in place, so that the string asked for every frame keeps its capacity.
  out.clear();
  if (seated) out.append("F выйти   ");
  out.append(body_hint);
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  std::size_t end = out.size();
  while (end > 0 && blank(out[end - 1])) --end;
  out.resize(end);
  std::size_t start = 0;
  while (start < out.size() && blank(out[start])) ++start;
  out.erase(0, start);
  if (out.empty()) {
    out.assign(mouse_hint);
  } else {
    out.append("   ").append(mouse_hint);
  }
}

}  // namespace vexa_client
