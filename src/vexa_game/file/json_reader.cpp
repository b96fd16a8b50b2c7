/*
 * Implements JsonReader's cursor over the JSON text. It skips blanks, reads strings, escapes,
 * literals, colons and numbers, and tracks the path of keys and indices that failures report.
 * Strings are returned as views into the text while no escape appears, and otherwise are rebuilt
 * in a scratch buffer. Only the first failure is recorded, as the path text of that moment plus a
 * byte position, which failure() turns into a line and column. Numbers are classed as unsigned,
 * signed or floating. Short decimals take an exact fast path, everything else goes through
 * std::from_chars, and out-of-range results split into overflow, a failure, and underflow, a
 * signed zero.
 */
#include "vexa_game/file/json_reader.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

#include "vexa_core/text/utf8_encode.hpp"
#include "vexa_game/file/json_text.hpp"

namespace vexa_game::file {

namespace {

using vexa_core::text::append_utf8;

// Takes an int so that peek()'s result can be passed directly.
bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Every integer up to 2^53 is a double.
constexpr std::uint64_t max_exact_integer = std::uint64_t{1} << 53;
// The powers of ten a double holds exactly.
constexpr std::array<double, 23> exact_powers_of_ten{1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                     1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                     1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Returns -1 for any byte that is not a hexadecimal digit.
int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Length of the valid UTF-8 sequence at `at`, or 0 when it is not one (overlong
// forms, surrogates and code points above U+10FFFF included).
std::size_t utf8_sequence_length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) -> unsigned { return static_cast<unsigned char>(text[i]); };
  const unsigned lead = byte(at);
  std::size_t length = 0;
  std::uint32_t c = 0;
  // Lead bytes 0xc0 and 0xc1 are left out because they could only start overlong two-byte forms.
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    c = lead & 0x1f;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    c = lead & 0x0f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    c = lead & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is invalid.
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned next = byte(at + i);
    if ((next & 0xc0) != 0x80) return 0;
    c = (c << 6) | (next & 0x3f);
  }
  // Rejects overlong forms. For example, E0 80 80 decodes to 0, which is below 0x800 and so is
  // refused.
  if ((length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10ffff))) return 0;
  // UTF-8 encodings of surrogates are refused. For example, ED A0 80 decodes to D800.
  if (c >= 0xd800 && c <= 0xdfff) return 0;
  return length;
}

// Bytes a string scan must stop at: the closing quote, a backslash, control
// characters and the lead bytes of multi-byte UTF-8 sequences.
constexpr std::array<bool, 256> string_stops = [] {
  std::array<bool, 256> stops{};
  for (int c = 0; c < 0x20; ++c) stops[c] = true;
  // Every non-ASCII byte stops the fast scan, so each multi-byte sequence is validated.
  for (int c = 0x80; c < 0x100; ++c) stops[c] = true;
  stops['"'] = true;
  stops['\\'] = true;
  return stops;
}();

}  // namespace

int JsonReader::skip_blank_run() {
  while (offset_ < text_.size()) {
    const char c = text_[offset_];
    // Returns the byte as unsigned, so a byte above 0x7f is never negative. The cursor is left on
    // that byte.
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return static_cast<unsigned char>(c);
    ++offset_;
  }
  return end_of_text;
}

// path_ grows only when the path goes deeper than ever before. Shallower slots are reused along
// with their storage strings.
JsonReader::Segment& JsonReader::push_segment() {
  if (depth_of_path_ == path_.size()) path_.emplace_back();
  return path_[depth_of_path_++];
}

// Only the view is stored, so the key must outlive the segment until it is popped.
void JsonReader::push_key(std::string_view key) {
  Segment& segment = push_segment();
  segment.kind = Segment::Kind::key;
  segment.text = key;
}

// Copies into the segment's own storage, for keys whose bytes may be overwritten or moved before
// the pop.
void JsonReader::push_key_copy(std::string_view key) {
  Segment& segment = push_segment();
  segment.kind = Segment::Kind::key;
  segment.storage.assign(key);
  segment.text = segment.storage;
}

