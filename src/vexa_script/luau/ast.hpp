#pragma once
// The syntax tree the parser builds and the emitter consumes: one struct per
// node kind, tagged by `kind` so that a switch reaches the right struct, and all
// allocated from the compile's Arena. Types are checked by the parser and
// dropped, so they have no nodes. Every node keeps the line of its first token;
// nodes that end with a keyword or bracket keep that line too, so the emitter
// can put every token back on its line.

#include <cassert>
#include <string>
#include <vector>

#include "vexa_script/luau/arena.hpp"

namespace vexa_script::luau {

struct Stat;
struct Function;

enum class BinaryOp {
  add,
  subtract,
  multiply,
  divide,
  floor_divide,
  modulo,
  power,
  concat,
  equal,
  not_equal,
  less,
  less_equal,
  greater,
  greater_equal,
  logical_and,
  logical_or,
};

enum class UnaryOp { negate, logical_not, length };

enum class ExprKind {
  nil,
  boolean,
  number,
  string,
  vararg,
  name,
  field,
  index,
  call,
  method_call,
  function,
  table,
  binary,
  unary,
  paren,
  if_else,
  interpolate,
};

struct Expr {
  ExprKind kind;
  int line = 0;
  int end_line = 0;  // closing ')' of calls, '}' of tables, 'end' of functions, operator of binaries
  // The expression contains an if-expression that must be lowered to statements
  // (outside nested functions); set by the parser.
  bool needs_statements = false;

