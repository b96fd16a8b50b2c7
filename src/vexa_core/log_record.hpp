#pragma once
// A log record's message made safe before any sink sees it (log.hpp): the
// user info of every address taken out, control characters escaped
// (text/escapes.hpp) and the whole cut to `longest_record` bytes. Messages
// often carry outside text (a hub's answer, an address, a script's output)
// of any length, so a record's cost is linear in its message, and the cut's
// in the bytes it keeps.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vexa_core::log {

// The most bytes of message one record carries. Far above any record of the
// program's own, small enough that a megabyte-long answer cannot flood the log.
inline constexpr std::size_t longest_record = 4096;

// The start of an address the program was handed, up to its last '@'
// ("ws://u:/p@"): records name that address without what lies between its
// "://" and that '@'.
struct KnownUserInfo {
  std::string prefix;
  std::size_t scheme_length = 0;     // up to and with the "://"
  std::vector<std::size_t> borders;  // borders[i]: longest proper border of prefix[0..i], to find it in one pass
};

// The user info records must hide for an address the program was handed,
// whatever bytes it holds ('/', '?', '#', a blank): none when the address
// holds none, or when the client takes it as written (written_address.hpp),
// where the free-text rule reads its user info exactly.
std::optional<KnownUserInfo> known_user_info(std::string_view address);

// The message as a record writes it, or none when it stays as it is
// (ordinary records are written byte for byte).
std::optional<std::string> safe_record_text(std::string_view message, std::span<const KnownUserInfo> known);

}  // namespace vexa_core::log
