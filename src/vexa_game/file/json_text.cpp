#include "vexa_game/file/json_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace vexa_game::file {

namespace {

// Characters a game author could not see in a message are written as escapes;
// this covers the control, format and private-use ranges.
bool is_printable(char32_t c) {
  // Code points in any of the ranges below return false and are escaped by describe_string; every
  // other code point, including unassigned ones, counts as printable.
  if (c < 0x20 || (c >= 0x7f && c <= 0x9f)) return false;
  if (c == 0xad || c == 0x61c || c == 0x180e || c == 0xfeff) return false;
  if (c >= 0x200b && c <= 0x200f) return false;
  if (c >= 0x2028 && c <= 0x202e) return false;
  if (c >= 0x2060 && c <= 0x206f) return false;
  if (c >= 0xfff0 && c <= 0xfffb) return false;
  if (c >= 0xe000 && c <= 0xf8ff) return false;
  if (c >= 0xe0000 && c <= 0xe0fff) return false;
  if (c >= 0xf0000) return false;
  return true;
}

// Decodes one UTF-8 sequence; the reader has validated the text already, so a
// broken sequence only yields the single byte.
char32_t decode_utf8(std::string_view text, std::size_t& at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  // The length comes from the lead byte alone: below 0x80 one byte, below 0xe0 two, below 0xf0
  // three, else four; continuation bytes are not checked.
  std::size_t length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
  // A sequence cut off by the end of the text is taken as its lead byte alone, so the loop below
  // never reads past the view and `at` always advances by at least one.
  if (at + length > text.size()) length = 1;
  char32_t c = length == 1 ? lead : length == 2 ? (lead & 0x1f) : length == 3 ? (lead & 0x0f) : (lead & 0x07);
  // Each continuation byte adds its low six bits; for the bytes 0xc3 0xa9 this gives (0x03 << 6) |
  // 0x29 = 0xe9.
  for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (byte(at + i) & 0x3f);
  at += length;
  return c;
}

}  // namespace

std::string describe_unsigned(std::uint64_t value) { return "integer `" + std::to_string(value) + "`"; }

std::string describe_signed(std::int64_t value) { return "integer `" + std::to_string(value) + "`"; }

std::string describe_float(double value) {
  char buffer[64];
  // Ordinary magnitudes are written in plain decimals, as an author writes them
  // (`100000.0`, not `1e+05`); only very large or very small ones take an exponent.
  const double magnitude = std::fabs(value);
  // Zero and magnitudes from 1e-4 up to, but not including, 1e16 use fixed notation. to_chars
  // without a precision still yields the shortest digits that read back, in either format.
  const bool plain = magnitude == 0.0 || (magnitude >= 1e-4 && magnitude < 1e16);
  const auto result = plain ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
                            : std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, result.ptr);
  // A whole number such as 100000 comes back as "100000" and gains ".0" so that it reads as
  // floating point; exponent forms such as "1e+20", and inf or nan, are left as they are.
  if (text.find_first_of(".e") == std::string::npos && text.find("inf") == std::string::npos &&
      text.find("nan") == std::string::npos) {
    text += ".0";
  }
  return "floating point `" + text + "`";
}

std::string describe_boolean(bool value) { return value ? "boolean `true`" : "boolean `false`"; }

std::string describe_string(std::string_view text) {
  std::string out = "string \"";
  out.reserve(text.size() + 10);
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = at;
    const char32_t c = decode_utf8(text, at);
    switch (c) {
      case U'\0':
        out += "\\0";
        break;
      case U'\t':
        out += "\\t";
        break;
      case U'\n':
        out += "\\n";
        break;
      case U'\r':
        out += "\\r";
        break;
      case U'"':
        out += "\\\"";
        break;
      case U'\\':
        out += "\\\\";
        break;
      default:
        if (is_printable(c)) {
          // Printable characters are copied as their original bytes rather than re-encoded, so
          // multi-byte sequences pass through unchanged.
          out.append(text.substr(start, at - start));
        } else {
          char hex[16];
          std::snprintf(hex, sizeof hex, "\\u{%x}", static_cast<unsigned>(c));
          out += hex;
        }
    }
  }
  out += '"';
  return out;
}

std::string name_list(std::span<const std::string_view> names) {
  std::string out;
  const auto quoted = [&](std::string_view name) {
    out += '`';
    out.append(name);
    out += '`';
  };
  // An empty list yields an empty string; unknown_field_message checks for that case itself.
  if (names.size() == 1) {
    quoted(names[0]);
  } else if (names.size() == 2) {
    quoted(names[0]);
    out += " or ";
    quoted(names[1]);
  } else if (!names.empty()) {
    out += "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i > 0) out += ", ";
      quoted(names[i]);
    }
  }
  return out;
}

std::string unknown_field_message(std::string_view key, std::span<const std::string_view> keys) {
  // A record with no known keys gets its own wording, since name_list would leave nothing after
  // "expected".
  if (keys.empty()) return "unknown field `" + std::string(key) + "`, there are no fields";
  return "unknown field `" + std::string(key) + "`, expected " + name_list(keys);
}

std::string unknown_variant_message(std::string_view name, std::span<const std::string_view> names) {
  return "unknown variant `" + std::string(name) + "`, expected " + name_list(names);
}

std::string duplicate_field_message(std::string_view key) { return "duplicate field `" + std::string(key) + "`"; }

std::string missing_field_message(std::string_view key) { return "missing field `" + std::string(key) + "`"; }

std::string invalid_type_message(std::string_view found, std::string_view expected) {
  return "invalid type: " + std::string(found) + ", expected " + std::string(expected);
}

std::string invalid_value_message(std::string_view found, std::string_view expected) {
  return "invalid value: " + std::string(found) + ", expected " + std::string(expected);
}

std::string invalid_length_message(std::size_t length, std::string_view expected) {
  return "invalid length " + std::to_string(length) + ", expected " + std::string(expected);
}

std::string record_length_expectation(std::string_view prefix, std::string_view name, std::size_t keys) {
  // The noun agrees with the count: 1 gives "element", while 0 or 2 give "elements".
  return std::string(prefix) + std::string(name) + " with " + std::to_string(keys) +
         (keys == 1 ? " element" : " elements");
}

std::string elements_in_sequence(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " element in sequence" : " elements in sequence");
}

}  // namespace vexa_game::file