  explicit Expr(ExprKind node_kind, int first_line) : kind(node_kind), line(first_line), end_line(first_line) {}
};

// A node struct for each kind; `node_kind` lets `as<Node>` check the tag.
template <ExprKind K>
struct ExprNode : Expr {
  static constexpr ExprKind node_kind = K;
  explicit ExprNode(int first_line) : Expr(K, first_line) {}
};

struct NilExpr : ExprNode<ExprKind::nil> {
  using ExprNode::ExprNode;
};
struct BooleanExpr : ExprNode<ExprKind::boolean> {
  using ExprNode::ExprNode;
  bool value = false;
};
struct NumberExpr : ExprNode<ExprKind::number> {
  using ExprNode::ExprNode;
  double value = 0;
};
struct StringExpr : ExprNode<ExprKind::string> {
  using ExprNode::ExprNode;
  std::string bytes;
};
struct VarargExpr : ExprNode<ExprKind::vararg> {
  using ExprNode::ExprNode;
};
struct NameExpr : ExprNode<ExprKind::name> {
  using ExprNode::ExprNode;
  std::string name;
};
struct FieldExpr : ExprNode<ExprKind::field> {  // object.name
  using ExprNode::ExprNode;
  Expr* object = nullptr;
  std::string name;
};
struct IndexExpr : ExprNode<ExprKind::index> {  // object[key]
  using ExprNode::ExprNode;
  Expr* object = nullptr;
  Expr* key = nullptr;
};
struct CallExpr : ExprNode<ExprKind::call> {  // callee(arguments)
  using ExprNode::ExprNode;
  Expr* callee = nullptr;
  std::vector<Expr*> arguments;
};
struct MethodCallExpr : ExprNode<ExprKind::method_call> {  // object:method(arguments)
  using ExprNode::ExprNode;
  Expr* object = nullptr;
  std::string method;
  std::vector<Expr*> arguments;
};
struct FunctionExpr : ExprNode<ExprKind::function> {
  using ExprNode::ExprNode;
  Function* function = nullptr;
};

struct TableItem {
  enum class Kind { positional, named, keyed } kind = Kind::positional;
  std::string name;      // named
  Expr* key = nullptr;   // keyed
  Expr* value = nullptr;
};

struct TableExpr : ExprNode<ExprKind::table> {
  using ExprNode::ExprNode;
  std::vector<TableItem> items;
};
struct BinaryExpr : ExprNode<ExprKind::binary> {  // end_line: the operator's line
  using ExprNode::ExprNode;
  BinaryOp op = BinaryOp::add;
  Expr* left = nullptr;
  Expr* right = nullptr;
};
struct UnaryExpr : ExprNode<ExprKind::unary> {
  using ExprNode::ExprNode;
  UnaryOp op = UnaryOp::negate;
  Expr* operand = nullptr;
};
struct ParenExpr : ExprNode<ExprKind::paren> {  // (inner): one value
  using ExprNode::ExprNode;
  Expr* inner = nullptr;
};
struct IfElseExpr : ExprNode<ExprKind::if_else> {
  using ExprNode::ExprNode;
  std::vector<Expr*> branches;  // condition, value, condition, value, ..., else value
};
struct InterpolateExpr : ExprNode<ExprKind::interpolate> {
  using ExprNode::ExprNode;
  std::vector<std::string> parts;  // the texts around the values, one more than values
  std::vector<Expr*> values;
};

template <class Node>
Node& as(Expr& expr) {
  assert(expr.kind == Node::node_kind);
  return static_cast<Node&>(expr);
}
template <class Node>
const Node& as(const Expr& expr) {
  assert(expr.kind == Node::node_kind);
  return static_cast<const Node&>(expr);
}

// Calls visit(Expr*&) on each direct child in the order Luau evaluates them;
// a nested function's body is not a child.
template <class Visit>
void for_each_child(Expr& expr, Visit&& visit) {
  switch (expr.kind) {
    case ExprKind::field:
      visit(as<FieldExpr>(expr).object);
      break;
    case ExprKind::index: {
      auto& index = as<IndexExpr>(expr);
      visit(index.object);
      visit(index.key);
      break;
    }
    case ExprKind::call: {
      auto& call = as<CallExpr>(expr);
      visit(call.callee);
      for (Expr*& argument : call.arguments) visit(argument);
      break;
    }
    case ExprKind::method_call: {
      auto& call = as<MethodCallExpr>(expr);
      visit(call.object);
      for (Expr*& argument : call.arguments) visit(argument);
      break;
    }
    case ExprKind::table:
      for (TableItem& item : as<TableExpr>(expr).items) {
        if (item.key) visit(item.key);
        visit(item.value);
      }
      break;
    case ExprKind::binary: {
      auto& binary = as<BinaryExpr>(expr);
      visit(binary.left);
      visit(binary.right);
      break;
    }
    case ExprKind::unary:
      visit(as<UnaryExpr>(expr).operand);
      break;
    case ExprKind::paren:
      visit(as<ParenExpr>(expr).inner);
      break;
    case ExprKind::if_else:
      for (Expr*& branch : as<IfElseExpr>(expr).branches) visit(branch);
      break;
    case ExprKind::interpolate:
      for (Expr*& value : as<InterpolateExpr>(expr).values) visit(value);
      break;
    default:
      break;
  }
}

struct Block {
  std::vector<Stat*> statements;
  int end_line = 0;
};

struct Function {
  int line = 0;
  std::vector<std::string> parameters;
  bool is_vararg = false;
  Block body;
  int end_line = 0;
};

enum class StatKind {
  call,
  local,
  assign,
  compound,
  do_block,
  while_loop,
  repeat_loop,
  if_chain,
  numeric_for,
  generic_for,
  function_declaration,
  local_function,
  return_values,
  break_loop,
  continue_loop,
};

struct Stat {
  StatKind kind;
  int line = 0;
  int end_line = 0;

