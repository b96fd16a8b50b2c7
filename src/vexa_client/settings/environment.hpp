#pragma once
// The three ways the client reads an environment variable. Each call reads the
// environment afresh: nothing is cached, so a test or a later call sees changes.

#include <optional>
#include <string>

namespace vexa_client::environment {

// The value when the variable is present and its bytes are well-formed UTF-8;
// anything else counts as absent.
std::optional<std::string> text_value(const char* name);

// A text value that is not empty after trimming white space at both ends. The
// value is returned untrimmed: callers use it as it was written.
std::optional<std::string> non_blank_value(const char* name);

// Whether the variable exists at all, the empty value and non-UTF-8 bytes included.
bool is_present(const char* name);

}  // namespace vexa_client::environment