void JsonReader::push_index(std::size_t index) {
  Segment& segment = push_segment();
  segment.kind = Segment::Kind::index;
  segment.index = index;
}

void JsonReader::push_variant(std::string_view name) {
  Segment& segment = push_segment();
  segment.kind = Segment::Kind::variant;
  segment.storage.assign(name);
  segment.text = segment.storage;
}

void JsonReader::push_unknown() {
  Segment& segment = push_segment();
  segment.kind = Segment::Kind::unknown;
  segment.text = "?";
}

// Index segments are written in brackets and the others are joined by dots. For example, key
// "objects", index 3 and key "pos" give "objects[3].pos", and an empty path gives ".".
std::string JsonReader::path_text() const {
  if (depth_of_path_ == 0) return ".";
  std::string out;
  for (std::size_t i = 0; i < depth_of_path_; ++i) {
    const Segment& segment = path_[i];
    if (segment.kind == Segment::Kind::index) {
      out += '[';
      out += std::to_string(segment.index);
      out += ']';
    } else {
      if (i > 0) out += '.';
      out.append(segment.text);
    }
  }
  return out;
}

bool JsonReader::enter_nesting() {
  // Fails before counting the level, so a caller that gets false must not call leave_nesting.
  if (nesting_ >= max_nesting) return fail_at_peek("recursion limit exceeded");
  ++nesting_;
  return true;
}

// The path is turned into text now because segments are popped as reading unwinds past the
// failure.
bool JsonReader::record_failure(std::string message, std::size_t position, bool placed) {
  if (failed_) return false;  // only the first failure counts
  failed_ = true;
  placed_ = placed;
  failure_path_ = path_text();
  failure_message_ = std::move(message);
  failure_position_ = position;
  return false;
}

bool JsonReader::fail_at_read(std::string message) { return record_failure(std::move(message), offset_, true); }

// The position counts the byte at the cursor, capped at the text's end.
bool JsonReader::fail_at_peek(std::string message) {
  return record_failure(std::move(message), std::min(text_.size(), offset_ + 1), true);
}

// Position 0 is used until place_failure moves it to where the enclosing level stops.
bool JsonReader::fail_unplaced(std::string message) { return record_failure(std::move(message), 0, false); }

void JsonReader::place_failure() {
  if (failed_ && !placed_) {
    placed_ = true;
    failure_position_ = offset_;
  }
}

ReadFailure JsonReader::failure() const {
  const std::size_t position = std::min(failure_position_, text_.size());
  const std::string_view before = text_.substr(0, position);
  const std::size_t last_line_feed = before.rfind('\n');
  const std::size_t line_start = last_line_feed == std::string_view::npos ? 0 : last_line_feed + 1;
  const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.begin() + line_start, '\n'));
  const std::size_t column = position - line_start;
  return ReadFailure{failure_path_,
                     failure_message_ + " at line " + std::to_string(line) + " column " + std::to_string(column)};
}

