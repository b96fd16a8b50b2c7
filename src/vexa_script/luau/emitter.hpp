#pragma once
// Lua 5.1 source from a Luau syntax tree. Every token goes on the line it had in
// the author's file, so Lua 5.1's line numbers in runtime errors are the author's.

#include <string>

#include "vexa_script/luau/ast.hpp"

namespace vexa_script::luau {

// Lowering rewrites parts of the tree; new nodes come from `arena`.
std::string emit(Block& chunk, Arena& arena);

}  // namespace vexa_script::luau
