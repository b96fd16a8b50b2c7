#pragma once
// The client's own version and the game server protocol it speaks.

#include <cstdint>
#include <string_view>

namespace vexa_core {

inline constexpr std::string_view client_version = "0.1.0";
inline constexpr std::uint32_t protocol_version = 24;

}  // namespace vexa_core
