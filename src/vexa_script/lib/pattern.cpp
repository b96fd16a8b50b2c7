/*
 * Implements Lua-style pattern matching over a byte range held in MatchState. match_at walks the
 * pattern item by item, recursing for captures, optional items and repetitions, and backtracks by
 * returning null. single_match, match_class and match_bracket_class test one byte against one
 * item, and class_end finds where an item ends. Each match_at call spends one level of depth_left
 * and returns it on a normal return. prepare_match must run before matching, and reset_match
 * before each new start position, because captures and depth live in the shared state.
 */
#include "vexa_script/lib/pattern.hpp"

#include <array>
#include <cstdint>
#include <cstring>

namespace vexa_script::lib {
namespace {

constexpr char escape = '%';

// Back-references are written %1 to %9. '%0' gives index -1 and raises an error, as does a capture
// not yet opened or still open.
int check_capture(MatchState& match, int symbol) {
  const int index = symbol - '1';
  if (index < 0 || index >= match.level || match.captures[index].length == capture_unfinished) {
    return luaL_error(match.state, "invalid capture index %%%d", index + 1);
  }
  return index;
}

// The innermost capture still open is the one a ')' closes; with none open, the ')' is unbalanced.
int open_capture_index(MatchState& match) {
  for (int level = match.level - 1; level >= 0; --level) {
    if (match.captures[level].length == capture_unfinished) return level;
  }
  return luaL_error(match.state, "invalid pattern capture");
}

// Returns the pointer just past one pattern item: past the escaped byte after '%', past the
// closing ']' of a set, or past a single byte.
const char* class_end(MatchState& match, const char* pattern) {
  if (*pattern++ == escape) {
    if (pattern == match.pattern_end) luaL_error(match.state, "malformed pattern (ends with '%%')");
    return pattern + 1;
  }
  if (pattern[-1] == '[') {
    if (*pattern == '^') ++pattern;
    // The body runs before the first test for ']', so a ']' right after '[' or '[^' is a member. A
    // '%' skips the byte after it, so '%]' does not close the set.
    do {  // look for a ']'
      if (pattern == match.pattern_end) luaL_error(match.state, "malformed pattern (missing ']')");
      if (*(pattern++) == escape && pattern < match.pattern_end) ++pattern;
    } while (*pattern != ']');
    return pattern + 1;
  }
  return pattern;
}

// The C locale's character classes as one table: the same answers whatever
// locale the program has set, and no library call per character tested.
enum CharacterClass : uint16_t {
  alpha = 1 << 0,
  control = 1 << 1,
  digit = 1 << 2,
  graphic = 1 << 3,
  lower = 1 << 4,
  punctuation = 1 << 5,
  space = 1 << 6,
  upper = 1 << 7,
  alphanumeric = 1 << 8,
  hex_digit = 1 << 9,
};

// Bytes 128 to 255 get no bits, so they fall in no class and match every negated one.
constexpr std::array<uint16_t, 256> character_classes = [] {
  std::array<uint16_t, 256> classes{};
  for (int c = 0; c < 128; ++c) {
    const bool is_lower = c >= 'a' && c <= 'z';
    const bool is_upper = c >= 'A' && c <= 'Z';
    const bool is_digit = c >= '0' && c <= '9';
    const bool is_graphic = c > ' ' && c < 127;
    uint16_t bits = 0;
    if (is_lower || is_upper) bits |= alpha;
    if (c < ' ' || c == 127) bits |= control;
    if (is_digit) bits |= digit;
    if (is_graphic) bits |= graphic;
    if (is_lower) bits |= lower;
    if (is_graphic && !is_lower && !is_upper && !is_digit) bits |= punctuation;
    if (c == ' ' || (c >= '\t' && c <= '\r')) bits |= space;
    if (is_upper) bits |= upper;
    if (is_lower || is_upper || is_digit) bits |= alphanumeric;
    if (is_digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) bits |= hex_digit;
    classes[c] = bits;
  }
  return classes;
}();

// An upper-case class letter negates the lower-case one, so %D matches every non-digit. A letter
// that names no class, or any other byte after '%', matches itself, which is how %. matches a dot.
bool match_class(int character, int class_letter) {
  const bool negated = class_letter >= 'A' && class_letter <= 'Z';
  uint16_t wanted = 0;
  switch (negated ? class_letter + ('a' - 'A') : class_letter) {
    case 'a':
      wanted = alpha;
      break;
    case 'c':
      wanted = control;
      break;
    case 'd':
      wanted = digit;
      break;
    case 'g':
      wanted = graphic;
      break;
    case 'l':
      wanted = lower;
      break;
    case 'p':
      wanted = punctuation;
      break;
    case 's':
      wanted = space;
      break;
    case 'u':
      wanted = upper;
      break;
    case 'w':
      wanted = alphanumeric;
      break;
    case 'x':
      wanted = hex_digit;
      break;
    case 'z':
      return (character == 0) != negated;
    default:
      return class_letter == character;
  }
  return ((character_classes[static_cast<unsigned char>(character)] & wanted) != 0) != negated;
}

// pattern points at '[' and class_last at the closing ']'. A '-' forms a range only when a byte
// follows it before ']', so in [a-] the '-' is a literal member.
bool match_bracket_class(int character, const char* pattern, const char* class_last) {
  bool matches_when_found = true;
  if (*(pattern + 1) == '^') {
    matches_when_found = false;
    ++pattern;
  }
  while (++pattern < class_last) {
    if (*pattern == escape) {
      ++pattern;
      if (match_class(character, static_cast<unsigned char>(*pattern))) return matches_when_found;
    } else if (*(pattern + 1) == '-' && pattern + 2 < class_last) {
      pattern += 2;
      if (static_cast<unsigned char>(*(pattern - 2)) <= character &&
          character <= static_cast<unsigned char>(*pattern)) {
        return matches_when_found;
      }
    } else if (static_cast<unsigned char>(*pattern) == character) {
      return matches_when_found;
    }
  }
  return !matches_when_found;
}

bool single_match(MatchState& match, const char* source, const char* pattern, const char* pattern_class_end) {
  // The end of the source matches no item, not even '.'.
  if (source >= match.source_end) return false;
  const int character = static_cast<unsigned char>(*source);
  switch (*pattern) {
    case '.':
      return true;
    case escape:
      return match_class(character, static_cast<unsigned char>(*(pattern + 1)));
    case '[':
      return match_bracket_class(character, pattern, pattern_class_end - 1);
    default:
      return static_cast<unsigned char>(*pattern) == character;
  }
}

// pattern points at the two delimiter bytes after %b. With %b() on (a(b))c the count goes 1, 2, 1,
// 0, and the match ends just after the last ')'.
const char* match_balance(MatchState& match, const char* source, const char* pattern) {
  if (pattern + 1 >= match.pattern_end) {
    luaL_error(match.state, "malformed pattern (missing arguments to '%%b')");
  }
  if (source >= match.source_end || *source != *pattern) return nullptr;
  const char open = *pattern;
  const char close = *(pattern + 1);
  int open_count = 1;
  while (++source < match.source_end) {
    match.meter.tick(match.state);
    if (*source == close) {
      if (--open_count == 0) return source + 1;
    } else if (*source == open) {
      ++open_count;
    }
  }
  return nullptr;
}

const char* max_expand(MatchState& match, const char* source, const char* pattern, const char* pattern_class_end) {
  ptrdiff_t count = 0;
  // Counts every byte in a row that matches the item before the rest of the pattern is tried.
  while (single_match(match, source + count, pattern, pattern_class_end)) {
    match.meter.tick(match.state);
    ++count;
  }
  // Try the rest of the pattern with the longest repetition first.
  while (count >= 0) {
    const char* end = match_at(match, source + count, pattern_class_end + 1);
    if (end != nullptr) return end;
    --count;
  }
  return nullptr;
}

// Lazy repetition: the rest of the pattern is tried before each extra byte is taken, so the
// shortest run that lets it match wins.
const char* min_expand(MatchState& match, const char* source, const char* pattern, const char* pattern_class_end) {
  for (;;) {
    const char* end = match_at(match, source, pattern_class_end + 1);
    if (end != nullptr) return end;
    if (!single_match(match, source, pattern, pattern_class_end)) return nullptr;
    ++source;
  }
}

// what is capture_position for an empty '()' and capture_unfinished otherwise. The slot is kept
// only when the rest of the pattern matches.
const char* start_capture(MatchState& match, const char* source, const char* pattern, ptrdiff_t what) {
  if (match.level >= max_captures) luaL_error(match.state, "too many captures");
  match.captures[match.level].start = source;
  match.captures[match.level].length = what;
  ++match.level;
  const char* end = match_at(match, source, pattern);
  if (end == nullptr) --match.level;  // undo the capture
  return end;
}

const char* end_capture(MatchState& match, const char* source, const char* pattern) {
  const int index = open_capture_index(match);
  match.captures[index].length = source - match.captures[index].start;
  const char* end = match_at(match, source, pattern);
  // Reopens the capture on failure, so backtracking sees it as unfinished again.
  if (end == nullptr) match.captures[index].length = capture_unfinished;
  return end;
}

const char* match_back_reference(MatchState& match, const char* source, int symbol) {
  const int index = check_capture(match, symbol);
  const size_t length = static_cast<size_t>(match.captures[index].length);
  // Charged before comparing, so a long capture repeated many times still pays per byte.
  charge_work(match.state, length);
  if (static_cast<size_t>(match.source_end - source) >= length &&
      std::memcmp(match.captures[index].start, source, length) == 0) {
    return source + length;
  }
  return nullptr;
}

}  // namespace

void prepare_match(MatchState& match, lua_State* state, const char* source, size_t source_length, const char* pattern,
                   size_t pattern_length) {
  match.state = state;
  match.source_start = source;
  match.source_end = source + source_length;
  match.pattern_end = pattern + pattern_length;
  reset_match(match);
}

void reset_match(MatchState& match) {
  match.level = 0;
  match.depth_left = max_match_depth;
}

const char* match_at(MatchState& match, const char* source, const char* pattern) {
  // The post-decrement lets max_match_depth nested calls through and makes the next one raise;
  // done gives the level back on every normal return.
  if (match.depth_left-- == 0) luaL_error(match.state, "pattern too complex");
  for (;;) {
    // Every pattern item costs work: a long run of literals is matched in this
    // loop without recursing, once per start position.
    match.meter.tick(match.state);
    if (pattern == match.pattern_end) break;
    switch (*pattern) {
      case '(':
        source = *(pattern + 1) == ')' ? start_capture(match, source, pattern + 2, capture_position)
                                       : start_capture(match, source, pattern + 1, capture_unfinished);
        goto done;
      case ')':
        source = end_capture(match, source, pattern + 1);
        goto done;
      case '$':
        // '$' anchors only as the last pattern byte; elsewhere it is matched as a literal.
        if (pattern + 1 != match.pattern_end) goto default_case;
        source = source == match.source_end ? source : nullptr;
        goto done;
      case escape:
        switch (*(pattern + 1)) {
          case 'b':
            source = match_balance(match, source, pattern + 2);
            if (source != nullptr) {
              // Skips '%', 'b' and the two delimiters.
              pattern += 4;
              continue;
            }
            goto done;
          case 'f': {
            pattern += 2;
            if (*pattern != '[') luaL_error(match.state, "missing '[' after '%%f' in pattern");
            const char* class_last = class_end(match, pattern);
            // A frontier matches where the previous byte (or '\0' at the start) is outside the set
            // and the current byte (or '\0' at the end) is inside. For example, %f[%w] matches at
            // each word start without consuming anything.
            const int previous = source == match.source_start ? '\0' : static_cast<unsigned char>(*(source - 1));
            const int current = source < match.source_end ? static_cast<unsigned char>(*source) : '\0';
            if (!match_bracket_class(previous, pattern, class_last - 1) &&
                match_bracket_class(current, pattern, class_last - 1)) {
              pattern = class_last;
              continue;
            }
            source = nullptr;
            goto done;
          }
          case '0':
          case '1':
          case '2':
          case '3':
          case '4':
          case '5':
          case '6':
          case '7':
          case '8':
          case '9':
            source = match_back_reference(match, source, static_cast<unsigned char>(*(pattern + 1)));
            if (source != nullptr) {
              pattern += 2;
              continue;
            }
            goto done;
          default:
            goto default_case;
        }
      default:
      default_case : {
        const char* pattern_class_end = class_end(match, pattern);
        if (!single_match(match, source, pattern, pattern_class_end)) {
          if (*pattern_class_end == '*' || *pattern_class_end == '?' || *pattern_class_end == '-') {
            pattern = pattern_class_end + 1;  // zero repetitions are fine
            continue;
          }
          // A plain item, or one with '+', that does not match fails this attempt.
          source = nullptr;
        } else {
          switch (*pattern_class_end) {
            case '?': {
              // '?' first tries with the byte consumed; if that fails, matching continues as if
              // the item were absent.
              const char* end = match_at(match, source + 1, pattern_class_end + 1);
              if (end != nullptr) {
                source = end;
              } else {
                pattern = pattern_class_end + 1;
                continue;
              }
              break;
            }
            case '+':
              // '+' has already matched one byte, so the greedy expansion starts after it.
              source = max_expand(match, source + 1, pattern, pattern_class_end);
              break;
            case '*':
              source = max_expand(match, source, pattern, pattern_class_end);
              break;
            case '-':
              source = min_expand(match, source, pattern, pattern_class_end);
              break;
            default:
              // A single item without a suffix consumes one byte, and the loop moves on without
              // recursing.
              ++source;
              pattern = pattern_class_end;
              continue;
          }
        }
        goto done;
      }
    }
  }
done:
  ++match.depth_left;
  return source;
}

void push_capture(MatchState& match, int index, const char* start, const char* end) {
  // Index 0 with no captures stands for the whole match from start to end; any other missing index
  // is an error.
  if (index >= match.level) {
    if (index != 0) luaL_error(match.state, "invalid capture index %%%d", index + 1);
    lua_pushlstring(match.state, start, static_cast<size_t>(end - start));
    return;
  }
  const ptrdiff_t length = match.captures[index].length;
  if (length == capture_unfinished) luaL_error(match.state, "unfinished capture");
  if (length == capture_position) {
    // Position captures are pushed as 1-based offsets: '()' before the third byte gives 3.
    lua_pushinteger(match.state, match.captures[index].start - match.source_start + 1);
  } else {
    lua_pushlstring(match.state, match.captures[index].start, static_cast<size_t>(length));
  }
}

int push_captures(MatchState& match, const char* start, const char* end, bool whole_if_none) {
  const int count = (match.level == 0 && whole_if_none) ? 1 : match.level;
  // Makes room on the Lua stack for every value before any is pushed.
  luaL_checkstack(match.state, count, "too many captures");
  for (int i = 0; i < count; ++i) push_capture(match, i, start, end);
  return count;
}

bool has_no_specials(const char* pattern, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    // strchr also finds the terminating '\0', so without the second test a zero byte in the
    // pattern would count as special.
    if (std::strchr("^$*+?.([%-", pattern[i]) != nullptr && pattern[i] != '\0') return false;
  }
  return true;
}

}  // namespace vexa_script::lib
