#pragma once
// Float-to-integer conversion that never hits undefined behaviour: NaN becomes
// 0 and values beyond the target's range become its nearest limit.

#include <cmath>
#include <concepts>
#include <limits>

namespace vexa_core {

// Truncates towards zero, then saturates.
template <std::integral Int, std::floating_point Float>
constexpr Int saturating_cast(Float value) {
  if (value != value) return Int{0};
  // Both limits are powers of two (or zero), so these bounds are exact in Float.
  constexpr Float lowest = static_cast<Float>(std::numeric_limits<Int>::min());
  constexpr Float beyond_highest = static_cast<Float>(std::numeric_limits<Int>::max() / 2 + 1) * Float{2};
  if (value <= lowest) return std::numeric_limits<Int>::min();
  if (value >= beyond_highest) return std::numeric_limits<Int>::max();
  return static_cast<Int>(value);
}

}  // namespace vexa_core
