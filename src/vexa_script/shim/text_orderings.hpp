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
// bytes compared up to the first that differs, as the string library's work
// does; the same text on both sides (texts are interned, equal texts are one
// object) costs nothing. table.sort's own comparison pays the same way.

#include <cstdint>
#include <lua.hpp>


namespace vexa_script::shim {

inline constexpr std::uint32_t compare_bytes_per_step = 64;

// Whether the VM keeps a text value as this file reads it (its tag, and its
// length and bytes). Asked once while a state is set up (protected).
bool texts_laid_out_as_expected(lua_State* state);

// The order of the texts at stack indexes `a` and `b` (below zero, zero or
// above), paid for as the operators pay; may raise the step-limit error.
int32_t order_texts(lua_State* state, int a, int b);

}  // namespace vexa_script::shim
