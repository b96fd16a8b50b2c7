#pragma once
// Closing a machine and learning how many bytes it still counted afterwards:
// zero unless the allocator's accounting is broken. vexa_script_free asserts it;
// the fuzz target checks it in every build.

#include <cstdint>

#include "vexa_script/shim/vexa_script.h"

namespace vexa_script::shim {

uint64_t close_machine(VexaScript* script);

}  // namespace vexa_script::shim
