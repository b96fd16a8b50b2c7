#pragma once
// Locals the emitter keeps as three numbers instead of a vector object. A
// vector that lives across loop turns is an object the compiler must build on
// every turn; three float-valued numbers cost nothing. A local qualifies when
// the front end can prove, from the whole chunk, that:
// - every value it ever holds is a vector expression: vector.create of known
//   numbers, another such local, or + - * / and unary - of those (with known
//   numbers beside * and /), none of which can fail or call a metamethod;
// - it is never captured by a function and never read as an object, except as
//   an argument of vector.magnitude, dot, cross or normalize (which keep no
//   identity); every other read is a component (.x .y .z, .X .Y .Z) or an
//   operand of a vector expression. Anything else (a call, a table, a
//   comparison, a return, a field write) keeps the local an object, so no
//   object the script can see is ever a copy.
// Known numbers are number literals, fields of such vectors, arithmetic of
// known numbers, and locals whose every value is a known number (numeric for
// variables included). `vector` must be the global library: no local of that
// name at the call and no assignment to the global in the chunk; the emitted
// code still reads vector.create, so a host function in its place fails as
// before.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vexa_script/luau/ast.hpp"

namespace vexa_script::luau {

class VectorLocals {
 public:
  explicit VectorLocals(Block& chunk);

  // The local this name reads or writes is kept as three numbers.
  bool is_scalar(const NameExpr& name) const;
  // The statement declares one local kept as three numbers.
  bool declares_scalar(const LocalStat& statement) const;
  // A vector the emitter can compute component by component.
  bool is_vector(const Expr& expr) const { return is_vector(expr, 0); }
  // A number the emitter knows to be one (no metamethod can run).
  bool is_number(const Expr& expr) const { return is_number(expr, 0); }
  // The expression reads a local kept as three numbers.
  bool mentions_scalar(const Expr& expr) const;
  // `vector.create` of the global library, whatever the arguments.
  bool is_library_function(const Expr& callee, std::string_view name) const;

  enum class Role { expression, local_value, assign_value, compound_value, compound_target, other };
  struct Read {
    const Expr* anchor = nullptr;  // first enclosing node that is not a parenthesis
    const Expr* child = nullptr;   // the anchor's child holding the read
    Role role = Role::other;
    const Stat* statement = nullptr;
    int function = 0;
  };
  struct Write {
    const Expr* value = nullptr;  // null: not one known value (several targets, a function)
    bool compound = false;
    BinaryOp op = BinaryOp::add;
    bool single = false;  // the only target and the only value
    int function = 0;
  };
  struct Declaration {
    std::string name;
    int function = 0;
    bool vector_shape = false;  // `local v = e`, one name and one value
    bool number_shape = false;  // a value per name, or a numeric for variable
    const Expr* initial = nullptr;
    std::vector<Read> reads;
    std::vector<Write> writes;
  };

 private:
  // Deeper expressions stay objects: each level of a component is a nested
  // call, and Lua 5.1 limits nesting and registers per expression.
  static constexpr int max_depth = 12;
  bool is_vector(const Expr& expr, int depth) const;
  bool is_number(const Expr& expr, int depth) const;
  int declaration_of(const NameExpr& name) const;
  bool valid_vector(const Declaration& declaration) const;
  bool valid_number(const Declaration& declaration) const;
  bool read_allowed(const Read& read) const;
  void solve();

  std::vector<Declaration> declarations_;
  std::unordered_map<const NameExpr*, int> names_;      // -1: a global
  std::unordered_map<const LocalStat*, int> locals_;  // one-name local statements
  std::vector<int> locals_per_function_;
  std::vector<bool> scalar_;
  std::vector<bool> number_;
  bool vector_global_written_ = false;
  bool vector_global_read_ = false;  // without it no local can hold a vector expression

  friend class VectorLocalsResolver;
};

// The local that holds component `axis` (0, 1, 2) of a local kept as numbers.
std::string component_name(std::string_view local, int axis);

// The component a field name reads (x/X 0, y/Y 1, z/Z 2), or -1.
int component_axis(std::string_view field);

}  // namespace vexa_script::luau
