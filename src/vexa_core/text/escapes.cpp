#include "vexa_core/text/escapes.hpp"

#include <cstdio>

namespace vexa_core::text {
namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The C1 controls are the two-byte sequences C2 80 to C2 9F.
bool is_c1_at(std::string_view text, std::size_t at) {
  return static_cast<unsigned char>(text[at]) == 0xC2 && at + 1 < text.size() &&
         static_cast<unsigned char>(text[at + 1]) >= 0x80 && static_cast<unsigned char>(text[at + 1]) <= 0x9F;
}

}  // namespace

std::size_t append_escaped(std::string& out, std::string_view text, Escaping escaping, std::size_t longest) {
  std::size_t at = 0;
  char code[16];
  while (at < text.size()) {
    const auto byte = static_cast<unsigned char>(text[at]);
    std::string_view form;
    std::size_t taken = 1;
    if (escaping == Escaping::controls_and_quotes && byte == '"') {
      form = "\\\"";
    } else if (escaping == Escaping::controls_and_quotes && byte == '\\') {
      form = "\\\\";
    } else if (byte == '\t') {
      form = "\\t";
    } else if (byte == '\r') {
      form = "\\r";
    } else if (byte == '\n') {
      form = "\\n";
    } else if (byte < 0x20 || byte == 0x7F) {
      form = std::string_view(code, static_cast<std::size_t>(std::snprintf(code, sizeof code, "\\u{%x}", byte)));
    } else if (is_c1_at(text, at)) {
      const auto second = static_cast<unsigned char>(text[at + 1]);
      form = std::string_view(code, static_cast<std::size_t>(std::snprintf(code, sizeof code, "\\u{%x}", second)));
      taken = 2;
    } else {
      // A character's bytes go together, so a cut never splits one.
      const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
      while (taken < length && at + taken < text.size() && is_continuation(static_cast<unsigned char>(text[at + taken]))) {
        ++taken;
      }
      form = text.substr(at, taken);
    }
    if (form.size() > longest || out.size() > longest - form.size()) break;
    out += form;
    at += taken;
  }
  return at;
}

std::string escaped(std::string_view text) {
  if (!has_control_characters(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() + 8);
  append_escaped(out, text);
  return out;
}

bool has_control_characters(std::string_view text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x20 || byte == 0x7F || is_c1_at(text, at)) return true;
  }
  return false;
}

}  // namespace vexa_core::text
