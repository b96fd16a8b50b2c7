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

// Parses a whole chunk into nodes owned by `arena`; the first syntax error stops it.
std::expected<Block, CompileError> parse(std::string_view source, Arena& arena);

namespace detail {

// Thrown inside the parser only, caught by `parse`: it keeps the descent free of
// error plumbing; nothing leaves the parser as an exception.
struct ParseFailure {};

struct LoopContext {
  Loop* loop = nullptr;           // null marks a function boundary
  int statement_index = 0;        // current top-level statement of the loop body
  int first_continue_index = -1;  // top-level statement holding the first continue
  int first_continue_line = 0;
};

class Parser {
 public:
  Parser(std::string_view source, Arena& arena);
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
  Stat* parse_statement();
  Stat* parse_if();
  Stat* parse_while();
  Stat* parse_repeat();
  Stat* parse_for();
  Stat* parse_function_statement(int line);
  Stat* parse_local(int line);
  Stat* parse_return();
  Stat* parse_break_or_continue(bool is_continue, int line);
  Stat* parse_expression_statement();
  void parse_type_declaration(bool exported);
  void parse_attributes();
  Block parse_loop_body(Loop& loop);
  void check_repeat_condition(RepeatStat& loop, const LoopContext& context);

  // expressions
  Expr* parse_expression(int limit = 0);
  Expr* parse_simple_expression();
  Expr* parse_primary_expression();
  Expr* parse_prefix_expression();
  Expr* parse_if_expression();
  Expr* parse_table();
  Expr* parse_interpolation();
  Expr* parse_call_arguments(Expr* callee, std::string method);
  Function* parse_function_body(int line, bool is_method);
  std::vector<Expr*> parse_expression_list();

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
  void check_assignable_name(const std::string& name, int line);
  Stat* parse_const(int line);

  template <class Node>
  Node* make(int line) {
    return arena_.make<Node>(line);
  }

  Arena& arena_;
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
