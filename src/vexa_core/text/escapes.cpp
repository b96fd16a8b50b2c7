#include "vexa_core/text/escapes.hpp"

namespace vexa_core::text {
namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The C1 controls are the two-byte sequences C2 80 to C2 9F.
bool is_c1_at(std::string_view text, std::size_t at) {
  return static_cast<unsigned char>(text[at]) == 0xC2 && at + 1 < text.size() &&
         static_cast<unsigned char>(text[at + 1]) >= 0x80 && static_cast<unsigned char>(text[at + 1]) <= 0x9F;
}

// A character's bytes go together, so a cut never splits one: a lead byte
// takes up to this many bytes, the continuation bytes that follow it.
std::size_t lead_length(unsigned char byte) { return byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1; }

// "\u{hex}" for a control byte or a C1 character's second byte, in lower-case
// hex without leading zeros; written by hand, as this runs for every control
// byte of a record.
std::string_view unicode_escape(unsigned char value, char (&code)[16]) {
  static constexpr char digits[] = "0123456789abcdef";
  std::size_t length = 0;
  code[length++] = '\\';
  code[length++] = 'u';
  code[length++] = '{';
  if (value >= 0x10) code[length++] = digits[value >> 4];
  code[length++] = digits[value & 0x0F];
  code[length++] = '}';
  return {code, length};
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
  if (byte < 0x20 || byte == 0x7F) return {unicode_escape(byte, code), 1};
  if (is_c1_at(text, at)) return {unicode_escape(static_cast<unsigned char>(text[at + 1]), code), 2};
  const std::size_t length = lead_length(byte);
  std::size_t taken = 1;
  while (taken < length && at + taken < text.size() && is_continuation(static_cast<unsigned char>(text[at + taken]))) {
    ++taken;
  }
  return {text.substr(at, taken), taken};
}

// Whether a character begins at `at` when `text` is read from `from` on, as
// writing from there reads it: every byte but a continuation byte begins one,
// and a continuation byte does unless the nearest byte before it that is no
// continuation byte, at most three back, is a lead byte that takes it.
bool begins_character(std::string_view text, std::size_t from, std::size_t at) {
  if (at == from || !is_continuation(static_cast<unsigned char>(text[at]))) return true;
  for (std::size_t before = at; before > from && at - before < 3;) {
    --before;
    const auto byte = static_cast<unsigned char>(text[before]);
    if (!is_continuation(byte)) return lead_length(byte) <= at - before;
  }
  return true;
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
  // No byte is written shorter than it is, so an end longer than `longest`
  // bytes as read is too long as written: the measure starts at the first
  // character that begins at most `longest` bytes before the text's end,
  // which keeps its cost bounded by `longest` however long the text is.
  std::size_t measured_from = from;
  if (text.size() - from > longest) {
    measured_from = text.size() - longest;
    while (!begins_character(text, from, measured_from)) --measured_from;
  }
  char code[16];
  // The forms are read forwards, as writing reads them: read backwards, a C1
  // pair or a character among stray continuation bytes would split
  // differently and be measured in the wrong form.
  std::size_t total = 0;
  for (std::size_t at = measured_from; at < text.size();) {
    const Form form = form_at(text, at, escaping, code);
    total += form.text.size();
    at += form.taken;
  }
  std::size_t at = measured_from;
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
