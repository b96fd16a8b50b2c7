/*
 * Translates script text into Lua 5.1 text with the Luau compiler, and reports any compile failure
 * as plain message text.
 */
#include "vexa_script/shim/front_end.hpp"

#include "vexa_script/luau/compile.hpp"

namespace vexa_script::shim {

std::expected<std::string, std::string> translate(std::string_view source, std::string_view chunk_name) {
  auto translated = luau::compile(source, chunk_name);
  // On failure only the error's text is passed on; nothing else from the compiler's error reaches
  // the caller.
  if (!translated) return std::unexpected(std::move(translated.error().text));
  return std::move(*translated);
}

}  // namespace vexa_script::shim
