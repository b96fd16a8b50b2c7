#pragma once
// Outside text (a hub's answer, a nick, an address, a script's output) made
// safe to print or log: every control character, C0, DEL and C1 (U+0080 to
// U+009F), is written as \n, \r, \t or \u{hex}, so that a line feed cannot
// start a forged line and an escape sequence never reaches a terminal. Every
// other byte, invalid UTF-8 included, stays as it is.

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

namespace vexa_core::text {

// Plain text keeps its quotes and backslashes; text that will stand between
// double quotes gets a backslash before each of them as well.
enum class Escaping { controls, controls_and_quotes };

// Appends the escaped text to `out`, stopping before the first character whose
// form would take `out` beyond `longest` bytes; returns how many bytes of
// `text` it took (a character is never split).
std::size_t append_escaped(std::string& out, std::string_view text, Escaping escaping = Escaping::controls,
                           std::size_t longest = std::numeric_limits<std::size_t>::max());

// Where the end of `text` begins (at `from` or later) whose escaped form, as
// written from there, takes at most `longest` bytes; never inside a character.
std::size_t start_of_escaped_end(std::string_view text, std::size_t from, std::size_t longest,
                                 Escaping escaping = Escaping::controls);

// The text with its control characters escaped.
std::string escaped(std::string_view text);

// Whether the text holds a control character (escaping would change it).
bool has_control_characters(std::string_view text);

}  // namespace vexa_core::text
