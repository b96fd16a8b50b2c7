#pragma once
// Unicode white space (the White_Space property) and texts trimmed of it. Names
// and labels of game files are judged after trimming, so a name of blanks, no-break
// spaces or ideographic spaces counts as empty.

#include <string_view>

namespace vexa_core::text {

bool is_white_space(char32_t code_point);

// The text without white space at both ends. Malformed UTF-8 at an end stops the
// trimming there: only well-formed white space characters are removed.
std::string_view trim_white_space(std::string_view text);

// True when nothing is left after trimming.
inline bool is_blank(std::string_view text) { return trim_white_space(text).empty(); }

}  // namespace vexa_core::text
