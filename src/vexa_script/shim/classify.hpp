#pragma once
// Turns the status of a failed protected call into a result code and, for
// ordinary runtime errors, an error text for the host.

#include <lua.hpp>

namespace vexa_script::shim {

inline constexpr const char* step_limit_message = "vexa-script: step limit";
inline constexpr const char* memory_message = "not enough memory";

struct Classified {
  int code = 0;
  char* error = nullptr;  // malloc'd; only for VEXA_RUNTIME_ERROR
};

// Pops the error value of a failed call (status != 0) from `state`.
Classified classify(lua_State* state, int status);

// A malloc'd copy for the host, which frees it with vexa_script_free_string.
char* copy_text(const char* text, size_t length);

}  // namespace vexa_script::shim