// Expects the cursor on the opening quote and leaves it after the closing one. After an escape,
// `out` points into `scratch` and stays valid only until that scratch is next changed.
bool JsonReader::read_string(std::string_view& out, std::string& scratch) {
  ++offset_;  // the opening quote
  const std::size_t start = offset_;
  std::size_t run_start = start;
  bool copying = false;
  while (true) {
    if (offset_ >= text_.size()) return fail_at_read("EOF while parsing a string");
    const unsigned char c = static_cast<unsigned char>(text_[offset_]);
    if (!string_stops[c]) {
      ++offset_;
      continue;
    }
    if (c == '"') {
      if (copying) {
        // The scratch already holds everything before the last escape. Only the final run is
        // added.
        scratch.append(text_.data() + run_start, offset_ - run_start);
        out = scratch;
      } else {
        out = text_.substr(start, offset_ - start);
      }
      ++offset_;
      return true;
    }
    if (c == '\\') {
      if (!copying) {
        scratch.clear();
        copying = true;
      }
      // The raw run before the backslash is flushed into the scratch, then the decoded escape is
      // appended.
      scratch.append(text_.data() + run_start, offset_ - run_start);
      ++offset_;
      if (!read_escape(scratch)) return false;
      run_start = offset_;
      continue;
    }
    if (c < 0x20) {
      // The cursor moves past the control byte so the reported position follows it.
      ++offset_;
      return fail_at_read("control character (\\u0000-\\u001F) found while parsing a string");
    }
    if (c >= 0x80) {
      // Two-byte letters (Cyrillic among them) in a row, the common case.
      if (c >= 0xc2 && c <= 0xdf && offset_ + 1 < text_.size() &&
          (static_cast<unsigned char>(text_[offset_ + 1]) & 0xc0) == 0x80) {
        offset_ += 2;
        continue;
      }
      const std::size_t length = utf8_sequence_length(text_, offset_);
      if (length == 0) {
        ++offset_;
        return fail_at_read("invalid unicode code point");
      }
      offset_ += length;
    }
  }
}

// Expects the cursor just past the backslash.
bool JsonReader::read_escape(std::string& out) {
  if (offset_ >= text_.size()) return fail_at_read("EOF while parsing a string");
  const char c = text_[offset_++];
  switch (c) {
    case '"':
      out += '"';
      return true;
    case '\\':
      out += '\\';
      return true;
    case '/':
      out += '/';
      return true;
    case 'b':
      out += '\b';
      return true;
    case 'f':
      out += '\f';
      return true;
    case 'n':
      out += '\n';
      return true;
    case 'r':
      out += '\r';
      return true;
    case 't':
      out += '\t';
      return true;
    case 'u':
      return read_unicode_escape(out);
    default:
      return fail_at_read("invalid escape");
  }
}

bool JsonReader::read_hex4(std::uint32_t& out) {
  // With fewer than four bytes left, the cursor jumps to the end so the failure is reported there.
  if (text_.size() - offset_ < 4) {
    offset_ = text_.size();
    return fail_at_read("EOF while parsing a string");
  }
  std::uint32_t value = 0;
  bool valid = true;
  // All four digits are read before judging, so an invalid escape is reported after them.
  for (int i = 0; i < 4; ++i) {
    const int digit = hex_value(static_cast<unsigned char>(text_[offset_ + i]));
    if (digit < 0) valid = false;
    value = (value << 4) | static_cast<std::uint32_t>(digit < 0 ? 0 : digit);
  }
  offset_ += 4;
  if (!valid) return fail_at_read("invalid escape");
  out = value;
  return true;
}

bool JsonReader::read_unicode_escape(std::string& out) {
  std::uint32_t first = 0;
  if (!read_hex4(first)) return false;
  // A trailing surrogate cannot come first.
  if (first >= 0xdc00 && first <= 0xdfff) return fail_at_read("lone leading surrogate in hex escape");
  if (first < 0xd800 || first > 0xdbff) {
    append_utf8(out, first);
    return true;
  }
  // A leading surrogate must be followed by the escape of a trailing one.
  for (const char expected : {'\\', 'u'}) {
    if (offset_ >= text_.size()) return fail_at_read("EOF while parsing a string");
    const char c = text_[offset_++];
    if (c != expected) return fail_at_read("unexpected end of hex escape");
  }
  std::uint32_t second = 0;
  if (!read_hex4(second)) return false;
  if (second < 0xdc00 || second > 0xdfff) return fail_at_read("lone leading surrogate in hex escape");
  append_utf8(out, (((first - 0xd800) << 10) | (second - 0xdc00)) + 0x10000);
  return true;
}

// The caller has already consumed the first letter of the literal.
bool JsonReader::read_literal_rest(std::string_view rest) {
  for (const char expected : rest) {
    if (offset_ >= text_.size()) return fail_at_read("EOF while parsing a value");
    const char c = text_[offset_++];
    if (c != expected) return fail_at_read("expected ident");
  }
  return true;
}

