#pragma once
// Test harness: runs a Luau program through the front end on a Lua 5.1 state with
// the runtime helpers and captures what it prints.

#include <lua.hpp>
#include <string>
#include <string_view>

namespace vexa_script::luau::testing {

struct RunResult {
  bool compiled = false;
  bool ran = false;
  std::string output;  // printed lines, each ended by "\n"
  std::string error;   // compile or runtime error text
};

RunResult run_luau(std::string_view source, std::string_view chunk_name = "test");

}  // namespace vexa_script::luau::testing
