/*
 * Builds each identifier's debug text from its raw number, and streams both identifier types as
 * that same text.
 */
#include "vexa_core/world/ids.hpp"

namespace vexa_core::world {

std::string to_debug_string(NetId id) { return "NetId(" + std::to_string(id.value) + ")"; }
std::string to_debug_string(PlayerId id) { return "PlayerId(" + std::to_string(id.value) + ")"; }
std::ostream& operator<<(std::ostream& out, NetId id) { return out << to_debug_string(id); }
std::ostream& operator<<(std::ostream& out, PlayerId id) { return out << to_debug_string(id); }

}  // namespace vexa_core::world
