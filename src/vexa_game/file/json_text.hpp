#pragma once

// Texts the game file reader puts into its messages: how an unexpected value is
// described ("integer `5`", "string \"x\"") and how lists of names are written.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vexa_game::file {

std::string describe_unsigned(std::uint64_t value);
std::string describe_signed(std::int64_t value);
// Shortest text that reads back to the same double; whole numbers keep ".0".
std::string describe_float(double value);
std::string describe_boolean(bool value);
// The text in double quotes with the escapes a game author can read back.
std::string describe_string(std::string_view text);

// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
std::string name_list(std::span<const std::string_view> names);

std::string unknown_field_message(std::string_view key, std::span<const std::string_view> keys);
std::string unknown_variant_message(std::string_view name, std::span<const std::string_view> names);
std::string duplicate_field_message(std::string_view key);
std::string missing_field_message(std::string_view key);
std::string invalid_type_message(std::string_view found, std::string_view expected);
std::string invalid_value_message(std::string_view found, std::string_view expected);
std::string invalid_length_message(std::size_t length, std::string_view expected);
// "struct TeamDef with 2 elements", "struct variant BehaviorDef::JumpPad with 1 element".
std::string record_length_expectation(std::string_view prefix, std::string_view name, std::size_t keys);
// "3 elements in sequence", "1 element in sequence".
std::string elements_in_sequence(std::size_t count);

}  // namespace vexa_game::file
