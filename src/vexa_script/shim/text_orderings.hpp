#pragma once
// Ordering two texts (<, <=, >, >=) pays for the bytes it compares.
//
// The VM compares two texts byte by byte inside one instruction, so a loop
// comparing multi-megabyte texts could run far past its step budget. The
// build points the VM's text ordering at this file (src/vexa_script/
// CMakeLists.txt): the interpreter's (lj_meta_comp, reached for every ordering
// that is not of two numbers) and compiled code's (lj_str_cmp, called by a
// trace for two texts). Emitted code keeps the VM's own operators, so numbers
// never leave the VM and its errors keep their lines. Two texts both longer
// than `compare_bytes_per_step` cost the running call a step per that many
// bytes compared, as the string library's work does; the same text on both
// sides (texts are interned, equal texts are one object) costs nothing.

#include <cstdint>
#include <lua.hpp>

struct VexaScript;

namespace vexa_script::shim {

inline constexpr std::uint32_t compare_bytes_per_step = 64;

// Keeps the step-limit error the charge raises ready in the state, so that
// raising it inside compiled code makes nothing. Run once while the state is
// set up (protected); false when the VM's values are not laid out as this
// build expects.
bool prepare_text_orderings(lua_State* state, VexaScript& record);

}  // namespace vexa_script::shim
