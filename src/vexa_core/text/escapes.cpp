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

// The written form of the character at `at`: how many bytes of `text` it
// takes and what it becomes (held in `code` when escaped).
struct Form {
  std::string_view text;
  std::size_t taken = 1;
};

Form form_at(std::string_view text, std::size_t at, Escaping escaping, char (&code)[16]) {
  const auto byte = static_cast<unsigned char>(text[at]);
  if (escaping == Escaping::controls_and_quotes && byte == '"') return {"\\\"", 1};
  if (escaping == Escaping::controls_and_quotes && byte == '\\') return {"\\\\", 1};
  if (byte == '\t') return {"\\t", 1};
  if (byte == '\r') return {"\\r", 1};
  if (byte == '\n') return {"\\n", 1};
  if (byte < 0x20 || byte == 0x7F) {
    return {std::string_view(code, static_cast<std::size_t>(std::snprintf(code, sizeof code, "\\u{%x}", byte))), 1};
  }
  if (is_c1_at(text, at)) {
    const auto second = static_cast<unsigned char>(text[at + 1]);
    return {std::string_view(code, static_cast<std::size_t>(std::snprintf(code, sizeof code, "\\u{%x}", second))), 2};
  }
  // A character's bytes go together, so a cut never splits one.
  const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
  std::size_t taken = 1;
  while (taken < length && at + taken < text.size() && is_continuation(static_cast<unsigned char>(text[at + taken]))) {
    ++taken;
  }
  return {text.substr(at, taken), taken};
}

}  // namespace

std::size_t append_escaped(std::string& out, std::string_view text, Escaping escaping, std::size_t longest) {
  std::size_t at = 0;
  char code[16];
  while (at < text.size()) {
    const Form form = form_at(text, at, escaping, code);
    if (form.text.size() > longest || out.size() > longest - form.text.size()) break;
    out += form.text;
    at += form.taken;
  }
  return at;
}

std::size_t start_of_escaped_end(std::string_view text, std::size_t from, std::size_t longest, Escaping escaping) {
  char code[16];
  // The forms are read from `from` onwards, as writing from there reads them:
  // read backwards, a C1 pair or a character among stray continuation bytes
  // would split differently and be measured in the wrong form.
  std::size_t total = 0;
  for (std::size_t at = from; at < text.size();) {
    const Form form = form_at(text, at, escaping, code);
    total += form.text.size();
    at += form.taken;
  }
  std::size_t at = from;
  while (at < text.size() && total > longest) {
    const Form form = form_at(text, at, escaping, code);
    total -= form.text.size();
    at += form.taken;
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