bool JsonReader::read_colon() {
  const int c = skip_blanks();
  if (c == ':') {
    ++offset_;
    return true;
  }
  if (c == end_of_text) return fail_at_peek("EOF while parsing an object");
  return fail_at_peek("expected `:`");
}

// The caller has checked that the cursor is on '-' or a digit.
bool JsonReader::read_number(JsonNumber& out) {
  const std::size_t start = offset_;
  const bool negative = text_[offset_] == '-';
  if (negative) ++offset_;
  if (offset_ >= text_.size()) return fail_at_read("EOF while parsing a value");
  const char first = text_[offset_++];
  std::uint64_t value = 0;
  bool too_long = false;  // more digits than an unsigned 64-bit value holds
  if (first == '0') {
    // A leading zero may not be followed by more digits, so "01" is refused.
    if (is_digit(peek())) return fail_at_peek("invalid number");
  } else if (is_digit(first)) {
    value = static_cast<std::uint64_t>(first - '0');
    while (is_digit(peek())) {
      const auto digit = static_cast<std::uint64_t>(text_[offset_] - '0');
      // Overflow is caught before the multiply. 18446744073709551615 still fits, but a final 6
      // instead of 5 makes the number too long, and it is then read as floating.
      if (!too_long && value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) too_long = true;
      if (!too_long) value = value * 10 + digit;
      ++offset_;
    }
  } else {
    return fail_at_read("invalid number");
  }
  bool is_float = too_long;
  // Digits of a short decimal fraction, for the exact conversion below.
  std::uint64_t mantissa = value;
  // The fast path needs the digits as an integer no larger than 2^53, which a double holds
  // exactly.
  bool mantissa_exact = !too_long && value <= max_exact_integer;
  std::size_t fraction_digits = 0;
  if (peek() == '.') {
    ++offset_;
    if (at_end()) return fail_at_peek("EOF while parsing a value");
    if (!is_digit(peek())) return fail_at_read("invalid number");
    while (is_digit(peek())) {
      if (mantissa_exact) {
        // Fraction digits extend the same integer. For example, "12.5" gives mantissa 125 over
        // 1e1.
        mantissa = mantissa * 10 + static_cast<std::uint64_t>(text_[offset_] - '0');
        mantissa_exact = mantissa <= max_exact_integer;
        ++fraction_digits;
      }
      ++offset_;
    }
    is_float = true;
  }
  if (peek() == 'e' || peek() == 'E') {
    ++offset_;
    if (peek() == '+' || peek() == '-') ++offset_;
    if (at_end()) return fail_at_read("EOF while parsing a value");
    if (!is_digit(text_[offset_++])) return fail_at_read("invalid number");
    while (is_digit(peek())) ++offset_;
    is_float = true;
    // Any exponent sends the number to from_chars.
    mantissa_exact = false;
  }
  // Both the digits and the power of ten are exact doubles, and one division
  // rounds correctly, so this gives what the full conversion would.
  if (is_float && mantissa_exact && fraction_digits < exact_powers_of_ten.size()) {
    const double magnitude = static_cast<double>(mantissa) / exact_powers_of_ten[fraction_digits];
    out.kind = JsonNumber::Kind::floating;
    out.float_value = negative ? -magnitude : magnitude;
    return true;
  }
  if (!is_float) {
    if (!negative) {
      out.kind = JsonNumber::Kind::unsigned_integer;
      out.unsigned_value = value;
      return true;
    }
    // -0 and negatives beyond the signed range are floating-point numbers.
    constexpr std::uint64_t most_negative = std::uint64_t{1} << 63;
    // -0 and magnitudes above 2^63 fall through to from_chars.
    if (value != 0 && value <= most_negative) {
      out.kind = JsonNumber::Kind::signed_integer;
      out.signed_value =
          value == most_negative ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(value);
      return true;
    }
  }
  return convert_float(start, out);
}

