#pragma once

// The standard body of each movement kind: what a custom body or a vehicle
// takes for every value its game file entry leaves out. This is the only copy
// of these values; validation resolves bodies and vehicles through it.

#include "vexa_core/body/body_params.hpp"

namespace vexa_game::file {

vexa_core::body::BodyParams standard_body(vexa_core::body::BodyKind kind);

}  // namespace vexa_game::file
