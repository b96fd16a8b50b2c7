#pragma once
// The one-line control hint under the HUD: what the keys do for the own body
// (or while swimming, or seated), then what the mouse does in its scheme.

#include <string>

#include "vexa_client/input/input.hpp"
#include "vexa_core/body/body_params.hpp"

namespace vexa_client {

// The hint from the own body, swimming, a seat and the mouse's state;
// `locked` says the game fixed its controls.
std::string control_hint(vexa_core::body::BodyKind body, bool swimming, bool seated, const input::Input& input,
                         bool locked);
// The same written over `out`.
void control_hint(vexa_core::body::BodyKind body, bool swimming, bool seated, const input::Input& input, bool locked,
                  std::string& out);

}  // namespace vexa_client
