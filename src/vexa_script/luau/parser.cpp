// The Luau parser: statements and expressions. Types live in parser_types.cpp.
#include "vexa_script/luau/parser.hpp"

#include <algorithm>
#include <set>
#include <utility>

namespace vexa_script::luau {

namespace detail {

namespace {

// Binding powers. An operator continues a chain only while its left power exceeds the caller's
// limit, and its right operand is parsed with the right power as the new limit.
struct Priority {
  int left;
  int right;
};

// The operand of a unary operator is parsed with limit 8, so only `^` (left power 10) binds
// tighter: `-x^2` is -(x^2), while `-x*y` is (-x)*y.
constexpr int unary_priority = 8;

// A lower right power makes an operator right-associative. In `a .. b .. c` the second `..` (left
// 5) beats limit 4 and joins b's operand. In `a - b - c` the second `-` (left 6) does not beat
// limit 6, so it chains to the left.
std::optional<std::pair<BinaryOp, Priority>> binary_operator(TokenKind kind) {
  switch (kind) {
    case TokenKind::plus:
      return {{BinaryOp::add, {6, 6}}};
    case TokenKind::minus:
      return {{BinaryOp::subtract, {6, 6}}};
    case TokenKind::star:
      return {{BinaryOp::multiply, {7, 7}}};
    case TokenKind::slash:
      return {{BinaryOp::divide, {7, 7}}};
    case TokenKind::double_slash:
      return {{BinaryOp::floor_divide, {7, 7}}};
    case TokenKind::percent:
      return {{BinaryOp::modulo, {7, 7}}};
    case TokenKind::caret:
      return {{BinaryOp::power, {10, 9}}};
    case TokenKind::concat:
      return {{BinaryOp::concat, {5, 4}}};
    case TokenKind::equal:
      return {{BinaryOp::equal, {3, 3}}};
    case TokenKind::not_equal:
      return {{BinaryOp::not_equal, {3, 3}}};
    case TokenKind::less:
      return {{BinaryOp::less, {3, 3}}};
    case TokenKind::less_equal:
      return {{BinaryOp::less_equal, {3, 3}}};
    case TokenKind::greater:
      return {{BinaryOp::greater, {3, 3}}};
    case TokenKind::greater_equal:
      return {{BinaryOp::greater_equal, {3, 3}}};
    case TokenKind::kw_and:
      return {{BinaryOp::logical_and, {2, 2}}};
    case TokenKind::kw_or:
      return {{BinaryOp::logical_or, {1, 1}}};
    default:
      return std::nullopt;
  }
}

std::optional<BinaryOp> compound_operator(TokenKind kind) {
  switch (kind) {
    case TokenKind::plus_assign:
      return BinaryOp::add;
    case TokenKind::minus_assign:
      return BinaryOp::subtract;
    case TokenKind::star_assign:
      return BinaryOp::multiply;
    case TokenKind::slash_assign:
      return BinaryOp::divide;
    case TokenKind::double_slash_assign:
      return BinaryOp::floor_divide;
    case TokenKind::percent_assign:
      return BinaryOp::modulo;
    case TokenKind::caret_assign:
      return BinaryOp::power;
    case TokenKind::concat_assign:
      return BinaryOp::concat;
    default:
      return std::nullopt;
  }
}

// Tokens that end a block without being part of it.
bool block_follow(TokenKind kind) {
  return kind == TokenKind::kw_else || kind == TokenKind::kw_elseif || kind == TokenKind::kw_end ||
         kind == TokenKind::kw_until || kind == TokenKind::end_of_file;
}

// end_line starts equal to line; callers raise it where the node spans more lines.
ExprPtr make(ExprKind kind, int line) {
  auto expr = std::make_unique<Expr>();
  expr->kind = kind;
  expr->line = line;
  expr->end_line = line;
  return expr;
}

// A value that is never false or nil, whatever its operands do at run time.
bool always_truthy(const Expr& expr) {
  switch (expr.kind) {
    case ExprKind::number:
    case ExprKind::string:
    case ExprKind::table:
    case ExprKind::function:
    case ExprKind::interpolate:
      return true;
    case ExprKind::boolean:
      return expr.boolean;
    case ExprKind::paren:
      return always_truthy(*expr.object);
    default:
      return false;
  }
}

// Sets needs_statements from the children; nested function bodies are their own
// statement context and do not count.
void finish(Expr& expr) {
  bool needs = false;
  if (expr.object) needs |= expr.object->needs_statements;
  if (expr.key) needs |= expr.key->needs_statements;
  for (const auto& argument : expr.arguments) needs |= argument->needs_statements;
  for (const auto& item : expr.items) {
    if (item.key) needs |= item.key->needs_statements;
    needs |= item.value->needs_statements;
  }
  if (expr.kind == ExprKind::if_else) {
    // The values of all branches but the last must be sure to be truthy for the
    // `c and v or ...` form to keep the meaning.
    for (std::size_t i = 1; i + 1 < expr.arguments.size(); i += 2) {
      if (!always_truthy(*expr.arguments[i])) needs = true;
    }
  }
  expr.needs_statements = needs;
}

// Gathers every name node in the tree, including objects of fields, indexes and calls; function
// bodies are not visited.
void collect_names(const Expr& expr, std::set<std::string>& names) {
  if (expr.kind == ExprKind::name) names.insert(expr.text);
  if (expr.object) collect_names(*expr.object, names);
  if (expr.key) collect_names(*expr.key, names);
  for (const auto& argument : expr.arguments) collect_names(*argument, names);
  for (const auto& item : expr.items) {
    if (item.key) collect_names(*item.key, names);
    collect_names(*item.value, names);
  }
}

}  // namespace

Parser::Parser(std::string_view source) : lexer_(source) {}

// Lua 5.1 refuses more than 200 nested syntax levels itself; staying under it
// keeps the error ours, with the author's line.
constexpr int max_depth = 190;
// Bounds the native stack used by the later recursive passes over the tree.
constexpr int max_tree_depth = 2000;
// Lua 5.1 links the exits of an if statement's branches in a list it walks
// for every new branch: compiling a chain takes time quadratic in its length
// (measured: 5,000 branches 80 ms, 20,000 branches 640 ms, 50,000 about 4 s).
// Longer chains than this are refused at once.
constexpr std::size_t max_if_branches = 2000;
constexpr const char* too_many_branches =
    "Too many elseif branches in one if (more than 2000); use a table lookup instead";

constexpr const char* too_deep = "Exceeded allowed recursion depth; simplify your expression to make the code compile";

// Fails with too_deep once statement and expression nesting passes 190, or tree nesting passes
// 2000.
Parser::DepthGuard::DepthGuard(Parser& owner) : parser(owner) {
  ++parser.tree_depth_;
  if (++parser.depth_ > max_depth || parser.tree_depth_ > max_tree_depth) parser.fail(parser.current_.line, too_deep);
}

// Counts one tree level for each link of a chain built in a loop, such as `a+b+c` or `a.b.c`.
// Callers subtract `added` when the chain ends.
void Parser::deepen_chain(int& added) {
  ++added;
  if (++tree_depth_ > max_tree_depth) fail(current_.line, too_deep);
}

// The message is kept in `error` and the throw unwinds to parse(), which returns it.
void Parser::fail(int line, std::string message) {
  error = CompileError{line, std::move(message), {}};
  throw ParseFailure{};
}

void Parser::fail_expected(std::string_view what) {
  fail(current_.line, "Expected " + std::string(what) + ", got " + describe(current_));
}

// previous_line_ keeps the line of the token being left, which the end_line fields and the call
// ambiguity check use.
void Parser::advance() {
  previous_line_ = current_.line;
  if (has_next_) {
    current_ = std::move(next_);
    has_next_ = false;
    return;
  }
  auto token = lexer_.next();
  if (!token) {
    error = token.error();
    throw ParseFailure{};
  }
  current_ = std::move(*token);
}

// One token of lookahead, buffered until the next advance(). Lexer errors surface here as from
// advance().
const Token& Parser::peek_next() {
  if (!has_next_) {
    auto token = lexer_.next();
    if (!token) {
      error = token.error();
      throw ParseFailure{};
    }
    next_ = std::move(*token);
    has_next_ = true;
  }
  return next_;
}

bool Parser::accept(TokenKind kind) {
  if (!check(kind)) return false;
  advance();
  return true;
}

void Parser::expect(TokenKind kind, std::string_view context) {
  if (check(kind)) {
    advance();
    return;
  }
  // For example: "Expected 'then' when parsing if statement, got ...".
  std::string message = "Expected '" + std::string(spelling(kind)) + "'";
  if (!context.empty()) message += " when parsing " + std::string(context);
  fail(current_.line, message + ", got " + describe(current_));
}

void Parser::expect_match(TokenKind closing, TokenKind opening, int opening_line) {
  if (check(closing)) {
    advance();
    return;
  }
  std::string message = "Expected '" + std::string(spelling(closing)) + "'";
  // The opening token's line is named only when the parser is no longer on it.
  if (current_.line != opening_line) {
    message += " (to close '" + std::string(spelling(opening)) + "' at line " + std::to_string(opening_line) + ")";
  }
  fail(current_.line, message + ", got " + describe(current_));
}

std::string Parser::expect_name(std::string_view context) {
  if (!check(TokenKind::name)) fail_expected("identifier when parsing " + std::string(context));
  std::string name(current_.text);
  advance();
  return name;
}

// The first advance() primes current_. The chunk itself counts as a vararg function, so `...` is
// allowed at the top level.
Block Parser::parse_chunk() {
  advance();
  vararg_functions_.push_back(true);
  Block block = parse_block();
  if (!check(TokenKind::end_of_file)) fail_expected("<eof>");
  block.end_line = current_.line;
  return block;
}

Block Parser::parse_block(int loop_index) {
  // Bindings declared in this block are dropped at its end, which ends their scope for const
  // checks.
  const std::size_t scope_start = bindings_.size();
  Block block;
  while (!block_follow(current_.kind)) {
    if (accept(TokenKind::semicolon)) continue;
    // When a loop context index is given, the context records which statement of the loop body is
    // being parsed, so a continue found inside it knows its position.
    if (loop_index >= 0) loops_[loop_index].statement_index = static_cast<int>(block.statements.size());
    StatPtr statement = parse_statement();
    // Type declarations give no statement and are skipped.
    if (!statement) continue;
    // return, break and continue must end a block. An optional ';' may follow, and any other token
    // then has to close the block, or the caller's check fails.
    const bool last = statement->kind == StatKind::return_values || statement->kind == StatKind::break_loop ||
                      statement->kind == StatKind::continue_loop;
    block.statements.push_back(std::move(statement));
    if (last) {
      accept(TokenKind::semicolon);
      break;
    }
  }
  block.end_line = current_.line;
  bindings_.resize(scope_start);
  return block;
}

StatPtr Parser::parse_statement() {
  // Each statement counts one nesting level toward the depth limits.
  const DepthGuard guard(*this);
  const int line = current_.line;
  switch (current_.kind) {
    case TokenKind::kw_if:
      return parse_if();
    case TokenKind::kw_while:
      return parse_while();
    case TokenKind::kw_repeat:
      return parse_repeat();
    case TokenKind::kw_for:
      return parse_for();
    case TokenKind::kw_do: {
      advance();
      auto statement = std::make_unique<Stat>();
      statement->kind = StatKind::do_block;
      statement->line = line;
      statement->body = parse_block();
      statement->end_line = current_.line;
      expect_match(TokenKind::kw_end, TokenKind::kw_do, line);
      return statement;
    }
    case TokenKind::kw_function:
      advance();
      return parse_function_statement(line);
    case TokenKind::kw_local:
      advance();
      return parse_local(line);
    case TokenKind::kw_return:
      return parse_return();
    case TokenKind::kw_break:
      advance();
      return parse_break_or_continue(false, line);
    // Attributes are parsed and dropped, and only a function statement or `local function` may
    // follow them.
    case TokenKind::at: {
      parse_attributes();
      if (accept(TokenKind::kw_function)) return parse_function_statement(line);
      if (accept(TokenKind::kw_local)) {
        if (!check(TokenKind::kw_function)) fail_expected("'function' after attributes");
        return parse_local(line);
      }
      fail_expected("'function' after attributes");
    }
    default:
      // `const` is a keyword only where a declaration follows; elsewhere it is a name.
      if (check_name("const")) {
        const TokenKind next = peek_next().kind;
        if (next == TokenKind::name || next == TokenKind::kw_function) {
          advance();
          return parse_const(line);
        }
      }
      return parse_expression_statement();
  }
}

StatPtr Parser::parse_const(int line) {
  if (check(TokenKind::kw_function)) {
    // parse_local declares the function's name as the last binding, which is then marked constant.
    StatPtr statement = parse_local(line);
    bindings_.back().is_const = true;
    return statement;
  }
  auto statement = std::make_unique<Stat>();
  statement->kind = StatKind::local;
  statement->line = line;
  do {
    statement->names.push_back(expect_name("const"));
    if (accept(TokenKind::colon)) parse_type();
  } while (accept(TokenKind::comma));
  expect(TokenKind::assign, "const declaration");
  statement->values = parse_expression_list();
  statement->end_line = previous_line_;
  // Names are declared after the values are parsed, so in `const x = x` the right side sees any
  // outer x.
  for (const auto& name : statement->names) declare(name, true);
  return statement;
}

void Parser::check_assignable_name(const Expr& target) {
  if (target.kind != ExprKind::name) return;
  // The innermost binding with the name decides. A name with no binding (a global) passes, and a
  // shadowing non-const local makes the name assignable again.
  for (auto binding = bindings_.rbegin(); binding != bindings_.rend(); ++binding) {
    if (binding->name != target.text) continue;
    if (binding->is_const) fail(target.line, "Variable '" + target.text + "' is constant and may not be reassigned");
    return;
  }
}

void Parser::parse_attributes() {
  while (accept(TokenKind::at)) {
    if (accept(TokenKind::left_bracket)) {
      // @[name, name(arguments)]: checked for balance, dropped.
      int depth = 1;
      while (depth > 0) {
        if (check(TokenKind::end_of_file)) fail_expected("']' to close the attribute list");
        if (check(TokenKind::left_bracket)) ++depth;
        if (check(TokenKind::right_bracket)) --depth;
        advance();
      }
    } else {
      expect_name("attribute");
    }
  }
}

StatPtr Parser::parse_if() {
  auto statement = std::make_unique<Stat>();
  statement->kind = StatKind::if_chain;
  statement->line = current_.line;
  const int if_line = current_.line;
  advance();
  IfClause first;
  first.line = if_line;
  first.condition = parse_expression();
  expect(TokenKind::kw_then, "if statement");
  first.body = parse_block();
  statement->clauses.push_back(std::move(first));
  while (check(TokenKind::kw_elseif)) {
    IfClause clause;
    clause.line = current_.line;
    advance();
    clause.condition = parse_expression();
    expect(TokenKind::kw_then, "if statement");
    clause.body = parse_block();
    statement->clauses.push_back(std::move(clause));
    // Clauses are counted including the first `if`, so the 2001st clause fails at its own line.
    if (statement->clauses.size() > max_if_branches) fail(statement->clauses.back().line, too_many_branches);
  }
  if (check(TokenKind::kw_else)) {
    IfClause clause;
    clause.line = current_.line;
    advance();
    clause.body = parse_block();
    statement->clauses.push_back(std::move(clause));
  }
  statement->end_line = current_.line;
  expect_match(TokenKind::kw_end, TokenKind::kw_if, if_line);
  return statement;
}

// Pushes the loop's context. The caller must pop it once the body is parsed.
Block Parser::parse_loop_body(Stat& loop) {
  loops_.push_back(LoopContext{&loop});
  const int index = static_cast<int>(loops_.size()) - 1;
  Block body = parse_block(index);
  return body;
}

StatPtr Parser::parse_while() {
  auto statement = std::make_unique<Stat>();
  statement->kind = StatKind::while_loop;
  statement->line = current_.line;
  advance();
  statement->condition = parse_expression();
  statement->do_line = current_.line;
  expect(TokenKind::kw_do, "while loop");
  statement->body = parse_loop_body(*statement);
  loops_.pop_back();
  statement->end_line = current_.line;
  expect_match(TokenKind::kw_end, TokenKind::kw_while, statement->line);
  return statement;
}

StatPtr Parser::parse_repeat() {
  auto statement = std::make_unique<Stat>();
  statement->kind = StatKind::repeat_loop;
  statement->line = current_.line;
  advance();
  statement->body = parse_loop_body(*statement);
  // The context is copied before popping because the condition check needs its continue data.
  const LoopContext context = loops_.back();
  loops_.pop_back();
  statement->do_line = current_.line;
  expect_match(TokenKind::kw_until, TokenKind::kw_repeat, statement->line);
  statement->condition = parse_expression();
  statement->end_line = previous_line_;
  check_repeat_condition(*statement, context);
  return statement;
}

void Parser::check_repeat_condition(const Stat& loop, const LoopContext& context) {
  // Without a continue in the loop there is nothing to check. Otherwise each top-level local of
  // the body used in the condition must be declared at or before the statement holding the first
  // continue. With body `local a; if x then continue end; local b` and condition `a or b`, a at
  // index 0 passes, and b at index 2 > 1 fails.
  if (context.first_continue_index < 0) return;
  std::set<std::string> used;
  collect_names(*loop.condition, used);
  auto& mutable_loop = const_cast<Stat&>(loop);
  const auto& statements = loop.body.statements;
  for (std::size_t i = 0; i < statements.size(); ++i) {
    const Stat& statement = *statements[i];
    if (statement.kind != StatKind::local && statement.kind != StatKind::local_function) continue;
    for (const auto& name : statement.names) {
      if (!used.contains(name)) continue;
      if (static_cast<int>(i) > context.first_continue_index) {
        fail(loop.condition->line,
             "Local " + name + " used in the repeat..until condition is undefined because continue statement on line " +
                 std::to_string(context.first_continue_line) + " jumps over it");
      }
      // Ends as one past the last body local the condition uses.
      mutable_loop.repeat_split = i + 1;
    }
  }
}

StatPtr Parser::parse_for() {
  const std::size_t scope_start = bindings_.size();
  auto statement = std::make_unique<Stat>();
  statement->line = current_.line;
  advance();
  statement->names.push_back(expect_name("for loop"));
  if (accept(TokenKind::colon)) parse_type();
  // An '=' after the first name makes a numeric for, with an optional third (step) expression;
  // otherwise it is a generic for.
  if (accept(TokenKind::assign)) {
    statement->kind = StatKind::numeric_for;
    statement->values.push_back(parse_expression());
    expect(TokenKind::comma, "numeric for loop");
    statement->values.push_back(parse_expression());
    if (accept(TokenKind::comma)) statement->values.push_back(parse_expression());
  } else {
    statement->kind = StatKind::generic_for;
    while (accept(TokenKind::comma)) {
      statement->names.push_back(expect_name("for loop"));
      if (accept(TokenKind::colon)) parse_type();
    }
    expect(TokenKind::kw_in, "for loop");
    statement->values = parse_expression_list();
  }
  statement->do_line = current_.line;
  expect(TokenKind::kw_do, "for loop");
  // Loop variables are declared after the header expressions, so only the body sees them; they are
  // dropped after the body.
  for (const auto& name : statement->names) declare(name);
  statement->body = parse_loop_body(*statement);
  bindings_.resize(scope_start);
  loops_.pop_back();
  statement->end_line = current_.line;
  expect_match(TokenKind::kw_end, TokenKind::kw_for, statement->line);
  return statement;
}

StatPtr Parser::parse_function_statement(int line) {
  auto statement = std::make_unique<Stat>();
  statement->kind = StatKind::function_declaration;
  statement->line = line;
  statement->names.push_back(expect_name("function name"));
  // Only a plain function name is checked against const bindings; `function t.f` and `function
  // t:m` assign fields instead.
  if (!check(TokenKind::dot) && !check(TokenKind::colon)) {
    Expr target;
    target.kind = ExprKind::name;
    target.line = line;
    target.text = statement->names.front();
    check_assignable_name(target);
  }
  while (accept(TokenKind::dot)) statement->names.push_back(expect_name("function name"));
  if (accept(TokenKind::colon)) {
    statement->names.push_back(expect_name("method name"));
    statement->is_method = true;
  }
  statement->function = parse_function_body(line, statement->is_method);
  statement->end_line = statement->function->end_line;
  return statement;
}

StatPtr Parser::parse_local(int line) {
  auto statement = std::make_unique<Stat>();
  statement->line = line;
  if (accept(TokenKind::kw_function)) {
    statement->kind = StatKind::local_function;
    statement->names.push_back(expect_name("local function"));
    // The name is declared before the body is parsed, so the function can refer to itself.
    declare(statement->names.back());
    statement->function = parse_function_body(line, false);
    statement->end_line = statement->function->end_line;
    return statement;
  }
  statement->kind = StatKind::local;
  do {
    statement->names.push_back(expect_name("local"));
    if (accept(TokenKind::colon)) parse_type();
  } while (accept(TokenKind::comma));
  if (accept(TokenKind::assign)) statement->values = parse_expression_list();
  statement->end_line = previous_line_;
  // Plain locals are declared after their values, as in parse_const.
  for (const auto& name : statement->names) declare(name);
  return statement;
}

StatPtr Parser::parse_return() {
  auto statement = std::make_unique<Stat>();
  statement->kind = StatKind::return_values;
  statement->line = current_.line;
  advance();
  // An empty return is one followed by a block end or ';'.
  if (!block_follow(current_.kind) && !check(TokenKind::semicolon)) statement->values = parse_expression_list();
  statement->end_line = previous_line_;
  return statement;
}

StatPtr Parser::parse_break_or_continue(bool is_continue, int line) {
  // Function bodies push a context with no loop, so a break or continue inside a function nested
  // in a loop is refused.
  if (loops_.empty() || loops_.back().loop == nullptr) {
    fail(line, is_continue ? "Continue statement must be inside a loop" : "Break statement must be inside a loop");
  }
  LoopContext& context = loops_.back();
  auto statement = std::make_unique<Stat>();
  statement->kind = is_continue ? StatKind::continue_loop : StatKind::break_loop;
  statement->line = line;
  statement->end_line = line;
  if (is_continue) {
    context.loop->has_continue = true;
    // Only the first continue in the loop body is recorded for check_repeat_condition.
    if (context.first_continue_index < 0) {
      context.first_continue_index = context.statement_index;
      context.first_continue_line = line;
    }
  } else {
    context.loop->has_break = true;
  }
  return statement;
}

void Parser::parse_type_declaration(bool exported) {
  (void)exported;
  // Type declarations are parsed to check their syntax; nothing is kept.
  if (accept(TokenKind::kw_function)) {
    // A type function's body is code run by the type checker: checked, dropped.
    const int line = current_.line;
    expect_name("type function name");
    parse_function_body(line, false);
    return;
  }
  expect_name("type name");
  if (check(TokenKind::less)) parse_generic_declarations(true);
  expect(TokenKind::assign, "type alias");
  parse_type();
}

StatPtr Parser::parse_expression_statement() {
  const int line = current_.line;
  ExprPtr first = parse_primary_expression();

  const auto assignable = [this](const Expr& expr) {
    // Only names, fields and indexes can be assigned; `(a) = 1` and `f() = 1` fail.
    if (expr.kind != ExprKind::name && expr.kind != ExprKind::field && expr.kind != ExprKind::index) {
      fail(expr.line, "Assigned expression must be a variable or a field");
    }
  };

  // A ',' or '=' after the first expression starts a multiple assignment.
  if (check(TokenKind::assign) || check(TokenKind::comma)) {
    auto statement = std::make_unique<Stat>();
    statement->kind = StatKind::assign;
    statement->line = line;
    assignable(*first);
    check_assignable_name(*first);
    statement->targets.push_back(std::move(first));
    while (accept(TokenKind::comma)) {
      ExprPtr target = parse_primary_expression();
      assignable(*target);
      check_assignable_name(*target);
      statement->targets.push_back(std::move(target));
    }
    expect(TokenKind::assign, "assignment");
    statement->values = parse_expression_list();
    statement->end_line = previous_line_;
    return statement;
  }
  // A compound assignment such as `x += 1` has exactly one target.
  if (const auto op = compound_operator(current_.kind)) {
    assignable(*first);
    check_assignable_name(*first);
    advance();
    auto statement = std::make_unique<Stat>();
    statement->kind = StatKind::compound;
    statement->line = line;
    statement->compound = *op;
    statement->targets.push_back(std::move(first));
    statement->expression = parse_expression();
    statement->end_line = previous_line_;
    return statement;
  }
  if (first->kind == ExprKind::call || first->kind == ExprKind::method_call) {
    auto statement = std::make_unique<Stat>();
    statement->kind = StatKind::expression;
    statement->line = line;
    statement->end_line = first->end_line;
    statement->expression = std::move(first);
    return statement;
  }
  // `continue`, `type` and `export` are plain names unless the rest of the statement makes them
  // keywords. `type = 5` is an ordinary assignment because the '=' check comes first.
  if (first->kind == ExprKind::name) {
    if (first->text == "continue") return parse_break_or_continue(true, line);
    if (first->text == "type" && (check(TokenKind::name) || check(TokenKind::kw_function))) {
      parse_type_declaration(false);
      return nullptr;
    }
    if (first->text == "export" && check_name("type")) {
      advance();
      parse_type_declaration(true);
      return nullptr;
    }
  }
  fail(current_.line, "Incomplete statement: expected assignment or a function call");
}

std::vector<ExprPtr> Parser::parse_expression_list() {
  std::vector<ExprPtr> list;
  list.push_back(parse_expression());
  while (accept(TokenKind::comma)) list.push_back(parse_expression());
  return list;
}

ExprPtr Parser::parse_expression(int limit) {
  const DepthGuard guard(*this);
  ExprPtr left;
  const int line = current_.line;
  // A unary operator binds its operand with unary_priority.
  if (check(TokenKind::kw_not) || check(TokenKind::minus) || check(TokenKind::hash)) {
    const UnaryOp op = check(TokenKind::kw_not)  ? UnaryOp::logical_not
                       : check(TokenKind::minus) ? UnaryOp::negate
                                                 : UnaryOp::length;
    advance();
    left = make(ExprKind::unary, line);
    left->unary = op;
    left->object = parse_expression(unary_priority);
    finish(*left);
  } else {
    left = parse_simple_expression();
  }
  int chained = 0;
  while (true) {
    const auto op = binary_operator(current_.kind);
    // Stops at a token that is not a binary operator, or at one that binds no tighter than
    // `limit`.
    if (!op || op->second.left <= limit) break;
    deepen_chain(chained);
    const int op_line = current_.line;
    advance();
    // The node takes the left operand's starting line, and its end_line is the operator's line.
    // object holds the left operand and key the right.
    ExprPtr binary = make(ExprKind::binary, left->line);
    binary->binary = op->first;
    binary->end_line = op_line;
    binary->object = std::move(left);
    binary->key = parse_expression(op->second.right);
    finish(*binary);
    left = std::move(binary);
  }
  // Removes the chain levels counted by deepen_chain once the chain is built.
  tree_depth_ -= chained;
  return left;
}

ExprPtr Parser::parse_simple_expression() {
  const int line = current_.line;
  ExprPtr expr;
  switch (current_.kind) {
    case TokenKind::number:
      expr = make(ExprKind::number, line);
      expr->number = current_.number;
      advance();
      break;
    case TokenKind::string:
    // A backtick string with no braces is kept as a plain string.
    case TokenKind::interp_simple:
      expr = make(ExprKind::string, line);
      expr->text = std::move(current_.value);
      advance();
      break;
    case TokenKind::interp_begin:
      expr = parse_interpolation();
      break;
    case TokenKind::kw_nil:
      expr = make(ExprKind::nil, line);
      advance();
      break;
    case TokenKind::kw_true:
    case TokenKind::kw_false:
      expr = make(ExprKind::boolean, line);
      expr->boolean = check(TokenKind::kw_true);
      advance();
      break;
    case TokenKind::ellipsis:
      // Tests the innermost function's vararg flag.
      if (!vararg_functions_.back()) fail(line, "Cannot use '...' outside of a vararg function");
      expr = make(ExprKind::vararg, line);
      advance();
      break;
    case TokenKind::left_brace:
      expr = parse_table();
      break;
    case TokenKind::at:
      parse_attributes();
      if (!check(TokenKind::kw_function)) fail_expected("'function' after attributes");
      [[fallthrough]];
    case TokenKind::kw_function: {
      advance();
      expr = make(ExprKind::function, line);
      expr->function = parse_function_body(line, false);
      expr->end_line = expr->function->end_line;
      break;
    }
    case TokenKind::kw_if:
      expr = parse_if_expression();
      break;
    default:
      expr = parse_primary_expression();
      break;
  }
  while (accept(TokenKind::double_colon)) {
    parse_type();
    // A cast gives one value, as a parenthesised expression does.
    if (expr->kind == ExprKind::call || expr->kind == ExprKind::method_call || expr->kind == ExprKind::vararg) {
      ExprPtr paren = make(ExprKind::paren, expr->line);
      paren->end_line = expr->end_line;
      paren->object = std::move(expr);
      finish(*paren);
      expr = std::move(paren);
    }
  }
  return expr;
}

// Parts always number one more than the expressions: `a{x}b{y}c` gives parts a, b and c around x
// and y.
ExprPtr Parser::parse_interpolation() {
  ExprPtr expr = make(ExprKind::interpolate, current_.line);
  expr->parts.push_back(std::move(current_.value));
  advance();
  while (true) {
    // `{}` with nothing inside is refused.
    if (check(TokenKind::interp_mid) || check(TokenKind::interp_end)) {
      fail(current_.line, "Malformed interpolated string; expected an expression inside '{}'");
    }
    expr->arguments.push_back(parse_expression());
    if (check(TokenKind::interp_mid)) {
      expr->parts.push_back(std::move(current_.value));
      advance();
      continue;
    }
    if (check(TokenKind::interp_end)) {
      expr->parts.push_back(std::move(current_.value));
      expr->end_line = current_.line;
      advance();
      break;
    }
    fail(current_.line, "Malformed interpolated string; did you forget to add a '}'? got " + describe(current_));
  }
  finish(*expr);
  return expr;
}

ExprPtr Parser::parse_if_expression() {
  ExprPtr expr = make(ExprKind::if_else, current_.line);
  advance();
  expr->arguments.push_back(parse_expression());
  expect(TokenKind::kw_then, "if-then-else expression");
  expr->arguments.push_back(parse_expression());
  while (accept(TokenKind::kw_elseif)) {
    // size / 2 counts the condition/value pairs so far, so an elseif after 2000 pairs fails.
    if (expr->arguments.size() / 2 >= max_if_branches) fail(previous_line_, too_many_branches);
    expr->arguments.push_back(parse_expression());
    expect(TokenKind::kw_then, "if-then-else expression");
    expr->arguments.push_back(parse_expression());
  }
  expect(TokenKind::kw_else, "if-then-else expression");
  expr->arguments.push_back(parse_expression());
  expr->end_line = previous_line_;
  finish(*expr);
  return expr;
}

ExprPtr Parser::parse_table() {
  const int line = current_.line;
  ExprPtr expr = make(ExprKind::table, line);
  advance();
  while (!check(TokenKind::right_brace)) {
    TableItem item;
    if (check(TokenKind::left_bracket)) {
      advance();
      item.kind = TableItem::Kind::keyed;
      item.key = parse_expression();
      expect(TokenKind::right_bracket, "table constructor");
      expect(TokenKind::assign, "table field");
      item.value = parse_expression();
    } else if (check(TokenKind::name) && peek_next().kind == TokenKind::assign) {
      item.kind = TableItem::Kind::named;
      item.name = std::string(current_.text);
      advance();
      advance();
      item.value = parse_expression();
    } else {
      item.value = parse_expression();
    }
    expr->items.push_back(std::move(item));
    // Items are separated by ',' or ';', and a trailing separator is allowed.
    if (!accept(TokenKind::comma) && !accept(TokenKind::semicolon)) break;
  }
  expr->end_line = current_.line;
  expect_match(TokenKind::right_brace, TokenKind::left_brace, line);
  finish(*expr);
  return expr;
}

ExprPtr Parser::parse_prefix_expression() {
  const int line = current_.line;
  // Only a name or a parenthesised expression can start a prefix expression.
  if (check(TokenKind::name)) {
    ExprPtr expr = make(ExprKind::name, line);
    expr->text = std::string(current_.text);
    advance();
    return expr;
  }
  if (check(TokenKind::left_paren)) {
    advance();
    ExprPtr expr = make(ExprKind::paren, line);
    expr->object = parse_expression();
    expr->end_line = current_.line;
    expect_match(TokenKind::right_paren, TokenKind::left_paren, line);
    finish(*expr);
    return expr;
  }
  fail_expected("identifier when parsing expression");
}

ExprPtr Parser::parse_primary_expression() {
  ExprPtr expr = parse_prefix_expression();
  int chained = 0;
  while (true) {
    // Every pass counts a level, including the last one that ends the chain; all of them are
    // removed on return.
    deepen_chain(chained);
    const int line = current_.line;
    if (accept(TokenKind::dot)) {
      ExprPtr field = make(ExprKind::field, expr->line);
      field->text = expect_name("field name");
      field->end_line = previous_line_;
      field->object = std::move(expr);
      finish(*field);
      expr = std::move(field);
    } else if (check(TokenKind::left_bracket)) {
      advance();
      ExprPtr index = make(ExprKind::index, expr->line);
      index->object = std::move(expr);
      index->key = parse_expression();
      index->end_line = current_.line;
      expect_match(TokenKind::right_bracket, TokenKind::left_bracket, line);
      finish(*index);
      expr = std::move(index);
    } else if (check(TokenKind::less) && peek_next().kind == TokenKind::less) {
      parse_call_type_arguments();
    } else if (accept(TokenKind::colon)) {
      std::string method = expect_name("method name");
      if (check(TokenKind::less) && peek_next().kind == TokenKind::less) parse_call_type_arguments();
      if (!check(TokenKind::left_paren) && !check(TokenKind::string) && !check(TokenKind::left_brace)) {
        fail_expected("'(', '{' or string when parsing method call");
      }
      expr = parse_call_arguments(std::move(expr), std::move(method));
    } else if (check(TokenKind::left_paren) || check(TokenKind::string) || check(TokenKind::left_brace)) {
      // A '(' on a new line after a complete expression is refused. A string or table on a new
      // line still continues the call.
      if (check(TokenKind::left_paren) && current_.line != previous_line_) {
        fail(current_.line,
             "Ambiguous syntax: this looks like an argument list for a function call, but could also be a start of "
             "new statement; use ';' to separate statements");
      }
      expr = parse_call_arguments(std::move(expr), {});
    } else {
      tree_depth_ -= chained;
      return expr;
    }
  }
}

void Parser::parse_call_type_arguments() {
  advance();
  parse_type_arguments();
  expect(TokenKind::greater, "type arguments");
  if (!check(TokenKind::left_paren) && !check(TokenKind::string) && !check(TokenKind::left_brace)) {
    fail_expected("'(', '{' or string after type arguments");
  }
}

ExprPtr Parser::parse_call_arguments(ExprPtr callee, std::string method) {
  // A string or table argument gives a one-argument call. Only a parenthesised argument list
  // leaves the nil marker in `key`.
  ExprPtr call = make(method.empty() ? ExprKind::call : ExprKind::method_call, callee->line);
  call->text = std::move(method);
  call->object = std::move(callee);
  if (check(TokenKind::string)) {
    ExprPtr argument = make(ExprKind::string, current_.line);
    argument->text = std::move(current_.value);
    call->end_line = current_.line;
    advance();
    call->arguments.push_back(std::move(argument));
  } else if (check(TokenKind::left_brace)) {
    call->arguments.push_back(parse_table());
    call->end_line = call->arguments.back()->end_line;
  } else {
    const int open_line = current_.line;
    call->key = make(ExprKind::nil, open_line);  // remembers the line of '('
    advance();
    if (!check(TokenKind::right_paren)) call->arguments = parse_expression_list();
    call->end_line = current_.line;
    expect_match(TokenKind::right_paren, TokenKind::left_paren, open_line);
  }
  finish(*call);
  return call;
}

std::unique_ptr<Function> Parser::parse_function_body(int line, bool is_method) {
  auto function = std::make_unique<Function>();
  function->line = line;
  // Generic parameters are parsed and dropped. A method gets `self` as its first parameter before
  // the listed ones.
  if (check(TokenKind::less)) parse_generic_declarations(false);
  const int open_line = current_.line;
  expect(TokenKind::left_paren, "function");
  if (is_method) function->parameters.push_back("self");
  if (!check(TokenKind::right_paren)) {
    while (true) {
      // `...` ends the parameter list; an optional type may follow it.
      if (accept(TokenKind::ellipsis)) {
        function->is_vararg = true;
        if (accept(TokenKind::colon)) parse_type_or_pack();
        break;
      }
      function->parameters.push_back(expect_name("function parameter"));
      if (accept(TokenKind::colon)) parse_type();
      if (!accept(TokenKind::comma)) break;
    }
  }
  expect_match(TokenKind::right_paren, TokenKind::left_paren, open_line);
  if (accept(TokenKind::colon)) parse_return_type();
  // The body gets its own vararg flag, an empty loop context (which stops break and continue from
  // reaching an enclosing loop) and a new scope for its parameters.
  vararg_functions_.push_back(function->is_vararg);
  loops_.push_back(LoopContext{});
  const std::size_t scope_start = bindings_.size();
  for (const auto& parameter : function->parameters) declare(parameter);
  function->body = parse_block();
  bindings_.resize(scope_start);
  loops_.pop_back();
  vararg_functions_.pop_back();
  function->end_line = current_.line;
  expect_match(TokenKind::kw_end, TokenKind::kw_function, line);
  return function;
}

}  // namespace detail

// Any ParseFailure, from a parser check or a lexer error, turns into the first error stored in
// `parser.error`.
std::expected<Block, CompileError> parse(std::string_view source) {
  detail::Parser parser(source);
  try {
    return parser.parse_chunk();
  } catch (const detail::ParseFailure&) {
    return std::unexpected(parser.error);
  }
}

}  // namespace vexa_script::luau
