#pragma once
// The one road from author text to a loaded chunk: the text is translated by
// the Luau front end and only its output is handed to the VM's loader. Author
// text never reaches luaL_loadbuffer, so the 0x1B byte-code escape is closed.

#include <expected>
#include <string>
#include <string_view>

namespace vexa_script::shim {

// The Lua 5.1 text of a chunk, or "chunk:line: message" for a compile error.
std::expected<std::string, std::string> translate(std::string_view source, std::string_view chunk_name);

}  // namespace vexa_script::shim
