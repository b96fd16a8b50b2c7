// The utf8 library: encoding code points, decoding, counting and walking UTF-8
// text. Decoding is strict about overlong forms and the Unicode range.

#include <cstdint>

#include "vexa_core/text/utf8_encode.hpp"
#include "vexa_script/lib/arguments.hpp"
#include "vexa_script/lib/library_table.hpp"
#include "vexa_script/lib/work_budget.hpp"

namespace vexa_script::lib {
namespace {

constexpr uint32_t max_unicode = 0x10FFFF;
constexpr const char* char_pattern = "[\0-\x7F\xC2-\xF4][\x80-\xBF]*";
constexpr size_t char_pattern_length = 14;

// Continuation bytes have 10 as their top two bits.
bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes one sequence; answers its end, or null for an invalid one.
const char* decode(const char* text, const char* end, uint32_t* code_point) {
  // lowest[count] is the smallest code point that needs count continuation bytes, and anything
  // under it is an overlong form. For example, C0 80 gives count 1 and result 0, which is below
  // 0x80, so it is rejected.
  static constexpr uint32_t lowest[] = {~0u, 0x80, 0x800, 0x10000};
  const auto first = static_cast<unsigned char>(*text);
  if (first < 0x80) {
    *code_point = first;
    return text + 1;
  }
  int count = 0;
  uint32_t result = 0;
  // Each 1 bit below the lead's top bit adds one continuation byte, and shifting the lead tests
  // the next bit. E2 (1110xxxx) runs twice, so count is 2.
  for (unsigned char lead = first; lead & 0x40; lead = static_cast<unsigned char>(lead << 1)) {
    ++count;
    if (text + count >= end) return nullptr;
    const auto next = static_cast<unsigned char>(text[count]);
    if (!is_continuation(next)) return nullptr;
    result = (result << 6) | (next & 0x3F);
    // Leads from F8 upward would need a fourth continuation byte and are rejected.
    if (count > 3) return nullptr;
  }
  // The lead's own payload bits go above the 6*count continuation bits. For E2 82 AC, the
  // continuations give 0xAC and (0xE2 & 0x0F) << 12 is 0x2000, so the result is U+20AC.
  result |= static_cast<uint32_t>(first & ((1u << (6 - count)) - 1)) << (count * 6);
  const bool surrogate = result >= 0xD800 && result <= 0xDFFF;
  // A count of 0 means the lead itself was a continuation byte.
  if (count == 0 || count > 3 || result > max_unicode || result < lowest[count] || surrogate) return nullptr;
  *code_point = result;
  return text + count + 1;
}

int utf8_char(lua_State* state) {
  const int count = lua_gettop(state);
  luaL_Buffer buffer;
  luaL_buffinit(state, &buffer);
  for (int i = 1; i <= count; ++i) {
    const int code = check_integer(state, i);
    if (code < 0 || static_cast<uint32_t>(code) > max_unicode) argument_error(state, i, "value out of range");
    const auto encoded = vexa_core::text::encode_utf8(static_cast<char32_t>(code));
    luaL_addlstring(&buffer, encoded.bytes.data(), encoded.length);
  }
  luaL_pushresult(&buffer);
  return 1;
}

int utf8_codepoint(lua_State* state) {
  size_t length = 0;
  const char* text = check_string(state, 1, &length);
  const int64_t first = relative_position(optional_integer(state, 2, 1), length);
  // The last position defaults to the first, so codepoint(s) answers only the character at
  // position 1.
  const int64_t last = relative_position(optional_integer(state, 3, static_cast<int>(first)), length);
  if (first < 1) argument_error(state, 2, "out of range");
  if (last > static_cast<int64_t>(length)) argument_error(state, 3, "out of range");
  if (first > last) return 0;
  // At most one value is pushed per byte, so the stack is grown for the whole slice before
  // decoding.
  if (last - first >= INT32_MAX || !lua_checkstack(state, static_cast<int>(last - first + 1))) {
    luaL_error(state, "string slice too long");
  }
  charge_work(state, static_cast<uint64_t>(last - first + 1));
  int pushed = 0;
  const char* end = text + last;
  // A character that starts before `last` may run past it, because decoding is bounded only by the
  // string's real end.
  for (const char* at = text + first - 1; at < end;) {
    uint32_t code = 0;
    at = decode(at, text + length, &code);
    if (at == nullptr) luaL_error(state, "invalid UTF-8 code");
    lua_pushinteger(state, code);
    ++pushed;
  }
  return pushed;
}

int utf8_len(lua_State* state) {
  size_t length = 0;
  const char* text = check_string(state, 1, &length);
  int64_t position = relative_position(optional_integer(state, 2, 1), length);
  int64_t last = relative_position(optional_integer(state, 3, -1), length);
  // A position of length+1 is allowed and counts an empty tail as 0.
  if (position < 1 || position - 1 > static_cast<int64_t>(length)) {
    argument_error(state, 2, "initial position out of string");
  }
  if (last > static_cast<int64_t>(length)) argument_error(state, 3, "final position out of string");
  --position;
  charge_work(state, length);
  lua_Integer count = 0;
  while (position < last) {
    uint32_t code = 0;
    const char* next = decode(text + position, text + length, &code);
    // The answer is nil plus the 1-based byte position where the first invalid sequence starts.
    if (next == nullptr) {
      lua_pushnil(state);
      lua_pushinteger(state, static_cast<lua_Integer>(position + 1));
      return 2;
    }
    position = next - text;
    ++count;
  }
  lua_pushinteger(state, count);
  return 1;
}

int utf8_offset(lua_State* state) {
  size_t length = 0;
  const char* text = check_string(state, 1, &length);
  int64_t n = check_integer(state, 2);
  // A negative n counts characters back from the end by default, so the start is length+1.
  const int64_t default_start = n >= 0 ? 1 : static_cast<int64_t>(length) + 1;
  int64_t position = relative_position(optional_integer(state, 3, static_cast<int>(default_start)), length);
  if (position < 1 || position - 1 > static_cast<int64_t>(length)) {
    argument_error(state, 3, "position out of range");
  }
  --position;
  const auto continuation_at = [&](int64_t at) {
    return at < static_cast<int64_t>(length) && is_continuation(static_cast<unsigned char>(text[at]));
  };
  charge_work(state, length);
  // With n of 0, the position backs up to the start of the character that holds it.
  if (n == 0) {
    while (position > 0 && continuation_at(position)) --position;
  } else {
    if (continuation_at(position)) luaL_error(state, "initial position is a continuation byte");
    if (n < 0) {
      while (n < 0 && position > 0) {
        do {
          --position;
        } while (position > 0 && continuation_at(position));
        ++n;
      }
    } else {
      // The start character counts as the first one, so n-1 moves forward remain. offset(s, 1)
      // answers the start itself.
      --n;
      while (n > 0 && position < static_cast<int64_t>(length)) {
        do {
          ++position;
        } while (continuation_at(position));
        --n;
      }
    }
  }
  // n reaches 0 only if enough characters existed; otherwise the answer is nil.
  if (n == 0) {
    lua_pushinteger(state, static_cast<lua_Integer>(position + 1));
  } else {
    lua_pushnil(state);
  }
  return 1;
}

int codes_step(lua_State* state) {
  size_t length = 0;
  const char* text = check_string(state, 1, &length);
  // The control value is the previous 1-based position. The initial 0 becomes -1, so the walk
  // starts at byte 0.
  int64_t position = static_cast<int64_t>(lua_tointeger(state, 2)) - 1;
  if (position < 0) {
    position = 0;
  } else if (position < static_cast<int64_t>(length)) {
    // This steps past the previous character's lead byte and its continuation bytes.
    ++position;
    while (position < static_cast<int64_t>(length) && is_continuation(static_cast<unsigned char>(text[position]))) {
      ++position;
    }
  }
  if (position >= static_cast<int64_t>(length)) return 0;
  uint32_t code = 0;
  const char* next = decode(text + position, text + length, &code);
  // A continuation byte right after a whole character belongs to none.
  if (next == nullptr || (next < text + length && is_continuation(static_cast<unsigned char>(*next)))) {
    luaL_error(state, "invalid UTF-8 code");
  }
  lua_pushinteger(state, static_cast<lua_Integer>(position + 1));
  lua_pushinteger(state, code);
  return 2;
}

// The generic for gets the step function, the string as state and 0 as the first control value.
int utf8_codes(lua_State* state) {
  check_string(state, 1, nullptr);
  lua_pushcfunction(state, codes_step);
  lua_pushvalue(state, 1);
  lua_pushinteger(state, 0);
  return 3;
}

constexpr LibraryFunction utf8_functions[] = {
    {"char", utf8_char}, {"codepoint", utf8_codepoint}, {"codes", utf8_codes},
    {"len", utf8_len},   {"offset", utf8_offset},
};

}  // namespace

void open_utf8(lua_State* state) {
  push_library(state, utf8_functions);
  // The length is passed explicitly because the literal holds a zero byte, which would end it as a
  // C string.
  lua_pushlstring(state, char_pattern, char_pattern_length);
  lua_setfield(state, -2, "charpattern");
  lua_setfield(state, LUA_GLOBALSINDEX, "utf8");
}

}  // namespace vexa_script::lib
