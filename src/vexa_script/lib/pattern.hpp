#pragma once
// The string pattern matcher shared by find, match, gmatch and gsub. It is a
// backtracking matcher with a recursion depth limit, and it pays for its work
// in steps, so a hostile pattern can neither overflow the C stack nor run long.
// Errors are raised as Lua errors; no C++ object with a destructor lives here.

#include <cstddef>
#include <lua.hpp>

#include "vexa_script/lib/work_budget.hpp"

namespace vexa_script::lib {

inline constexpr int max_captures = 32;
inline constexpr int max_match_depth = 200;

struct MatchState {
  const char* source_start = nullptr;
  const char* source_end = nullptr;
  const char* pattern_end = nullptr;
  lua_State* state = nullptr;
  int depth_left = max_match_depth;
  int level = 0;  // captures opened so far
  WorkMeter meter;
  AllocationMeter output;  // bytes gsub adds to its result
  struct Capture {
    const char* start;
    ptrdiff_t length;  // or one of the markers below
  } captures[max_captures];
};

inline constexpr ptrdiff_t capture_unfinished = -1;
inline constexpr ptrdiff_t capture_position = -2;

void prepare_match(MatchState& match, lua_State* state, const char* source, size_t source_length, const char* pattern,
                   size_t pattern_length);
// Resets the captures before another attempt at a new start position.
void reset_match(MatchState& match);
// The end of the match of `pattern` at `source`, or null.
const char* match_at(MatchState& match, const char* source, const char* pattern);
// Pushes capture i (the whole match when there are none and i is 0).
void push_capture(MatchState& match, int index, const char* start, const char* end);
// Pushes all captures (or the whole match) and answers their count.
int push_captures(MatchState& match, const char* start, const char* end, bool whole_if_none);

// True when the pattern has no magic characters, so a plain search serves.
bool has_no_specials(const char* pattern, size_t length);

}  // namespace vexa_script::lib
