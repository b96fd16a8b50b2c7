#pragma once
// The rotation of a body or a vehicle facing a heading: a turn about +Y, the
// only rotation the movers and the simulation give their bodies.

#include <cmath>

#include "vexa_core/math/vec.hpp"

namespace vexa_core {

// The rotation of `yaw` radians about +Y.
inline Quat yaw_rotation(float yaw) { return {0.0F, std::sin(yaw * 0.5F), 0.0F, std::cos(yaw * 0.5F)}; }

}  // namespace vexa_core
