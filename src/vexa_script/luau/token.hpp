#pragma once
// Tokens of Luau source. Contextual keywords (type, export, continue, read, write)
// are plain names; the parser decides by context.

#include <string>
#include <string_view>

namespace vexa_script::luau {

enum class TokenKind {
  end_of_file,
  name,
  number,
  string,
  // `text{  ...  }text{  ...  }text`: begin, mid parts and end; a backtick
  // string without braces is an interp_simple.
  interp_begin,
  interp_mid,
  interp_end,
  interp_simple,
  // keywords
  kw_and,
  kw_break,
  kw_do,
  kw_else,
  kw_elseif,
  kw_end,
  kw_false,
  kw_for,
  kw_function,
  kw_if,
  kw_in,
  kw_local,
  kw_nil,
  kw_not,
  kw_or,
  kw_repeat,
  kw_return,
  kw_then,
  kw_true,
  kw_until,
  kw_while,
  // symbols
  plus,
  minus,
  star,
  slash,
  double_slash,
  percent,
  caret,
  hash,
  equal,
  not_equal,
  less_equal,
  greater_equal,
  less,
  greater,
  assign,
  left_paren,
  right_paren,
  left_brace,
  right_brace,
  left_bracket,
  right_bracket,
  semicolon,
  colon,
  double_colon,
  comma,
  dot,
  concat,
  ellipsis,
  plus_assign,
  minus_assign,
  star_assign,
  slash_assign,
  double_slash_assign,
  percent_assign,
  caret_assign,
  concat_assign,
  arrow,
  question,
  ampersand,
  pipe,
  at,
};

struct Token {
  TokenKind kind = TokenKind::end_of_file;
  int line = 1;
  std::string_view text;  // the source slice
  std::string value;      // decoded bytes of strings and interpolation parts
  double number = 0;
};

// How a token is named in error messages: "'end'", "identifier", "<eof>".
std::string describe(const Token& token);
std::string_view spelling(TokenKind kind);

}  // namespace vexa_script::luau
