/*
 * Pins the C record's field offsets at build time so that host and shim read the same layout.
 */
#pragma once
// The host's name for the shim's C value record.

#include <cstddef>
#include <type_traits>

#include "vexa_script/shim/vexa_script.h"

namespace vexa_script {

using RawValue = ::VexaValue;

static_assert(std::is_standard_layout_v<RawValue>);
// The fields sit in eight 8-byte slots, so any change to the C header's fields stops the build
// here.
static_assert(offsetof(RawValue, type) == 0 && offsetof(RawValue, number) == 8 && offsetof(RawValue, text) == 16 &&
                  offsetof(RawValue, length) == 24 && offsetof(RawValue, y) == 32 && offsetof(RawValue, z) == 40 &&
                  offsetof(RawValue, items) == 48 && offsetof(RawValue, count) == 56,
              "the C record's layout is shared with the shim");

}  // namespace vexa_script
