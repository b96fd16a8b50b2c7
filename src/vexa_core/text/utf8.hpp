#pragma once
// UTF-8 checks for texts whose limits count characters, not bytes.

#include <cstddef>
#include <optional>
#include <string_view>

namespace vexa_core::text {

// One character decoded from the front of a UTF-8 text.
struct CodePoint {
  char32_t value = 0;
  std::size_t length = 0;  // bytes it takes, 1 to 4
};

// The character at the front of `text`, or nothing when the text is empty or
// does not start with a well-formed sequence.
std::optional<CodePoint> first_code_point(std::string_view text);

// The number of characters (code points) of a well-formed UTF-8 text, or
// nothing when it is not well-formed (stray continuation bytes, overlong forms,
// surrogates, values beyond U+10FFFF, a sequence cut short).
std::optional<std::size_t> utf8_length(std::string_view text);

}  // namespace vexa_core::text
