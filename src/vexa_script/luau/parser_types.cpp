// The type syntax of Luau. Types are checked for syntax and dropped: nothing here
// builds nodes.
#include "vexa_script/luau/parser.hpp"

namespace vexa_script::luau::detail {

// A union or intersection chain of simple types; `|` and `&` may alternate freely, so `A | B & C`
// reads as three simple types left to right, and since no node is built no grouping is decided.
void Parser::parse_type() {
  // A leading separator is allowed: `type T = | "a" | "b"`.
  if (!accept(TokenKind::pipe)) accept(TokenKind::ampersand);
  parse_simple_type_with_suffix();
  while (accept(TokenKind::pipe) || accept(TokenKind::ampersand)) parse_simple_type_with_suffix();
}

void Parser::parse_simple_type_with_suffix() {
  parse_simple_type();
  while (accept(TokenKind::question)) {
  }
}

void Parser::parse_simple_type() {
  const DepthGuard guard(*this);
  switch (current_.kind) {
    case TokenKind::kw_nil:
    case TokenKind::kw_true:
    case TokenKind::kw_false:
    case TokenKind::string:
    case TokenKind::interp_simple:
      advance();
      return;
    case TokenKind::name: {
      // The lookahead keeps a plain type named `typeof` working; only `typeof(` starts a type
      // query, whose expression is parsed for syntax and its node thrown away.
      if (current_.text == "typeof" && peek_next().kind == TokenKind::left_paren) {
        advance();
        const int open_line = current_.line;
        advance();
        parse_expression();
        expect_match(TokenKind::right_paren, TokenKind::left_paren, open_line);
        return;
      }
      advance();
      // At most one qualifier is read, as in `mod.Type`.
      if (accept(TokenKind::dot)) expect_name("type name");
      if (check(TokenKind::less)) parse_type_arguments();
      return;
    }
    case TokenKind::left_brace:
      parse_table_type();
      return;
    // A parenthesised list is a function type when `->` follows; otherwise it is only a grouping,
    // which needs exactly one plain type: `(number)` passes, while `(a, b)`, `()` and `(x:
    // number)` fail.
    case TokenKind::left_paren: {
      bool single = false;
      parse_type_list_in_parens(single);
      if (accept(TokenKind::arrow)) {
        parse_return_type();
      } else if (!single) {
        fail_expected("'->' when parsing function type");
      }
      return;
    }
    // `<T>(x: T) -> T`: a generic list opens a function type, and its declarations take no
    // defaults.
    case TokenKind::less:
      parse_function_type_rest(true);
      return;
    default:
      fail_expected("type");
  }
}

void Parser::parse_function_type_rest(bool has_generics) {
  if (has_generics) parse_generic_declarations(false);
  bool single = false;
  if (!check(TokenKind::left_paren)) fail_expected("'(' when parsing function type");
  parse_type_list_in_parens(single);
  expect(TokenKind::arrow, "function type");
  parse_return_type();
}

// Counts the entries and clears `plain` for `...T`, `name: T` and `T...`, so the caller can tell a
// grouping from a parameter list; for `(string)` the result is true, for `(string, number)` false.
void Parser::parse_type_list_in_parens(bool& was_single_type) {
  const int open_line = current_.line;
  expect(TokenKind::left_paren, "type");
  int count = 0;
  bool plain = true;
  if (!check(TokenKind::right_paren)) {
    while (true) {
      ++count;
      if (accept(TokenKind::ellipsis)) {
        plain = false;
        parse_type();
      } else if (check(TokenKind::name) && peek_next().kind == TokenKind::colon) {
        plain = false;
        advance();
        advance();
        parse_type();
      } else {
        parse_type();
        if (accept(TokenKind::ellipsis)) plain = false;  // a generic pack T...
      }
      if (!accept(TokenKind::comma)) break;
    }
  }
  expect_match(TokenKind::right_paren, TokenKind::left_paren, open_line);
  was_single_type = count == 1 && plain;
}

void Parser::parse_return_type() { parse_type_or_pack(); }

// Return positions also admit packs: `...T`, a pack `T...`, or a parenthesised list, which, unlike
// in parse_simple_type, needs no `->` when it holds several types, as in `-> (number, string)`.
void Parser::parse_type_or_pack() {
  if (accept(TokenKind::ellipsis)) {
    parse_type();
    return;
  }
  if (check(TokenKind::left_paren)) {
    bool single = false;
    parse_type_list_in_parens(single);
    if (accept(TokenKind::arrow)) {
      parse_return_type();
      return;
    }
    if (single) {
      // A parenthesised type may go on as a union or an optional.
      while (accept(TokenKind::question)) {
      }
      while (accept(TokenKind::pipe) || accept(TokenKind::ampersand)) parse_simple_type_with_suffix();
    }
    return;
  }
  parse_type();
  accept(TokenKind::ellipsis);  // a generic pack T...
}

void Parser::parse_table_type() {
  const int open_line = current_.line;
  expect(TokenKind::left_brace, "table type");
  while (!check(TokenKind::right_brace)) {
    // `read`/`write` are modifiers only before a name or `[`, so a property called `read`, as in
    // `{read: T}`, still parses as a name.
    if ((check_name("read") || check_name("write")) &&
        (peek_next().kind == TokenKind::name || peek_next().kind == TokenKind::left_bracket)) {
      advance();
    }
    if (accept(TokenKind::left_bracket)) {
      parse_type();
      expect(TokenKind::right_bracket, "table type indexer");
      expect(TokenKind::colon, "table type indexer");
      parse_type();
    } else if (check(TokenKind::name) && peek_next().kind == TokenKind::colon) {
      advance();
      advance();
      parse_type();
    } else {
      parse_type();  // {T}: an array
    }
    // Commas and semicolons separate entries; a trailing one is allowed because the loop checks
    // for `}` before each entry.
    if (!accept(TokenKind::comma) && !accept(TokenKind::semicolon)) break;
  }
  expect_match(TokenKind::right_brace, TokenKind::left_brace, open_line);
}

void Parser::parse_generic_declarations(bool allow_defaults) {
  expect(TokenKind::less, "generic type list");
  while (true) {
    expect_name("generic type name");
    accept(TokenKind::ellipsis);
    // Defaults, as in `<T = number>`, are read only when the caller allows them, and a default may
    // be a pack.
    if (allow_defaults && accept(TokenKind::assign)) parse_type_or_pack();
    if (!accept(TokenKind::comma)) break;
  }
  expect(TokenKind::greater, "generic type list");
}

void Parser::parse_type_arguments() {
  expect(TokenKind::less, "type arguments");
  if (!check(TokenKind::greater)) {
    while (true) {
      parse_type_or_pack();
      if (!accept(TokenKind::comma)) break;
    }
  }
  expect(TokenKind::greater, "type arguments");
}

}  // namespace vexa_script::luau::detail
