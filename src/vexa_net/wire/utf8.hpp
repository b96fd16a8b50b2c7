#pragma once
// UTF-8 validation of texts on the wire: shortest forms only, no surrogates,
// nothing above U+10FFFF. Runs of ASCII are checked eight bytes at a time.

#include <cstdint>
#include <span>

namespace vexa_net::wire {

bool is_valid_utf8(std::span<const std::uint8_t> bytes);

}  // namespace vexa_net::wire