bool JsonReader::convert_float(std::size_t start, JsonNumber& out) {
  const std::string_view number = text_.substr(start, offset_ - start);
  double value = 0.0;
  // The slice includes any minus sign, which from_chars accepts for floating-point values.
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
  out.kind = JsonNumber::Kind::floating;
  if (result.ec == std::errc{}) {
    out.float_value = value;
    return true;
  }
  // Out of range: either beyond the largest double (a failure) or below the
  // smallest subnormal, which reads as zero. The decimal exponent of the first
  // significant digit tells them apart.
  const bool negative = number.front() == '-';
  // Finds the decimal exponent of the first nonzero digit. For "00123" it is 2, and for "0.004" it
  // is -3.
  std::size_t at = negative ? 1 : 0;
  std::int64_t exponent_of_first = 0;
  bool found = false;
  std::int64_t integer_digits = 0;
  while (at < number.size() && is_digit(number[at])) {
    if (!found && number[at] != '0') {
      found = true;
      exponent_of_first = -integer_digits;  // corrected below by the digit count
    }
    ++integer_digits;
    ++at;
  }
  if (found) exponent_of_first += integer_digits - 1;
  if (at < number.size() && number[at] == '.') {
    ++at;
    std::int64_t fraction_index = 0;
    while (at < number.size() && is_digit(number[at])) {
      ++fraction_index;
      if (!found && number[at] != '0') {
        found = true;
        exponent_of_first = -fraction_index;
      }
      ++at;
    }
  }
  std::int64_t exponent = 0;
  if (at < number.size() && (number[at] == 'e' || number[at] == 'E')) {
    ++at;
    const bool exponent_negative = number[at] == '-';
    if (number[at] == '+' || number[at] == '-') ++at;
    while (at < number.size() && is_digit(number[at])) {
      // The exponent is clamped so that absurdly long exponents cannot overflow the sum below.
      exponent = std::min<std::int64_t>(exponent * 10 + (number[at] - '0'), 1'000'000'000);
      ++at;
    }
    if (exponent_negative) exponent = -exponent;
  }
  // A positive total exponent means too large. For example, "1e400" totals 400, while "0.001e-400"
  // totals -403 and reads as zero.
  if (found && exponent_of_first + exponent > 0) return fail_at_read("number out of range");
  // Underflow keeps the sign, so "-1e-400" reads as -0.0.
  out.float_value = negative ? -0.0 : 0.0;
  return true;
}

std::string JsonReader::describe_number(const JsonNumber& number) {
  switch (number.kind) {
    case JsonNumber::Kind::unsigned_integer:
      return describe_unsigned(number.unsigned_value);
    case JsonNumber::Kind::signed_integer:
      return describe_signed(number.signed_value);
    case JsonNumber::Kind::floating:
      return describe_float(number.float_value);
  }
  return {};
}

// Consumes a scalar both to describe it and so that the failure is placed after it. Arrays and
// objects are named by their opening byte only. If the value itself is malformed, that failure is
// recorded instead.
bool JsonReader::fail_invalid_type(std::string_view expected) {
  std::string found;
  switch (peek()) {
    case 'n':
      ++offset_;
      if (!read_literal_rest("ull")) return false;
      found = "null";
      break;
    case 't':
      ++offset_;
      if (!read_literal_rest("rue")) return false;
      found = describe_boolean(true);
      break;
    case 'f':
      ++offset_;
      if (!read_literal_rest("alse")) return false;
      found = describe_boolean(false);
      break;
    case '-':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9': {
      JsonNumber number;
      if (!read_number(number)) return false;
      found = describe_number(number);
      break;
    }
    case '"': {
      std::string_view text;
      // Uses the value scratch, leaving the key scratch, which a current key may still point into,
      // untouched.
      if (!read_string(text, value_scratch_)) return false;
      found = describe_string(text);
      break;
    }
    case '[':
      found = "sequence";
      break;
    case '{':
      found = "map";
      break;
    default:
      return fail_at_peek("expected value");
  }
  // Reports the found value and the expected type at the cursor's final position.
  return fail_at_read(invalid_type_message(found, expected));
}

}  // namespace vexa_game::file
