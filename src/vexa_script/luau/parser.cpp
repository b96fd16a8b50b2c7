// The Luau parser: statements and expressions. Types live in parser_types.cpp.
#include "vexa_script/luau/parser.hpp"

#include <algorithm>
#include <set>
#include <utility>

namespace vexa_script::luau {

namespace detail {

namespace {

struct Priority {
  int left;
  int right;
};

constexpr int unary_priority = 8;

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

bool block_follow(TokenKind kind) {
  return kind == TokenKind::kw_else || kind == TokenKind::kw_elseif || kind == TokenKind::kw_end ||
         kind == TokenKind::kw_until || kind == TokenKind::end_of_file;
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
      return as<BooleanExpr>(expr).value;
    case ExprKind::paren:
      return always_truthy(*as<ParenExpr>(expr).inner);
    default:
      return false;
  }
}

// Sets needs_statements from the children; nested function bodies are their own
// statement context and do not count.
void finish(Expr& expr) {
  bool needs = false;
  for_each_child(expr, [&](Expr* child) { needs |= child->needs_statements; });
  if (expr.kind == ExprKind::if_else) {
    // The values of all branches but the last must be sure to be truthy for the
    // `c and v or ...` form to keep the meaning.
    const auto& branches = as<IfElseExpr>(expr).branches;
    for (std::size_t i = 1; i + 1 < branches.size(); i += 2) {
      if (!always_truthy(*branches[i])) needs = true;
    }
  }
  expr.needs_statements = needs;
}

void collect_names(Expr& expr, std::set<std::string>& names) {
  if (expr.kind == ExprKind::name) names.insert(as<NameExpr>(expr).name);
  for_each_child(expr, [&](Expr* child) { collect_names(*child, names); });
}

}  // namespace

Parser::Parser(std::string_view source, Arena& arena) : arena_(arena), lexer_(source) {}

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

Parser::DepthGuard::DepthGuard(Parser& owner) : parser(owner) {
  ++parser.tree_depth_;
  if (++parser.depth_ > max_depth || parser.tree_depth_ > max_tree_depth) parser.fail(parser.current_.line, too_deep);
}

void Parser::deepen_chain(int& added) {
  ++added;
  if (++tree_depth_ > max_tree_depth) fail(current_.line, too_deep);
}

void Parser::fail(int line, std::string message) {
  error = CompileError{line, std::move(message), {}};
  throw ParseFailure{};
}

void Parser::fail_expected(std::string_view what) {
  fail(current_.line, "Expected " + std::string(what) + ", got " + describe(current_));
}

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

Block Parser::parse_chunk() {
  advance();
  vararg_functions_.push_back(true);
  Block block = parse_block();
  if (!check(TokenKind::end_of_file)) fail_expected("<eof>");
  block.end_line = current_.line;
  return block;
}

Block Parser::parse_block(int loop_index) {
  const std::size_t scope_start = bindings_.size();
  Block block;
  while (!block_follow(current_.kind)) {
    if (accept(TokenKind::semicolon)) continue;
    if (loop_index >= 0) loops_[loop_index].statement_index = static_cast<int>(block.statements.size());
    Stat* statement = parse_statement();
    if (!statement) continue;
    const bool last = ends_block(*statement);
    block.statements.push_back(statement);
    if (last) {
      accept(TokenKind::semicolon);
      break;
    }
  }
  block.end_line = current_.line;
  bindings_.resize(scope_start);
  return block;
}

Stat* Parser::parse_statement() {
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
      auto* statement = make<DoStat>(line);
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

Stat* Parser::parse_const(int line) {
  if (check(TokenKind::kw_function)) {
    Stat* statement = parse_local(line);
    bindings_.back().is_const = true;
    return statement;
  }
  auto* statement = make<LocalStat>(line);
  do {
    statement->names.push_back(expect_name("const"));
    if (accept(TokenKind::colon)) parse_type();
  } while (accept(TokenKind::comma));
  expect(TokenKind::assign, "const declaration");
  statement->values = parse_expression_list();
  statement->end_line = previous_line_;
  for (const auto& name : statement->names) declare(name, true);
  return statement;
}

void Parser::check_assignable_name(const Expr& target) {
  if (target.kind == ExprKind::name) check_assignable_name(as<NameExpr>(target).name, target.line);
}

void Parser::check_assignable_name(const std::string& name, int line) {
  for (auto binding = bindings_.rbegin(); binding != bindings_.rend(); ++binding) {
    if (binding->name != name) continue;
    if (binding->is_const) fail(line, "Variable '" + name + "' is constant and may not be reassigned");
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

Stat* Parser::parse_if() {
  auto* statement = make<IfStat>(current_.line);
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

Block Parser::parse_loop_body(Loop& loop) {
  loops_.push_back(LoopContext{&loop});
  const int index = static_cast<int>(loops_.size()) - 1;
  Block body = parse_block(index);
  return body;
}

Stat* Parser::parse_while() {
  auto* statement = make<WhileStat>(current_.line);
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

Stat* Parser::parse_repeat() {
  auto* statement = make<RepeatStat>(current_.line);
  advance();
  statement->body = parse_loop_body(*statement);
  const LoopContext context = loops_.back();
  loops_.pop_back();
  statement->do_line = current_.line;
  expect_match(TokenKind::kw_until, TokenKind::kw_repeat, statement->line);
  statement->condition = parse_expression();
  statement->end_line = previous_line_;
  check_repeat_condition(*statement, context);
  return statement;
}

void Parser::check_repeat_condition(RepeatStat& loop, const LoopContext& context) {
  if (context.first_continue_index < 0) return;
  std::set<std::string> used;
  collect_names(*loop.condition, used);
  const auto& statements = loop.body.statements;
  for (std::size_t i = 0; i < statements.size(); ++i) {
    const Stat& statement = *statements[i];
    std::vector<std::string> local_function_name;
    const std::vector<std::string>* names = nullptr;
    if (statement.kind == StatKind::local) {
      names = &as<LocalStat>(statement).names;
    } else if (statement.kind == StatKind::local_function) {
      local_function_name.push_back(as<LocalFunctionStat>(statement).name);
      names = &local_function_name;
    } else {
      continue;
    }
    for (const auto& name : *names) {
      if (!used.contains(name)) continue;
      if (static_cast<int>(i) > context.first_continue_index) {
        fail(loop.condition->line,
             "Local " + name + " used in the repeat..until condition is undefined because continue statement on line " +
                 std::to_string(context.first_continue_line) + " jumps over it");
      }
      loop.repeat_split = i + 1;
    }
  }
}

Stat* Parser::parse_for() {
  const std::size_t scope_start = bindings_.size();
  const int line = current_.line;
  advance();
  std::string first_name = expect_name("for loop");
  if (accept(TokenKind::colon)) parse_type();
  Stat* statement = nullptr;
  Loop* loop = nullptr;
  if (accept(TokenKind::assign)) {
    auto* numeric = make<NumericForStat>(line);
    numeric->variable = std::move(first_name);
    numeric->range.push_back(parse_expression());
    expect(TokenKind::comma, "numeric for loop");
    numeric->range.push_back(parse_expression());
    if (accept(TokenKind::comma)) numeric->range.push_back(parse_expression());
    statement = numeric;
    loop = numeric;
  } else {
    auto* generic = make<GenericForStat>(line);
    generic->names.push_back(std::move(first_name));
    while (accept(TokenKind::comma)) {
      generic->names.push_back(expect_name("for loop"));
      if (accept(TokenKind::colon)) parse_type();
    }
    expect(TokenKind::kw_in, "for loop");
    generic->values = parse_expression_list();
    statement = generic;
    loop = generic;
  }
  loop->do_line = current_.line;
  expect(TokenKind::kw_do, "for loop");
  if (statement->kind == StatKind::numeric_for) {
    declare(as<NumericForStat>(*statement).variable);
  } else {
    for (const auto& name : as<GenericForStat>(*statement).names) declare(name);
  }
  loop->body = parse_loop_body(*loop);
  bindings_.resize(scope_start);
  loops_.pop_back();
  statement->end_line = current_.line;
  expect_match(TokenKind::kw_end, TokenKind::kw_for, statement->line);
  return statement;
}

Stat* Parser::parse_function_statement(int line) {
  auto* statement = make<FunctionStat>(line);
  statement->path.push_back(expect_name("function name"));
  if (!check(TokenKind::dot) && !check(TokenKind::colon)) check_assignable_name(statement->path.front(), line);
  while (accept(TokenKind::dot)) statement->path.push_back(expect_name("function name"));
  if (accept(TokenKind::colon)) {
    statement->path.push_back(expect_name("method name"));
    statement->is_method = true;
  }
  statement->function = parse_function_body(line, statement->is_method);
  statement->end_line = statement->function->end_line;
  return statement;
}

Stat* Parser::parse_local(int line) {
  if (accept(TokenKind::kw_function)) {
    auto* statement = make<LocalFunctionStat>(line);
    statement->name = expect_name("local function");
    declare(statement->name);
    statement->function = parse_function_body(line, false);
    statement->end_line = statement->function->end_line;
    return statement;
  }
  auto* statement = make<LocalStat>(line);
  do {
    statement->names.push_back(expect_name("local"));
    if (accept(TokenKind::colon)) parse_type();
  } while (accept(TokenKind::comma));
  if (accept(TokenKind::assign)) statement->values = parse_expression_list();
  statement->end_line = previous_line_;
  for (const auto& name : statement->names) declare(name);
  return statement;
}

Stat* Parser::parse_return() {
  auto* statement = make<ReturnStat>(current_.line);
  advance();
  if (!block_follow(current_.kind) && !check(TokenKind::semicolon)) statement->values = parse_expression_list();
  statement->end_line = previous_line_;
  return statement;
}

Stat* Parser::parse_break_or_continue(bool is_continue, int line) {
  if (loops_.empty() || loops_.back().loop == nullptr) {
    fail(line, is_continue ? "Continue statement must be inside a loop" : "Break statement must be inside a loop");
  }
  LoopContext& context = loops_.back();
  Stat* statement = is_continue ? static_cast<Stat*>(make<ContinueStat>(line)) : make<BreakStat>(line);
  statement->end_line = line;
  if (is_continue) {
    context.loop->has_continue = true;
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

Stat* Parser::parse_expression_statement() {
  const int line = current_.line;
  Expr* first = parse_primary_expression();

  const auto assignable = [this](const Expr& expr) {
    if (expr.kind != ExprKind::name && expr.kind != ExprKind::field && expr.kind != ExprKind::index) {
      fail(expr.line, "Assigned expression must be a variable or a field");
    }
  };

  if (check(TokenKind::assign) || check(TokenKind::comma)) {
    auto* statement = make<AssignStat>(line);
    assignable(*first);
    check_assignable_name(*first);
    statement->targets.push_back(first);
    while (accept(TokenKind::comma)) {
      Expr* target = parse_primary_expression();
      assignable(*target);
      check_assignable_name(*target);
      statement->targets.push_back(target);
    }
    expect(TokenKind::assign, "assignment");
    statement->values = parse_expression_list();
    statement->end_line = previous_line_;
    return statement;
  }
  if (const auto op = compound_operator(current_.kind)) {
    assignable(*first);
    check_assignable_name(*first);
    advance();
    auto* statement = make<CompoundStat>(line);
    statement->op = *op;
    statement->target = first;
    statement->value = parse_expression();
    statement->end_line = previous_line_;
    return statement;
  }
  if (first->kind == ExprKind::call || first->kind == ExprKind::method_call) {
    auto* statement = make<CallStat>(line);
    statement->end_line = first->end_line;
    statement->call = first;
    return statement;
  }
  if (first->kind == ExprKind::name) {
    const std::string& name = as<NameExpr>(*first).name;
    if (name == "continue") return parse_break_or_continue(true, line);
    if (name == "type" && (check(TokenKind::name) || check(TokenKind::kw_function))) {
      parse_type_declaration(false);
      return nullptr;
    }
    if (name == "export" && check_name("type")) {
      advance();
      parse_type_declaration(true);
      return nullptr;
    }
  }
  fail(current_.line, "Incomplete statement: expected assignment or a function call");
}

std::vector<Expr*> Parser::parse_expression_list() {
  std::vector<Expr*> list;
  list.push_back(parse_expression());
  while (accept(TokenKind::comma)) list.push_back(parse_expression());
  return list;
}

Expr* Parser::parse_expression(int limit) {
  const DepthGuard guard(*this);
  Expr* left = nullptr;
  const int line = current_.line;
  if (check(TokenKind::kw_not) || check(TokenKind::minus) || check(TokenKind::hash)) {
    const UnaryOp op = check(TokenKind::kw_not)  ? UnaryOp::logical_not
                       : check(TokenKind::minus) ? UnaryOp::negate
                                                 : UnaryOp::length;
    advance();
    auto* unary = make<UnaryExpr>(line);
    unary->op = op;
    unary->operand = parse_expression(unary_priority);
    finish(*unary);
    left = unary;
  } else {
    left = parse_simple_expression();
  }
  int chained = 0;
  while (true) {
    const auto op = binary_operator(current_.kind);
    if (!op || op->second.left <= limit) break;
    deepen_chain(chained);
    const int op_line = current_.line;
    advance();
    auto* binary = make<BinaryExpr>(left->line);
    binary->op = op->first;
    binary->end_line = op_line;
    binary->left = left;
    binary->right = parse_expression(op->second.right);
    finish(*binary);
    left = binary;
  }
  tree_depth_ -= chained;
  return left;
}

Expr* Parser::parse_simple_expression() {
  const int line = current_.line;
  Expr* expr = nullptr;
  switch (current_.kind) {
    case TokenKind::number: {
      auto* number = make<NumberExpr>(line);
      number->value = current_.number;
      advance();
      expr = number;
      break;
    }
    case TokenKind::string:
    case TokenKind::interp_simple: {
      auto* string = make<StringExpr>(line);
      string->bytes = std::move(current_.value);
      advance();
      expr = string;
      break;
    }
    case TokenKind::interp_begin:
      expr = parse_interpolation();
      break;
    case TokenKind::kw_nil:
      expr = make<NilExpr>(line);
      advance();
      break;
    case TokenKind::kw_true:
    case TokenKind::kw_false: {
      auto* boolean = make<BooleanExpr>(line);
      boolean->value = check(TokenKind::kw_true);
      advance();
      expr = boolean;
      break;
    }
    case TokenKind::ellipsis:
      if (!vararg_functions_.back()) fail(line, "Cannot use '...' outside of a vararg function");
      expr = make<VarargExpr>(line);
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
      auto* function = make<FunctionExpr>(line);
      function->function = parse_function_body(line, false);
      function->end_line = function->function->end_line;
      expr = function;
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
      auto* paren = make<ParenExpr>(expr->line);
      paren->end_line = expr->end_line;
      paren->inner = expr;
      finish(*paren);
      expr = paren;
    }
  }
  return expr;
}

Expr* Parser::parse_interpolation() {
  auto* expr = make<InterpolateExpr>(current_.line);
  expr->parts.push_back(std::move(current_.value));
  advance();
  while (true) {
    if (check(TokenKind::interp_mid) || check(TokenKind::interp_end)) {
      fail(current_.line, "Malformed interpolated string; expected an expression inside '{}'");
    }
    expr->values.push_back(parse_expression());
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

Expr* Parser::parse_if_expression() {
  auto* expr = make<IfElseExpr>(current_.line);
  advance();
  expr->branches.push_back(parse_expression());
  expect(TokenKind::kw_then, "if-then-else expression");
  expr->branches.push_back(parse_expression());
  while (accept(TokenKind::kw_elseif)) {
    if (expr->branches.size() / 2 >= max_if_branches) fail(previous_line_, too_many_branches);
    expr->branches.push_back(parse_expression());
    expect(TokenKind::kw_then, "if-then-else expression");
    expr->branches.push_back(parse_expression());
  }
  expect(TokenKind::kw_else, "if-then-else expression");
  expr->branches.push_back(parse_expression());
  expr->end_line = previous_line_;
  finish(*expr);
  return expr;
}

Expr* Parser::parse_table() {
  const int line = current_.line;
  auto* expr = make<TableExpr>(line);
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
    if (!accept(TokenKind::comma) && !accept(TokenKind::semicolon)) break;
  }
  expr->end_line = current_.line;
  expect_match(TokenKind::right_brace, TokenKind::left_brace, line);
  finish(*expr);
  return expr;
}

Expr* Parser::parse_prefix_expression() {
  const int line = current_.line;
  if (check(TokenKind::name)) {
    auto* expr = make<NameExpr>(line);
    expr->name = std::string(current_.text);
    advance();
    return expr;
  }
  if (check(TokenKind::left_paren)) {
    advance();
    auto* expr = make<ParenExpr>(line);
    expr->inner = parse_expression();
    expr->end_line = current_.line;
    expect_match(TokenKind::right_paren, TokenKind::left_paren, line);
    finish(*expr);
    return expr;
  }
  fail_expected("identifier when parsing expression");
}

Expr* Parser::parse_primary_expression() {
  Expr* expr = parse_prefix_expression();
  int chained = 0;
  while (true) {
    deepen_chain(chained);
    const int line = current_.line;
    if (accept(TokenKind::dot)) {
      auto* field = make<FieldExpr>(expr->line);
      field->name = expect_name("field name");
      field->end_line = previous_line_;
      field->object = expr;
      finish(*field);
      expr = field;
    } else if (check(TokenKind::left_bracket)) {
      advance();
      auto* index = make<IndexExpr>(expr->line);
      index->object = expr;
      index->key = parse_expression();
      index->end_line = current_.line;
      expect_match(TokenKind::right_bracket, TokenKind::left_bracket, line);
      finish(*index);
      expr = index;
    } else if (check(TokenKind::less) && peek_next().kind == TokenKind::less) {
      parse_call_type_arguments();
    } else if (accept(TokenKind::colon)) {
      std::string method = expect_name("method name");
      if (check(TokenKind::less) && peek_next().kind == TokenKind::less) parse_call_type_arguments();
      if (!check(TokenKind::left_paren) && !check(TokenKind::string) && !check(TokenKind::left_brace)) {
        fail_expected("'(', '{' or string when parsing method call");
      }
      expr = parse_call_arguments(expr, std::move(method));
    } else if (check(TokenKind::left_paren) || check(TokenKind::string) || check(TokenKind::left_brace)) {
      if (check(TokenKind::left_paren) && current_.line != previous_line_) {
        fail(current_.line,
             "Ambiguous syntax: this looks like an argument list for a function call, but could also be a start of "
             "new statement; use ';' to separate statements");
      }
      expr = parse_call_arguments(expr, {});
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

// A method name is never empty, so an empty one marks a plain call.
Expr* Parser::parse_call_arguments(Expr* callee, std::string method) {
  std::vector<Expr*>* arguments = nullptr;
  Expr* call = nullptr;
  if (method.empty()) {
    auto* plain = make<CallExpr>(callee->line);
    plain->callee = callee;
    arguments = &plain->arguments;
    call = plain;
  } else {
    auto* method_call = make<MethodCallExpr>(callee->line);
    method_call->object = callee;
    method_call->method = std::move(method);
    arguments = &method_call->arguments;
    call = method_call;
  }
  if (check(TokenKind::string)) {
    auto* argument = make<StringExpr>(current_.line);
    argument->bytes = std::move(current_.value);
    call->end_line = current_.line;
    advance();
    arguments->push_back(argument);
  } else if (check(TokenKind::left_brace)) {
    arguments->push_back(parse_table());
    call->end_line = arguments->back()->end_line;
  } else {
    const int open_line = current_.line;
    advance();
    if (!check(TokenKind::right_paren)) *arguments = parse_expression_list();
    call->end_line = current_.line;
    expect_match(TokenKind::right_paren, TokenKind::left_paren, open_line);
  }
  finish(*call);
  return call;
}

Function* Parser::parse_function_body(int line, bool is_method) {
  auto* function = arena_.make<Function>();
  function->line = line;
  if (check(TokenKind::less)) parse_generic_declarations(false);
  const int open_line = current_.line;
  expect(TokenKind::left_paren, "function");
  if (is_method) function->parameters.push_back("self");
  if (!check(TokenKind::right_paren)) {
    while (true) {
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

std::expected<Block, CompileError> parse(std::string_view source, Arena& arena) {
  detail::Parser parser(source, arena);
  try {
    return parser.parse_chunk();
  } catch (const detail::ParseFailure&) {
    return std::unexpected(parser.error);
  }
}

}  // namespace vexa_script::luau