  explicit Stat(StatKind node_kind, int first_line) : kind(node_kind), line(first_line) {}
};

template <StatKind K>
struct StatNode : Stat {
  static constexpr StatKind node_kind = K;
  explicit StatNode(int first_line) : Stat(K, first_line) {}
};

// What every loop holds; the parser marks the breaks and continues that belong
// to it.
struct Loop {
  Block body;
  int do_line = 0;            // line of 'do' (while, for) or 'until' (repeat)
  bool has_continue = false;
  bool has_break = false;
};

struct CallStat : StatNode<StatKind::call> {  // a call or method call
  using StatNode::StatNode;
  Expr* call = nullptr;
};
struct LocalStat : StatNode<StatKind::local> {
  using StatNode::StatNode;
  std::vector<std::string> names;
  std::vector<Expr*> values;
};
struct AssignStat : StatNode<StatKind::assign> {
  using StatNode::StatNode;
  std::vector<Expr*> targets;  // names, fields and indexes
  std::vector<Expr*> values;
};
struct CompoundStat : StatNode<StatKind::compound> {  // target op= value
  using StatNode::StatNode;
  BinaryOp op = BinaryOp::add;
  Expr* target = nullptr;
  Expr* value = nullptr;
};
struct DoStat : StatNode<StatKind::do_block> {
  using StatNode::StatNode;
  Block body;
};
struct WhileStat : StatNode<StatKind::while_loop>, Loop {
  using StatNode::StatNode;
  Expr* condition = nullptr;
};
struct RepeatStat : StatNode<StatKind::repeat_loop>, Loop {
  using StatNode::StatNode;
  Expr* condition = nullptr;
  // With continue: statements before this index hold the locals that the until
  // condition reads, so they stay outside the continue wrapper.
  std::size_t repeat_split = 0;
};

struct IfClause {
  int line = 0;               // 'if' / 'elseif' / 'else'
  Expr* condition = nullptr;  // null for else
  Block body;
};

struct IfStat : StatNode<StatKind::if_chain> {
  using StatNode::StatNode;
  std::vector<IfClause> clauses;
};
struct NumericForStat : StatNode<StatKind::numeric_for>, Loop {
  using StatNode::StatNode;
  std::string variable;
  std::vector<Expr*> range;  // start, limit and the step if written
};
struct GenericForStat : StatNode<StatKind::generic_for>, Loop {
  using StatNode::StatNode;
  std::vector<std::string> names;
  std::vector<Expr*> values;
};
// function a.b:c() ... end: path holds a, b, c; a method's self is already the
// function's first parameter.
struct FunctionStat : StatNode<StatKind::function_declaration> {
  using StatNode::StatNode;
  std::vector<std::string> path;
  bool is_method = false;
  Function* function = nullptr;
};
struct LocalFunctionStat : StatNode<StatKind::local_function> {
  using StatNode::StatNode;
  std::string name;
  Function* function = nullptr;
};
struct ReturnStat : StatNode<StatKind::return_values> {
  using StatNode::StatNode;
  std::vector<Expr*> values;
};
struct BreakStat : StatNode<StatKind::break_loop> {
  using StatNode::StatNode;
};
struct ContinueStat : StatNode<StatKind::continue_loop> {
  using StatNode::StatNode;
};

template <class Node>
Node& as(Stat& stat) {
  assert(stat.kind == Node::node_kind);
  return static_cast<Node&>(stat);
}
template <class Node>
const Node& as(const Stat& stat) {
  assert(stat.kind == Node::node_kind);
  return static_cast<const Node&>(stat);
}

// The loop part of a loop statement, null for any other.
inline Loop* loop_of(Stat& stat) {
  switch (stat.kind) {
    case StatKind::while_loop:
      return &as<WhileStat>(stat);
    case StatKind::repeat_loop:
      return &as<RepeatStat>(stat);
    case StatKind::numeric_for:
      return &as<NumericForStat>(stat);
    case StatKind::generic_for:
      return &as<GenericForStat>(stat);
    default:
      return nullptr;
  }
}

// Statements that must end their block.
inline bool ends_block(const Stat& stat) {
  return stat.kind == StatKind::return_values || stat.kind == StatKind::break_loop ||
         stat.kind == StatKind::continue_loop;
}

}  // namespace vexa_script::luau
