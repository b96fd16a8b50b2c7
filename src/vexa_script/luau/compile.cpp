#include "vexa_script/luau/compile.hpp"

#include <charconv>

#include "vexa_script/luau/emitter.hpp"
#include "vexa_script/luau/parser.hpp"

namespace vexa_script::luau {

namespace {

// Zero bytes would cut the name short in Lua's C strings.
std::string printable_name(std::string_view chunk_name) {
  std::string name(chunk_name);
  for (char& c : name) {
    if (c == '\0') c = ' ';
  }
  return name;
}

// Lua 5.1 writes "name:line: message"; the line is read back for the error record.
int line_of(std::string_view text, std::string_view name) {
  if (!text.starts_with(name) || text.size() <= name.size() || text[name.size()] != ':') return 0;
  int line = 0;
  const char* begin = text.data() + name.size() + 1;
  std::from_chars(begin, text.data() + text.size(), line);
  return line;
}

}  // namespace

std::expected<std::string, CompileError> compile(std::string_view source, std::string_view chunk_name) {
  Arena arena;
  auto chunk = parse(source, arena);
  if (!chunk) {
    CompileError error = std::move(chunk.error());
    error.text = printable_name(chunk_name) + ":" + std::to_string(error.line) + ": " + error.message;
    return std::unexpected(std::move(error));
  }
  return emit(*chunk, arena);
}

std::expected<void, CompileError> load(lua_State* L, std::string_view source, std::string_view chunk_name) {
  auto emitted = compile(source, chunk_name);
  if (!emitted) return std::unexpected(std::move(emitted.error()));
  // The emitter writes text only; a bytecode signature here would be a fault of ours.
  if (!emitted->empty() && (*emitted)[0] == '\x1b') {
    return std::unexpected(
        CompileError{1, "internal error: emitted text looks like bytecode",
                     printable_name(chunk_name) + ":1: internal error: emitted text looks like bytecode"});
  }
  const std::string name = printable_name(chunk_name);
  const std::string lua_name = "=" + name;
  if (luaL_loadbuffer(L, emitted->data(), emitted->size(), lua_name.c_str()) != 0) {
    // Only limits of Lua 5.1 (locals, upvalues, nesting) get here; the lines are
    // the author's because the emitter keeps them.
    size_t size = 0;
    const char* message = lua_tolstring(L, -1, &size);
    std::string text = message ? std::string(message, size) : std::string("error loading chunk");
    lua_pop(L, 1);
    const int line = line_of(text, name);
    std::string bare = text;
    const std::string prefix = name + ":" + std::to_string(line) + ": ";
    if (bare.starts_with(prefix)) bare = bare.substr(prefix.size());
    return std::unexpected(CompileError{line, std::move(bare), std::move(text)});
  }
  return {};
}

}  // namespace vexa_script::luau
