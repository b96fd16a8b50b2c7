// What every file of script API functions shares: reading an argument that may
// fail, and failing with a fixed text.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include "vexa_core/text/placeholders.hpp"

// Reads `expression` (a std::expected) into `name`, or returns its error from
// the enclosing API function.
#define VEXA_TRY(name, expression)                                          \
  auto name##_read = (expression);                                          \
  if (!name##_read) return std::unexpected(std::move(name##_read.error())); \
  auto& name = *name##_read

namespace vexa_sim::scripting {

inline std::unexpected<std::string> fail(std::string_view message) {
  return std::unexpected(std::string(message));
}

// A message whose one placeholder is the quoted name.
inline std::unexpected<std::string> fail(std::string_view message, std::string_view name) {
  return std::unexpected(vexa_core::text::fill(message, {vexa_core::text::quoted_form(name)}));
}

}  // namespace vexa_sim::scripting
