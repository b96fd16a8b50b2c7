#pragma once
// The hoisting pass: an if-expression that cannot be written as `c and v or e`
// is lowered to statements before the statement that holds it, and the operands
// evaluated before it are spilled into temporaries so that the order of
// evaluation and short-circuiting stay Luau's. The statements go straight to
// the printer, ahead of the statement being lowered.

#include <string>
#include <vector>

#include "vexa_script/luau/arena.hpp"
#include "vexa_script/luau/ast.hpp"
#include "vexa_script/luau/printer.hpp"

namespace vexa_script::luau {

bool is_constant(const Expr& expr);

class Hoister {
 public:
  Hoister(Printer& printer, Arena& arena) : printer_(printer), arena_(arena) {}

  // A fresh temporary name of the chunk.
  std::string temp();

  // The expression with its statements written out; what is left needs none.
  Expr* hoist(Expr* e);
  // Hoists every element holding statements, spilling the ones before the last
  // such element so that they are still evaluated first.
  void hoist_list(std::vector<Expr*>& list);

  // A local holding the value, or the expression itself when it is a constant
  // (or, for `spill`, a function, which has no effects to order).
  Expr* spill(Expr* e);
  Expr* spill_unless_constant(Expr* e);
  Expr* spill_always(Expr* e);

 private:
  Expr* make_name(std::string name, int line);
  Expr* hoist_if(IfElseExpr& e);
  void hoist_branch(std::vector<Expr*>& branches, std::size_t index, const std::string& result);
  void assign_to(const std::string& name, Expr* value);
  Expr* hoist_logical(BinaryExpr& e);

  Printer& printer_;
  Arena& arena_;
  int temp_counter_ = 0;
};

}  // namespace vexa_script::luau
