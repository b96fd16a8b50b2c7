#pragma once
// The Luau lexer: pulls one token at a time; tracks the braces of string
// interpolation so that the `}` closing an interpolated expression resumes the
// string.

#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "vexa_script/luau/compile_error.hpp"
#include "vexa_script/luau/token.hpp"

namespace vexa_script::luau {

class Lexer {
 public:
  explicit Lexer(std::string_view source);

  // The next token, or the first lexical error.
  std::expected<Token, CompileError> next();

 private:
  // The characters and escapes of a quoted string, read into `value` up to the
  // first of `stops`, which is answered and left at the cursor. A line end or
  // the end of the source fails with `unfinished`.
  std::expected<char, CompileError> read_quoted(std::string& value, std::string_view stops, int line,
                                                std::string_view unfinished);
  std::expected<Token, CompileError> read_string(char quote, int line);
  std::expected<Token, CompileError> read_long_string(int level, int line);
  std::expected<Token, CompileError> read_number(int line);
  std::expected<Token, CompileError> read_interpolated(int line, bool first_part);
  // Reads one escape after a backslash into `out`; false with an error message on a bad one.
  bool read_escape(std::string& out, std::string& error);
  // Level of a long bracket at the cursor ("[==[" is 2), or -1 when none.
  int long_bracket_level() const;
  bool skip_long_bracket_body(int level, std::string* out);

  char peek(std::size_t ahead = 0) const {
    return position_ + ahead < source_.size() ? source_[position_ + ahead] : '\0';
  }
  bool at_end() const { return position_ >= source_.size(); }
  void advance_newline();
  CompileError error(int line, std::string message) const;

  std::string_view source_;
  std::size_t position_ = 0;
  int line_ = 1;
  // One entry per open brace: true when it opened an interpolated expression.
  std::vector<bool> braces_;
};

}  // namespace vexa_script::luau
