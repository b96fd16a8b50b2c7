#pragma once
// UTF-8 checks for texts whose limits count characters, not bytes.

#include <cstddef>
#include <optional>
#include <string_view>

namespace vexa_core::text {

// The number of characters (code points) of a well-formed UTF-8 text, or
// nothing when it is not well-formed (stray continuation bytes, overlong forms,
// surrogates, values beyond U+10FFFF, a sequence cut short).
std::optional<std::size_t> utf8_length(std::string_view text);

}  // namespace vexa_core::text
