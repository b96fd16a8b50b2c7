/*
 * Gives the text error messages use for tokens. `spelling` maps a kind to its fixed source text,
 * or to a category word such as `identifier` or `number` where the text varies. `describe` works
 * on a whole token: it quotes a name's own text or a kind's spelling, and leaves end of file,
 * numbers, strings and interpolated strings as bare words. The two share the category words, so a
 * message about an expected kind and one about the token found read alike.
 */
#include "vexa_script/luau/token.hpp"

namespace vexa_script::luau {

namespace {

// Built by appending: GCC 12 at -O2 warns (-Wrestrict, a false positive) on
// "'" + std::string(...) chains.
std::string quoted(std::string_view text) {
  std::string out;
  // Two extra bytes for the quotes, so the three appends need no further allocation.
  out.reserve(text.size() + 2);
  out += '\'';
  out += text;
  out += '\'';
  return out;
}

}  // namespace

std::string_view spelling(TokenKind kind) {
  switch (kind) {
    // End of file reads `<eof>`, unquoted here and in describe.
    case TokenKind::end_of_file:
      return "<eof>";
    case TokenKind::name:
      return "identifier";
    case TokenKind::number:
      return "number";
    case TokenKind::string:
      return "string";
    // All four pieces of an interpolated string share one word, so messages do not tell them
    // apart.
    case TokenKind::interp_begin:
    case TokenKind::interp_mid:
    case TokenKind::interp_end:
    case TokenKind::interp_simple:
      return "interpolated string";
    case TokenKind::kw_and:
      return "and";
    case TokenKind::kw_break:
      return "break";
    case TokenKind::kw_do:
      return "do";
    case TokenKind::kw_else:
      return "else";
    case TokenKind::kw_elseif:
      return "elseif";
    case TokenKind::kw_end:
      return "end";
    case TokenKind::kw_false:
      return "false";
    case TokenKind::kw_for:
      return "for";
    case TokenKind::kw_function:
      return "function";
    case TokenKind::kw_if:
      return "if";
    case TokenKind::kw_in:
      return "in";
    case TokenKind::kw_local:
      return "local";
    case TokenKind::kw_nil:
      return "nil";
    case TokenKind::kw_not:
      return "not";
    case TokenKind::kw_or:
      return "or";
    case TokenKind::kw_repeat:
      return "repeat";
    case TokenKind::kw_return:
      return "return";
    case TokenKind::kw_then:
      return "then";
    case TokenKind::kw_true:
      return "true";
    case TokenKind::kw_until:
      return "until";
    case TokenKind::kw_while:
      return "while";
    case TokenKind::plus:
      return "+";
    case TokenKind::minus:
      return "-";
    case TokenKind::star:
      return "*";
    case TokenKind::slash:
      return "/";
    case TokenKind::double_slash:
      return "//";
    case TokenKind::percent:
      return "%";
    case TokenKind::caret:
      return "^";
    case TokenKind::hash:
      return "#";
    case TokenKind::equal:
      return "==";
    case TokenKind::not_equal:
      return "~=";
    case TokenKind::less_equal:
      return "<=";
    case TokenKind::greater_equal:
      return ">=";
    case TokenKind::less:
      return "<";
    case TokenKind::greater:
      return ">";
    case TokenKind::assign:
      return "=";
    case TokenKind::left_paren:
      return "(";
    case TokenKind::right_paren:
      return ")";
    case TokenKind::left_brace:
      return "{";
    case TokenKind::right_brace:
      return "}";
    case TokenKind::left_bracket:
      return "[";
    case TokenKind::right_bracket:
      return "]";
    case TokenKind::semicolon:
      return ";";
    case TokenKind::colon:
      return ":";
    case TokenKind::double_colon:
      return "::";
    case TokenKind::comma:
      return ",";
    case TokenKind::dot:
      return ".";
    case TokenKind::concat:
      return "..";
    case TokenKind::ellipsis:
      return "...";
    case TokenKind::plus_assign:
      return "+=";
    case TokenKind::minus_assign:
      return "-=";
    case TokenKind::star_assign:
      return "*=";
    case TokenKind::slash_assign:
      return "/=";
    case TokenKind::double_slash_assign:
      return "//=";
    case TokenKind::percent_assign:
      return "%=";
    case TokenKind::caret_assign:
      return "^=";
    case TokenKind::concat_assign:
      return "..=";
    case TokenKind::arrow:
      return "->";
    case TokenKind::question:
      return "?";
    case TokenKind::ampersand:
      return "&";
    case TokenKind::pipe:
      return "|";
    case TokenKind::at:
      return "@";
  }
  // Reached only for a value that no case names.
  return "?";
}

// Unlike `spelling`, the result is a fresh string, as a name's text is copied between quotes: the
// token `foo` gives `'foo'` and `end` gives `'end'`, while a number literal gives just `number`,
// never its digits.
std::string describe(const Token& token) {
  switch (token.kind) {
    case TokenKind::end_of_file:
      return "<eof>";
    case TokenKind::name:
      return quoted(token.text);
    case TokenKind::number:
      return "number";
    case TokenKind::string:
      return "string";
    case TokenKind::interp_begin:
    case TokenKind::interp_mid:
    case TokenKind::interp_end:
    case TokenKind::interp_simple:
      return "interpolated string";
    default:
      // Keywords and operators come out quoted, such as `'->'` for the arrow kind.
      return quoted(spelling(token.kind));
  }
}

}  // namespace vexa_script::luau
