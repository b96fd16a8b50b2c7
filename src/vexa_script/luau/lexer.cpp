// The Luau lexer. Lines are counted by '\n' only, as Luau does.
#include "vexa_script/luau/lexer.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <utility>

#include "vexa_core/text/utf8_encode.hpp"
#include "vexa_script/runtime/helper_names.hpp"

namespace vexa_script::luau {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Only meaningful after is_hex: `c | 0x20` lowercases a letter, so 'F' and 'f' both give 15.
int hex_value(char c) { return is_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

struct Keyword {
  std::string_view text;
  TokenKind kind;
};

// Keywords are found by a linear scan. An identifier that matches an entry takes that keyword's
// kind.
constexpr Keyword keywords[] = {
    {"and", TokenKind::kw_and},       {"break", TokenKind::kw_break},   {"do", TokenKind::kw_do},
    {"else", TokenKind::kw_else},     {"elseif", TokenKind::kw_elseif}, {"end", TokenKind::kw_end},
    {"false", TokenKind::kw_false},   {"for", TokenKind::kw_for},       {"function", TokenKind::kw_function},
    {"if", TokenKind::kw_if},         {"in", TokenKind::kw_in},         {"local", TokenKind::kw_local},
    {"nil", TokenKind::kw_nil},       {"not", TokenKind::kw_not},       {"or", TokenKind::kw_or},
    {"repeat", TokenKind::kw_repeat}, {"return", TokenKind::kw_return}, {"then", TokenKind::kw_then},
    {"true", TokenKind::kw_true},     {"until", TokenKind::kw_until},   {"while", TokenKind::kw_while},
};

// Symbols, longest first so that "//=" wins over "//" and "/".
struct Symbol {
  std::string_view text;
  TokenKind kind;
};

// The scan stops at the first entry the source starts with, so each longer symbol must sit before
// any shorter symbol that is its prefix, as "..." and "..=" sit before "..".
constexpr Symbol symbols[] = {
    {"...", TokenKind::ellipsis},
    {"..=", TokenKind::concat_assign},
    {"//=", TokenKind::double_slash_assign},
    {"..", TokenKind::concat},
    {"//", TokenKind::double_slash},
    {"==", TokenKind::equal},
    {"~=", TokenKind::not_equal},
    {"<=", TokenKind::less_equal},
    {">=", TokenKind::greater_equal},
    {"::", TokenKind::double_colon},
    {"->", TokenKind::arrow},
    {"+=", TokenKind::plus_assign},
    {"-=", TokenKind::minus_assign},
    {"*=", TokenKind::star_assign},
    {"/=", TokenKind::slash_assign},
    {"%=", TokenKind::percent_assign},
    {"^=", TokenKind::caret_assign},
    {"+", TokenKind::plus},
    {"-", TokenKind::minus},
    {"*", TokenKind::star},
    {"/", TokenKind::slash},
    {"%", TokenKind::percent},
    {"^", TokenKind::caret},
    {"#", TokenKind::hash},
    {"<", TokenKind::less},
    {">", TokenKind::greater},
    {"=", TokenKind::assign},
    {"(", TokenKind::left_paren},
    {")", TokenKind::right_paren},
    {"[", TokenKind::left_bracket},
    {"]", TokenKind::right_bracket},
    {"{", TokenKind::left_brace},
    {"}", TokenKind::right_brace},
    {";", TokenKind::semicolon},
    {":", TokenKind::colon},
    {",", TokenKind::comma},
    {".", TokenKind::dot},
    {"?", TokenKind::question},
    {"&", TokenKind::ampersand},
    {"|", TokenKind::pipe},
    {"@", TokenKind::at},
};

// Parses the digits of a number literal (underscores already removed).
std::optional<double> number_value(std::string_view digits) {
  // A 0x or 0b prefix is read by hand. A bare "0x" has only two characters, so it goes to
  // from_chars, which stops at 'x' and is refused below as trailing text.
  if (digits.size() > 2 && digits[0] == '0' &&
      (digits[1] == 'x' || digits[1] == 'X' || digits[1] == 'b' || digits[1] == 'B')) {
    const bool hex = digits[1] == 'x' || digits[1] == 'X';
    std::uint64_t value = 0;
    for (char c : digits.substr(2)) {
      // Any character that is not a digit of the base fails the whole literal, so "0b102" gives
      // nullopt.
      const int digit = hex ? (is_hex(c) ? hex_value(c) : -1) : (c == '0' || c == '1' ? c - '0' : -1);
      if (digit < 0) return std::nullopt;
      const unsigned shift = hex ? 4 : 1;
      // If any of the top `shift` bits are already set, shifting would drop them. Seventeen hex
      // digits with a nonzero first digit therefore fail.
      if (value >> (64 - shift)) return std::nullopt;  // more than 64 bits
      value = (value << shift) | static_cast<std::uint64_t>(digit);
    }
    // Values above 2^53 may round when turned into a double.
    return static_cast<double>(value);
  }
  double value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error == std::errc::result_out_of_range) {
    // from_chars refuses overflow; Luau reads such literals as infinity or zero.
    const bool tiny = digits.find("e-") != std::string_view::npos || digits.find("E-") != std::string_view::npos;
    return tiny ? 0.0 : HUGE_VAL;
  }
  // Leftover characters, as in "12abc", make the literal malformed.
  if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

}  // namespace

// The skip stops before the '\n', so next() still counts that line.
Lexer::Lexer(std::string_view source) : source_(source) {
  // A first line starting with '#' is a shebang line, skipped as Luau does.
  if (source_.starts_with("#")) {
    while (!at_end() && peek() != '\n') ++position_;
  }
}

CompileError Lexer::error(int line, std::string message) const { return CompileError{line, std::move(message), {}}; }

// Callers call this only with the cursor on a '\n'; it is the only place the line count grows.
void Lexer::advance_newline() {
  ++position_;
  ++line_;
}

// For "[==[" the scan stops at the second '[' with ahead = 3, so the level is 2. "[=x" and a lone
// "[" give -1.
int Lexer::long_bracket_level() const {
  if (peek() != '[') return -1;
  std::size_t ahead = 1;
  while (peek(ahead) == '=') ++ahead;
  return peek(ahead) == '[' ? static_cast<int>(ahead - 1) : -1;
}

// The cursor is on the opening bracket, which spans level + 2 characters. A line end right after
// it, "\r\n" or "\n", is dropped from the body. A ']' closes the body only when the same number of
// '=' and a second ']' follow, so "]=]" inside a level-2 bracket is content. Returns false when
// the source ends first.
bool Lexer::skip_long_bracket_body(int level, std::string* out) {
  position_ += static_cast<std::size_t>(level) + 2;
  if (peek() == '\r' && peek(1) == '\n') ++position_;
  if (peek() == '\n') advance_newline();
  while (!at_end()) {
    const char c = peek();
    if (c == ']') {
      std::size_t ahead = 1;
      while (peek(ahead) == '=') ++ahead;
      if (peek(ahead) == ']' && static_cast<int>(ahead - 1) == level) {
        // Moves past ']', the '=' signs and the closing ']'.
        position_ += ahead + 1;
        return true;
      }
    }
    if (c == '\n') {
      if (out) *out += '\n';
      advance_newline();
      continue;
    }
    if (out) *out += c;
    ++position_;
  }
  return false;
}

bool Lexer::read_escape(std::string& out, std::string& message) {
  // The cursor is on the character after the backslash.
  const char c = peek();
  // Letters that stand for one control character each.
  static constexpr std::pair<char, char> control_escapes[] = {
      {'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'}, {'r', '\r'}, {'t', '\t'}, {'v', '\v'},
  };
  // Each of these letters gives its control byte.
  for (const auto& [letter, byte] : control_escapes) {
    if (c == letter) {
      out += byte;
      ++position_;
      return true;
    }
  }
  switch (c) {
    case '\\':
    case '"':
    case '\'':
    case '`':
    case '{':
      out += c;
      ++position_;
      return true;
    // Backslash plus "\r\n", or plus a lone '\r', gives one '\n'. Only a real '\n' counts a line.
    case '\r':
      ++position_;
      if (peek() == '\n') advance_newline();
      out += '\n';
      return true;
    case '\n':
      advance_newline();
      out += '\n';
      return true;
    // `\z` skips all following whitespace, newlines included (counting them), and adds nothing to
    // the string.
    case 'z':
      ++position_;
      while (!at_end()) {
        const char w = peek();
        if (w == '\n') {
          advance_newline();
        } else if (w == ' ' || w == '\t' || w == '\r' || w == '\v' || w == '\f') {
          ++position_;
        } else {
          break;
        }
      }
      return true;
    case 'x': {
      // Exactly two hex digits are required: "\x41" gives 4 * 16 + 1 = 65.
      if (!is_hex(peek(1)) || !is_hex(peek(2))) {
        message = "Invalid hexadecimal escape sequence: \\x needs two hexadecimal digits";
        return false;
      }
      out += static_cast<char>(hex_value(peek(1)) * 16 + hex_value(peek(2)));
      position_ += 3;
      return true;
    }
    case 'u': {
      if (peek(1) != '{') {
        message = "Invalid Unicode escape sequence: expected '{' after \\u";
        return false;
      }
      position_ += 2;
      std::uint32_t code = 0;
      int digits = 0;
      // The limits are checked after every digit, so the 32-bit code never overflows. Up to eight
      // digits, leading zeros included, are accepted; a ninth fails.
      while (is_hex(peek())) {
        code = code * 16 + static_cast<std::uint32_t>(hex_value(peek()));
        ++position_;
        if (++digits > 8 || code > 0x10FFFF) {
          message = "Invalid Unicode escape sequence: code point is larger than 10FFFF";
          return false;
        }
      }
      if (digits == 0 || peek() != '}') {
        message = "Invalid Unicode escape sequence: expected hexadecimal digits and '}'";
        return false;
      }
      ++position_;
      vexa_core::text::append_utf8(out, code);
      return true;
    }
    default:
      // At most three decimal digits are read, so "\1234" gives the byte 123 followed by the plain
      // character '4'. "\256" fails as larger than 255.
      if (is_digit(c)) {
        int value = 0;
        for (int i = 0; i < 3 && is_digit(peek()); ++i) {
          value = value * 10 + (peek() - '0');
          ++position_;
        }
        if (value > 255) {
          message = "Invalid decimal escape sequence: value is larger than 255";
          return false;
        }
        out += static_cast<char>(value);
        return true;
      }
      // Any other escaped character stands for itself ("\q" is "q"); a
      // backslash at the very end is left to the string's own check.
      if (!at_end()) {
        out += c;
        ++position_;
      }
      return true;
  }
}

// The stop character is not consumed. A raw line end fails with the string's opening line, while
// an escape error carries the current line, which an escaped newline may have moved on.
std::expected<char, CompileError> Lexer::read_quoted(std::string& value, std::string_view stops, int line,
                                                      std::string_view unfinished) {
  while (true) {
    if (at_end() || peek() == '\n' || peek() == '\r') return std::unexpected(error(line, std::string(unfinished)));
    const char c = peek();
    if (stops.find(c) != std::string_view::npos) return c;
    if (c == '\\') {
      ++position_;
      std::string message;
      if (!read_escape(value, message)) return std::unexpected(error(line_, message));
      continue;
    }
    value += c;
    ++position_;
  }
}

std::expected<Token, CompileError> Lexer::read_string(char quote, int line) {
  // `start` is at the opening quote, so `text` keeps both quotes while `value` holds the decoded
  // content.
  const std::size_t start = position_;
  ++position_;
  Token token;
  token.kind = TokenKind::string;
  token.line = line;
  const auto stop =
      read_quoted(token.value, std::string_view(&quote, 1), line, "Malformed string; did you forget to finish it?");
  if (!stop) return std::unexpected(stop.error());
  // Steps past the closing quote that read_quoted left at the cursor.
  ++position_;
  token.text = source_.substr(start, position_ - start);
  return token;
}

std::expected<Token, CompileError> Lexer::read_long_string(int level, int line) {
  const std::size_t start = position_;
  Token token;
  token.kind = TokenKind::string;
  token.line = line;
  if (!skip_long_bracket_body(level, &token.value)) {
    return std::unexpected(error(line, "Malformed long string; did you forget to finish it?"));
  }
  // `text` spans the whole literal, brackets included.
  token.text = source_.substr(start, position_ - start);
  return token;
}

// `a{x}b` lexes as interp_begin "a", then the tokens of x, then interp_end "b", and a string with
// no braces is one interp_simple token. `first_part` chooses the opening kinds over the continuing
// ones.
std::expected<Token, CompileError> Lexer::read_interpolated(int line, bool first_part) {
  // The cursor is after the opening backtick or the closing '}' of an expression.
  const std::size_t start = position_;
  Token token;
  token.line = line;
  const auto stop =
      read_quoted(token.value, "`{", line, "Malformed interpolated string; did you forget to add a '`'?");
  if (!stop) return std::unexpected(stop.error());
  if (*stop == '`') {
    ++position_;
    token.kind = first_part ? TokenKind::interp_simple : TokenKind::interp_end;
  } else {
    // The cursor is still on the first '{', so peek(1) sees a second one.
    if (peek(1) == '{') {
      return std::unexpected(
          error(line_, "Double braces are not permitted within interpolated strings; did you mean '\\{'?"));
    }
    ++position_;
    // True marks this brace as opening an expression, so the matching '}' in next() resumes the
    // string instead of becoming a token.
    braces_.push_back(true);
    token.kind = first_part ? TokenKind::interp_begin : TokenKind::interp_mid;
  }
  token.text = source_.substr(start, position_ - start);
  return token;
}

std::expected<Token, CompileError> Lexer::read_number(int line) {
  const std::size_t start = position_;
  // The scan is greedy and loose: digits, dots and underscores, an exponent sign, then any letters
  // or digits, which takes in "x1F" of "0x1F". Whether the result is valid is left to
  // number_value, so "1.2.3" is a malformed number.
  do {
    ++position_;
  } while (is_digit(peek()) || peek() == '.' || peek() == '_');
  if (peek() == 'e' || peek() == 'E') {
    ++position_;
    if (peek() == '+' || peek() == '-') ++position_;
  }
  while (is_alpha(peek()) || is_digit(peek())) ++position_;

  Token token;
  token.kind = TokenKind::number;
  token.line = line;
  token.text = source_.substr(start, position_ - start);
  std::string digits;
  for (char c : token.text) {
    if (c != '_') digits += c;
  }
  const auto value = number_value(digits);
  if (!value) return std::unexpected(error(line, "Malformed number"));
  token.number = *value;
  return token;
}

std::expected<Token, CompileError> Lexer::next() {
  // Whitespace and comments.
  while (!at_end()) {
    const char c = peek();
    if (c == '\n') {
      advance_newline();
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f') {
      ++position_;
    } else if (c == '-' && peek(1) == '-') {
      // An unfinished long comment is reported at the line where it starts.
      const int line = line_;
      position_ += 2;
      const int level = long_bracket_level();
      if (level >= 0) {
        if (!skip_long_bracket_body(level, nullptr)) {
          return std::unexpected(error(line, "Malformed long comment; did you forget to finish it?"));
        }
      } else {
        while (!at_end() && peek() != '\n') ++position_;
      }
    } else {
      break;
    }
  }

  // The line is taken after whitespace and comments, so it is the token's own line.
  const int line = line_;
  if (at_end()) {
    Token token;
    token.kind = TokenKind::end_of_file;
    token.line = line;
    return token;
  }

  const char c = peek();
  if (is_alpha(c)) {
    const std::size_t start = position_;
    while (is_alpha(peek()) || is_digit(peek())) ++position_;
    Token token;
    token.line = line;
    token.text = source_.substr(start, position_ - start);
    token.kind = TokenKind::name;
    for (const auto& keyword : keywords) {
      // The whole table is scanned, and a matching entry overrides the `name` kind.
      if (keyword.text == token.text) token.kind = keyword.kind;
    }
    if (token.text.starts_with(runtime::reserved_prefix)) {
      // Emitted code keeps its helpers and temporaries under this prefix.
      return std::unexpected(
          error(line, "Names starting with '" + std::string(runtime::reserved_prefix) + "' are reserved"));
    }
    return token;
  }
  // ".5" starts a number, while a '.' not followed by a digit falls through to the symbols.
  if (is_digit(c) || (c == '.' && is_digit(peek(1)))) return read_number(line);
  if (c == '"' || c == '\'') return read_string(c, line);
  if (c == '`') {
    ++position_;
    return read_interpolated(line, true);
  }
  if (c == '[') {
    const int level = long_bracket_level();
    if (level >= 0) return read_long_string(level, line);
    // A '[' followed by '=' that did not form a long bracket, such as "[=x", is an error.
    if (peek(1) == '=') return std::unexpected(error(line, "Invalid long string delimiter"));
  }
  // Every plain '{' pushes false, so the '}' that matches it is an ordinary token.
  if (c == '{') braces_.push_back(false);
  // A '}' with no open brace on record is still lexed as right_brace by the symbol scan.
  if (c == '}' && !braces_.empty()) {
    const bool closes_interpolation = braces_.back();
    braces_.pop_back();
    if (closes_interpolation) {
      ++position_;
      return read_interpolated(line, false);
    }
  }

  for (const auto& symbol : symbols) {
    if (source_.substr(position_).starts_with(symbol.text)) {
      Token token;
      token.kind = symbol.kind;
      token.line = line;
      token.text = source_.substr(position_, symbol.text.size());
      position_ += symbol.text.size();
      return token;
    }
  }
  // Control bytes and bytes outside ASCII are reported by number; other characters are quoted.
  const unsigned char byte = static_cast<unsigned char>(c);
  if (byte < 0x20 || byte >= 0x7F) {
    return std::unexpected(error(line, "Unexpected character with code " + std::to_string(byte)));
  }
  return std::unexpected(error(line, std::string("Unexpected character '") + c + "'"));
}

}  // namespace vexa_script::luau
