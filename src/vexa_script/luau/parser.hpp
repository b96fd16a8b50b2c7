#pragma once
// The Luau parser: full syntax including types, which it checks and drops.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "vexa_script/luau/ast.hpp"
#include "vexa_script/luau/compile_error.hpp"
#include "vexa_script/luau/lexer.hpp"

namespace vexa_script::luau {

// Parses a whole chunk; the first syntax error stops it.
std::expected<Block, CompileError> parse(std::string_view source);

namespace detail {

// Thrown inside the parser only, caught by `parse`: it keeps the descent free of
// error plumbing; nothing leaves the parser as an exception.
struct ParseFailure {};

struct LoopContext {
  Stat* loop = nullptr;           // null marks a function boundary
  int statement_index = 0;        // current top-level statement of the loop body
  int first_continue_index = -1;  // top-level statement holding the first continue
  int first_continue_line = 0;
};

class Parser {
 public:
  explicit Parser(std::string_view source);
  Block parse_chunk();
  CompileError error;

 private:
  // tokens
  void advance();
  const Token& peek_next();
  bool check(TokenKind kind) const { return current_.kind == kind; }
  bool check_name(std::string_view name) const { return current_.kind == TokenKind::name && current_.text == name; }
  bool accept(TokenKind kind);
  void expect(TokenKind kind, std::string_view context);
  void expect_match(TokenKind closing, TokenKind opening, int opening_line);
  std::string expect_name(std::string_view context);
  [[noreturn]] void fail(int line, std::string message);
  [[noreturn]] void fail_expected(std::string_view what);

  // statements
  Block parse_block(int loop_index = -1);
  StatPtr parse_statement();
  StatPtr parse_if();
  StatPtr parse_while();
  StatPtr parse_repeat();
  StatPtr parse_for();
  StatPtr parse_function_statement(int line);
  StatPtr parse_local(int line);
  StatPtr parse_return();
  StatPtr parse_break_or_continue(bool is_continue, int line);
  StatPtr parse_expression_statement();
  void parse_type_declaration(bool exported);
  void parse_attributes();
  Block parse_loop_body(Stat& loop);
  void check_repeat_condition(const Stat& loop, const LoopContext& context);

  // expressions
  ExprPtr parse_expression(int limit = 0);
  ExprPtr parse_simple_expression();
  ExprPtr parse_primary_expression();
  ExprPtr parse_prefix_expression();
  ExprPtr parse_if_expression();
  ExprPtr parse_table();
  ExprPtr parse_interpolation();
  ExprPtr parse_call_arguments(ExprPtr callee, std::string method);
  std::unique_ptr<Function> parse_function_body(int line, bool is_method);
  std::vector<ExprPtr> parse_expression_list();

  // types (parsed and dropped)
  void parse_type();
  void parse_simple_type_with_suffix();
  void parse_simple_type();
  void parse_type_or_pack();
  void parse_return_type();
  void parse_table_type();
  void parse_function_type_rest(bool has_generics);
  void parse_generic_declarations(bool allow_defaults);
  void parse_type_arguments();
  void parse_type_list_in_parens(bool& was_single_type);

  // explicit type arguments of a call, f<<T>>(x): checked and dropped
  void parse_call_type_arguments();

  // Local names in scope, so an assignment to a const local is refused.
  struct Binding {
    std::string name;
    bool is_const = false;
  };
  std::vector<Binding> bindings_;
  void declare(std::string name, bool is_const = false) { bindings_.push_back({std::move(name), is_const}); }
  void check_assignable_name(const Expr& target);
  StatPtr parse_const(int line);

  Lexer lexer_;
  Token current_;
  Token next_;
  bool has_next_ = false;
  int previous_line_ = 1;  // line of the last consumed token
  std::vector<LoopContext> loops_;
  std::vector<bool> vararg_functions_;
  int depth_ = 0;  // nesting of statements, expressions and types
  // Depth of the tree being built: nesting plus the operators and suffixes of
  // left-leaning chains (a + b + c, a.b.c()), which the emitter walks recursively.
  int tree_depth_ = 0;
  void deepen_chain(int& added);

  // Deep nesting is refused before it can exhaust the native stack.
  struct DepthGuard {
    Parser& parser;
    explicit DepthGuard(Parser& owner);
    ~DepthGuard() {
      --parser.depth_;
      --parser.tree_depth_;
    }
  };
};

}  // namespace detail
}  // namespace vexa_script::luau
