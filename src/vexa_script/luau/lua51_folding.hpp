#pragma once
// What Lua 5.1's code generator folds at compile time: the emitter must know it
// where Luau and Lua 5.1 would disagree on the folded value.

#include <optional>

#include "vexa_script/luau/ast.hpp"

namespace vexa_script::luau {

// The value Lua 5.1's code generator folds an expression to, following its rules:
// numerals (parenthesised or not) under + - * / % ^ and unary minus fold, except a
// division or modulo by zero and a result that is NaN.
std::optional<double> lua51_folded(const Expr& expr);

// Lua 5.1 keeps one constant per number value in a function, and -0 == 0: a
// folded -0 would share a slot with 0 (whichever came first wins for both).
bool folds_to_negative_zero(const Expr& expr);

}  // namespace vexa_script::luau
