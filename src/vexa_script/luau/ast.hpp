#pragma once
// The syntax tree the parser builds and the emitter consumes. Types are checked
// by the parser and dropped, so they have no nodes. Every node keeps the line of
// its first token; nodes that end with a keyword or bracket keep that line too,
// so the emitter can put every token back on its line.

#include <memory>
#include <string>
#include <vector>

namespace vexa_script::luau {

struct Expr;
struct Stat;
struct Function;
using ExprPtr = std::unique_ptr<Expr>;
using StatPtr = std::unique_ptr<Stat>;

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
  name,         // text: the name
  field,        // object.text
  index,        // object[key]
  call,         // object(arguments)
  method_call,  // object:text(arguments)
  function,
  table,
  binary,
  unary,
  paren,        // (object): one value
  if_else,      // arguments: cond, value, cond, value, ..., else value
  interpolate,  // parts: strings; arguments: the expressions between them
};

struct TableItem {
  enum class Kind { positional, named, keyed } kind = Kind::positional;
  std::string name;  // named
  ExprPtr key;       // keyed
  ExprPtr value;
};

struct Expr {
  ExprKind kind = ExprKind::nil;
  int line = 0;
  int end_line = 0;  // closing ')' of calls, '}' of tables, 'end' of functions
  bool boolean = false;
  double number = 0;
  std::string text;  // name, field, method, string bytes
  BinaryOp binary = BinaryOp::add;
  UnaryOp unary = UnaryOp::negate;
  ExprPtr object;  // callee, indexed object, left operand, operand, inner expression
  ExprPtr key;     // index key, right operand
  std::vector<ExprPtr> arguments;
  std::vector<std::string> parts;
  std::vector<TableItem> items;
  std::unique_ptr<Function> function;
  // The expression contains an if-expression that must be lowered to statements
  // (outside nested functions); set by the parser.
  bool needs_statements = false;
};

struct Block {
  std::vector<StatPtr> statements;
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
  expression,  // a call
  local,       // local names = values
  assign,      // targets = values
  compound,    // target op= value
  do_block,
  while_loop,
  repeat_loop,
  if_chain,
  numeric_for,
  generic_for,
  function_declaration,  // function a.b:c() ... end; target holds a.b, text the method or last field
  local_function,
  return_values,
  break_loop,
  continue_loop,
};

struct IfClause {
  int line = 0;       // 'if' / 'elseif' / 'else'
  ExprPtr condition;  // null for else
  Block body;
};

struct Stat {
  StatKind kind = StatKind::expression;
  int line = 0;
  int end_line = 0;
  std::vector<std::string> names;  // local names, for variables, local function name
  std::vector<ExprPtr> targets;
  std::vector<ExprPtr> values;  // local/assign values, for range/explist, return values
  ExprPtr condition;            // while, repeat-until
  ExprPtr expression;           // call statement, compound value
  BinaryOp compound = BinaryOp::add;
  Block body;
  std::vector<IfClause> clauses;
  std::unique_ptr<Function> function;
  int do_line = 0;            // line of 'do' (loops) or 'until' (repeat)
  bool has_continue = false;  // loops: a continue belongs to this loop
  bool has_break = false;     // loops: a break belongs to this loop
  bool is_method = false;     // function_declaration with ':'
  // repeat loops with continue: statements before this index hold the locals
  // that the until condition reads, so they stay outside the continue wrapper.
  std::size_t repeat_split = 0;
};

}  // namespace vexa_script::luau
