#pragma once
// The client's own version. The game server protocol it speaks is
// vexa_net::PROTOCOL (vexa_net/client_msg.hpp).

#include <cstdint>
#include <string_view>

namespace vexa_core {

inline constexpr std::string_view client_version = "0.1.0";

}  // namespace vexa_core
