/*
 * Each call reads the variable afresh with getenv; a value that is not valid UTF-8 counts as
 * absent.
 */
#include "vexa_client/settings/environment.hpp"

#include <cstdlib>

#include "vexa_core/text/utf8.hpp"
#include "vexa_core/text/white_space.hpp"

namespace vexa_client::environment {

std::optional<std::string> text_value(const char* name) {
  const char* raw = std::getenv(name);
  if (raw == nullptr) return std::nullopt;
  std::string value(raw);
  if (!vexa_core::text::is_valid_utf8(value)) return std::nullopt;
  return value;
}

std::optional<std::string> non_blank_value(const char* name) {
  auto value = text_value(name);
  // The blank check trims only for the test; the value returned is untrimmed.
  if (!value || vexa_core::text::is_blank(*value)) return std::nullopt;
  return value;
}

// Skips the UTF-8 check: any value counts as present.
bool is_present(const char* name) { return std::getenv(name) != nullptr; }

}  // namespace vexa_client::environment
