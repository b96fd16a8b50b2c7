// The string library with Luau's behaviour: positions relative to either end,
// split, and the pattern functions on the depth-limited matcher. Functions that
// copy or scan their input pay for it in steps.

#include <algorithm>
#include <cstring>

#include "vexa_script/lib/arguments.hpp"
#include "vexa_script/lib/library_table.hpp"
#include "vexa_script/lib/pattern.hpp"
#include "vexa_script/lib/string_format.hpp"
#include "vexa_script/lib/work_budget.hpp"
#include "vexa_script/runtime/nested_calls.hpp"
#include "vexa_script/runtime/number_format.hpp"
#include "vexa_script/runtime/readonly.hpp"

namespace vexa_script::lib {
namespace {

// Longer strings are refused outright; the memory limit is far below anyway.
constexpr uint64_t max_string_size = uint64_t{1} << 30;

int string_len(lua_State* state) {
  size_t length = 0;
  check_string(state, 1, &length);
  lua_pushinteger(state, static_cast<lua_Integer>(length));
  return 1;
}

int string_sub(lua_State* state) {
  size_t length = 0;
  const char* text = check_string(state, 1, &length);
  int64_t start = relative_position(check_integer(state, 2), length);
  int64_t end = relative_position(optional_integer(state, 3, -1), length);
  if (start < 1) start = 1;
  if (end > static_cast<int64_t>(length)) end = static_cast<int64_t>(length);
  if (start <= end) {
    charge_allocation(state, static_cast<uint64_t>(end - start + 1));
    lua_pushlstring(state, text + start - 1, static_cast<size_t>(end - start + 1));
  } else {
    lua_pushliteral(state, "");
  }
  return 1;
}

// Pushes a text of `length` bytes that `fill` writes: written once into a
// scratch block, then copied into the string. Through luaL_Buffer a big text
// would be copied again at every merge of its pieces, each time into fresh
// memory, several times the cost.
template <typename Fill>
void push_made_text(lua_State* state, size_t length, Fill fill) {
  // Short texts are made on the C stack (no object here has a destructor).
  constexpr size_t short_text = 1024;
  if (length <= short_text) {
    char scratch[short_text];
    fill(scratch);
    lua_pushlstring(state, scratch, length);
    return;
  }
  auto* scratch = static_cast<char*>(lua_newuserdata(state, length));
  fill(scratch);
  lua_pushlstring(state, scratch, length);
  lua_remove(state, -2);
}

template <int (*convert)(int)>
int map_bytes(lua_State* state) {
  size_t length = 0;
  const char* text = check_string(state, 1, &length);
  charge_allocation(state, length);
  push_made_text(state, length, [text, length](char* out) {
    for (size_t i = 0; i < length; ++i) out[i] = static_cast<char>(convert(static_cast<unsigned char>(text[i])));
  });
  return 1;
}

int ascii_lower(int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }
int ascii_upper(int c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

int string_reverse(lua_State* state) {
  size_t length = 0;
  const char* text = check_string(state, 1, &length);
  charge_allocation(state, length);
  push_made_text(state, length, [text, length](char* out) {
    for (size_t i = 0; i < length; ++i) out[i] = text[length - 1 - i];
  });
  return 1;
}

int string_rep(lua_State* state) {
  size_t length = 0;
  const char* text = check_string(state, 1, &length);
  const int count = check_integer(state, 2);
  if (count <= 0 || length == 0) {
    lua_pushliteral(state, "");
    return 1;
  }
  const uint64_t total = static_cast<uint64_t>(length) * static_cast<uint64_t>(count);
  if (total > max_string_size) luaL_error(state, "resulting string too large");
  // A text that cannot fit fails on memory, which a script may catch, before
  // its steps are counted.
  charge_allocation(state, total);
  // The first copy, then doubling what is written so far.
  push_made_text(state, static_cast<size_t>(total), [text, length, total](char* out) {
    std::memcpy(out, text, length);
    for (uint64_t written = length; written < total;) {
      const uint64_t more = std::min(written, total - written);
      std::memcpy(out + written, out, static_cast<size_t>(more));
      written += more;
    }
  });
  return 1;
}

// Pushing a value costs about as much as copying eight bytes.
constexpr uint64_t work_units_per_value = 8;

int string_byte(lua_State* state) {
  size_t length = 0;
  const char* text = check_string(state, 1, &length);
  const int64_t first = relative_position(optional_integer(state, 2, 1), length);
  int64_t start = first < 1 ? 1 : first;
  int64_t end = relative_position(optional_integer(state, 3, static_cast<int>(first)), length);
  if (end > static_cast<int64_t>(length)) end = static_cast<int64_t>(length);
  if (start > end) return 0;
  const int64_t count = end - start + 1;
  if (count >= INT32_MAX || !lua_checkstack(state, static_cast<int>(count))) {
    luaL_error(state, "string slice too long");
  }
  // Values on the stack: bounded by the stack's limit, paid as work (a few
  // bytes each cost nothing).
  charge_work(state, static_cast<uint64_t>(count) * work_units_per_value);
  for (int64_t i = 0; i < count; ++i) {
    lua_pushinteger(state, static_cast<unsigned char>(text[start + i - 1]));
  }
  return static_cast<int>(count);
}

int string_char(lua_State* state) {
  const int count = lua_gettop(state);
  luaL_Buffer buffer;
  luaL_buffinit(state, &buffer);
  for (int i = 1; i <= count; ++i) {
    const int code = check_integer(state, i);
    if (code < 0 || code > 255) argument_error(state, i, "invalid value");
    luaL_addchar(&buffer, static_cast<char>(code));
  }
  luaL_pushresult(&buffer);
  return 1;
}

// Luau's split: every occurrence of the separator ends a segment; an empty
// separator splits into single bytes.
int string_split(lua_State* state) {
  size_t length = 0;
  const char* text = check_string(state, 1, &length);
  size_t separator_length = 0;
  const char* separator = optional_string(state, 2, ",", &separator_length);
  charge_allocation(state, length);
  lua_createtable(state, 0, 0);
  int segments = 0;
  size_t segment_start = 0;
  const size_t first = separator_length == 0 ? 1 : 0;
  WorkMeter meter;  // each comparison of a long separator is paid for
  if (length >= separator_length) {
    for (size_t at = first; at + separator_length <= length; ++at) {
      if (separator_length > 0 && text[at] != *separator) continue;
      meter.add(state, separator_length);
      if (std::memcmp(text + at, separator, separator_length) == 0) {
        lua_pushlstring(state, text + segment_start, at - segment_start);
        lua_rawseti(state, -2, ++segments);
        segment_start = at + separator_length;
        if (separator_length > 0) at += separator_length - 1;
      }
    }
  }
  if (separator_length > 0) {
    lua_pushlstring(state, text + segment_start, length - segment_start);
    lua_rawseti(state, -2, ++segments);
  }
  return 1;
}

// Every place where the first byte matches costs a comparison of the needle:
// a long needle over a long text is quadratic work, so it is paid for.
const char* plain_find(lua_State* state, const char* text, size_t length, const char* needle, size_t needle_length) {
  if (needle_length == 0) return text;
  if (needle_length > length) return nullptr;
  WorkMeter meter;
  const char* last = text + (length - needle_length);
  for (const char* at = text; at <= last; ++at) {
    const void* found = std::memchr(at, *needle, static_cast<size_t>(last - at) + 1);
    if (found == nullptr) return nullptr;
    at = static_cast<const char*>(found);
    meter.add(state, needle_length);
    if (std::memcmp(at + 1, needle + 1, needle_length - 1) == 0) return at;
  }
  return nullptr;
}

int find_or_match(lua_State* state, bool find) {
  size_t length = 0;
  size_t pattern_length = 0;
  const char* text = check_string(state, 1, &length);
  const char* pattern = check_string(state, 2, &pattern_length);
  int64_t init = relative_position(optional_integer(state, 3, 1), length);
  if (init < 1) init = 1;
  if (init > static_cast<int64_t>(length) + 1) {
    lua_pushnil(state);
    return 1;
  }
  const size_t offset = static_cast<size_t>(init - 1);
  if (find && (lua_toboolean(state, 4) || has_no_specials(pattern, pattern_length))) {
    charge_work(state, length - offset);
    const char* found = plain_find(state, text + offset, length - offset, pattern, pattern_length);
    if (found == nullptr) {
      lua_pushnil(state);
      return 1;
    }
    lua_pushinteger(state, found - text + 1);
    lua_pushinteger(state, static_cast<lua_Integer>(found - text + pattern_length));
    return 2;
  }
  MatchState match;
  const bool anchored = pattern_length > 0 && *pattern == '^';
  if (anchored) {
    ++pattern;
    --pattern_length;
  }
  prepare_match(match, state, text, length, pattern, pattern_length);
  const char* start = text + offset;
  do {
    reset_match(match);
    const char* end = match_at(match, start, pattern);
    if (end != nullptr) {
      if (find) {
        lua_pushinteger(state, start - text + 1);
        lua_pushinteger(state, end - text);
        return push_captures(match, nullptr, nullptr, false) + 2;
      }
      return push_captures(match, start, end, true);
    }
  } while (start++ < match.source_end && !anchored);
  lua_pushnil(state);
  return 1;
}

int string_find(lua_State* state) { return find_or_match(state, true); }
int string_match(lua_State* state) { return find_or_match(state, false); }

// Upvalues: the text, the pattern and the next start position. An empty match
// moves the start one byte on, so an empty match right after a non-empty one
// counts, as in Luau: ("abc"):gmatch("b*") gives "", "b", "", "".
int gmatch_step(lua_State* state) {
  size_t length = 0;
  size_t pattern_length = 0;
  const char* text = lua_tolstring(state, lua_upvalueindex(1), &length);
  const char* pattern = lua_tolstring(state, lua_upvalueindex(2), &pattern_length);
  const auto position = static_cast<size_t>(lua_tointeger(state, lua_upvalueindex(3)));
  MatchState match;
  prepare_match(match, state, text, length, pattern, pattern_length);
  for (const char* start = text + position; start <= match.source_end; ++start) {
    reset_match(match);
    const char* end = match_at(match, start, pattern);
    if (end != nullptr) {
      lua_pushinteger(state, end - text + (end == start ? 1 : 0));
      lua_replace(state, lua_upvalueindex(3));
      return push_captures(match, start, end, true);
    }
  }
  return 0;
}

int string_gmatch(lua_State* state) {
  check_string(state, 1, nullptr);
  check_string(state, 2, nullptr);
  lua_settop(state, 2);
  lua_pushinteger(state, 0);
  lua_pushcclosure(state, gmatch_step, 3);
  return 1;
}

void add_string_replacement(MatchState& match, luaL_Buffer& buffer, const char* start, const char* end) {
  size_t length = 0;
  const char* replacement = lua_tolstring(match.state, 3, &length);
  match.output.add(match.state, length);
  for (size_t i = 0; i < length; ++i) {
    if (replacement[i] != '%') {
      const auto* next = static_cast<const char*>(std::memchr(replacement + i, '%', length - i));
      const size_t run_end = next != nullptr ? static_cast<size_t>(next - replacement) : length;
      luaL_addlstring(&buffer, replacement + i, run_end - i);
      i = run_end - 1;
      continue;
    }
    ++i;
    if (i == length) luaL_error(match.state, "invalid use of '%%' in replacement string");
    const char symbol = replacement[i];
    if (symbol == '%') {
      luaL_addchar(&buffer, '%');
    } else if (symbol >= '0' && symbol <= '9') {
      if (symbol == '0') {
        match.output.add(match.state, static_cast<uint64_t>(end - start));
        luaL_addlstring(&buffer, start, static_cast<size_t>(end - start));
      } else {
        push_capture(match, symbol - '1', start, end);
        lua_tostring(match.state, -1);  // a position capture becomes its digits
        match.output.add(match.state, lua_objlen(match.state, -1));
        luaL_addvalue(&buffer);
      }
    } else {
      luaL_error(match.state, "invalid use of '%%' in replacement string");
    }
  }
}

void add_replacement(MatchState& match, luaL_Buffer& buffer, const char* start, const char* end, int replacement_type) {
  lua_State* state = match.state;
  if (replacement_type == LUA_TSTRING || replacement_type == LUA_TNUMBER) {
    add_string_replacement(match, buffer, start, end);
    return;
  }
  if (replacement_type == LUA_TFUNCTION) {
    lua_pushvalue(state, 3);
    const int count = push_captures(match, start, end, true);
    runtime::call_nested(state, count, 1);
  } else {  // table: whole match or first capture as the key; frozen tables read through
    runtime::push_contents(state, 3);
    push_capture(match, 0, start, end);
    runtime::enter_nested_call(state);  // the table's __index may run
    lua_gettable(state, -2);
    runtime::leave_nested_call(state);
    lua_remove(state, -2);
  }
  if (!lua_toboolean(state, -1)) {  // nil or false keeps the original text
    lua_pop(state, 1);
    lua_pushlstring(state, start, static_cast<size_t>(end - start));
  } else if (lua_type(state, -1) != LUA_TSTRING && lua_type(state, -1) != LUA_TNUMBER) {
    luaL_error(state, "invalid replacement value (a %s)", type_name(state, -1));
  } else if (lua_type(state, -1) == LUA_TNUMBER) {
    runtime::push_number_text(state, lua_tonumber(state, -1));
    lua_remove(state, -2);
  }
  match.output.add(state, lua_objlen(state, -1));
  luaL_addvalue(&buffer);
}

int string_gsub(lua_State* state) {
  size_t length = 0;
  size_t pattern_length = 0;
  const char* text = check_string(state, 1, &length);
  const char* pattern = check_string(state, 2, &pattern_length);
  const int replacement_type = lua_type(state, 3);
  if (replacement_type == LUA_TNUMBER) check_string(state, 3, nullptr);
  if (replacement_type != LUA_TNUMBER && replacement_type != LUA_TSTRING && replacement_type != LUA_TFUNCTION &&
      replacement_type != LUA_TTABLE) {
    type_error(state, 3, "string/function/table");
  }
  const int max_replacements = optional_integer(state, 4, INT32_MAX);
  const bool anchored = pattern_length > 0 && *pattern == '^';
  if (anchored) {
    ++pattern;
    --pattern_length;
  }
  MatchState match;
  prepare_match(match, state, text, length, pattern, pattern_length);
  luaL_Buffer buffer;
  luaL_buffinit(state, &buffer);
  const char* source = text;
  int replacements = 0;
  while (replacements < max_replacements) {
    reset_match(match);
    const char* end = match_at(match, source, pattern);
    if (end != nullptr) {
      ++replacements;
      add_replacement(match, buffer, source, end, replacement_type);
    }
    // After an empty match the next byte is copied, so an empty match right
    // after a non-empty one is replaced too: ("abc"):gsub("b*", "-") is "-a--c-".
    if (end != nullptr && end > source) {
      source = end;
    } else if (source < match.source_end) {
      luaL_addchar(&buffer, *source++);
    } else {
      break;
    }
    if (anchored) break;
  }
  charge_allocation(state, static_cast<uint64_t>(match.source_end - source));
  luaL_addlstring(&buffer, source, static_cast<size_t>(match.source_end - source));
  luaL_pushresult(&buffer);
  lua_pushinteger(state, replacements);
  return 2;
}

constexpr LibraryFunction string_functions[] = {
    {"byte", string_byte},       {"char", string_char},
    {"find", string_find},       {"format", string_format},
    {"gmatch", string_gmatch},   {"gsub", string_gsub},
    {"len", string_len},         {"lower", map_bytes<ascii_lower>},
    {"match", string_match},     {"rep", string_rep},
    {"reverse", string_reverse}, {"split", string_split},
    {"sub", string_sub},         {"upper", map_bytes<ascii_upper>},
};

}  // namespace

void open_string(lua_State* state) {
  push_library(state, string_functions);
  // Methods on strings read through the string metatable's __index.
  lua_pushliteral(state, "");
  lua_createtable(state, 0, 2);
  lua_pushvalue(state, -3);
  lua_setfield(state, -2, "__index");
  lua_setmetatable(state, -2);
  lua_pop(state, 1);
  lua_setfield(state, LUA_GLOBALSINDEX, "string");
}

}  // namespace vexa_script::lib
