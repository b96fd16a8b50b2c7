/*
 * Lowers expressions that need statements into Lua statements written straight to the printer,
 * ahead of the statement that holds them, and hands back a simpler expression in their place,
 * usually the name of a temporary. `hoist` sends if-expressions and short-circuit `and`/`or` to
 * their own lowerings. It turns a method call into explicit fetches of the object and the method.
 * For anything else it spills the children to the left of the last child that needs statements
 * into locals, so the order of evaluation stays Luau's. Every temporary takes its number from one
 * counter, so names never repeat within a Hoister.
 */
#include "vexa_script/luau/hoisting.hpp"

#include "vexa_script/runtime/helper_names.hpp"

namespace vexa_script::luau {

bool is_constant(const Expr& expr) {
  return expr.kind == ExprKind::nil || expr.kind == ExprKind::boolean || expr.kind == ExprKind::number ||
         expr.kind == ExprKind::string;
}

// Each name is the reserved prefix, then "t", then the next counter value: the first call gives
// the prefix followed by "t1". The lexer refuses author names with this prefix, so no author name
// can collide with a temporary.
std::string Hoister::temp() { return std::string(runtime::reserved_prefix) + "t" + std::to_string(++temp_counter_); }

Expr* Hoister::make_name(std::string name, int line) {
  auto* expr = arena_.make<NameExpr>(line);
  expr->name = std::move(name);
  return expr;
}

// Constants and function expressions come back unchanged. Anything else is copied into a fresh
// local.
Expr* Hoister::spill(Expr* e) {
  if (is_constant(*e) || e->kind == ExprKind::function) return e;
  return spill_always(e);
}

Expr* Hoister::spill_unless_constant(Expr* e) {
  if (is_constant(*e)) return e;
  return spill_always(e);
}

// Writes `local tN = <expr>` at the expression's own line and returns a new name node for tN on
// that same line.
Expr* Hoister::spill_always(Expr* e) {
  std::string name = temp();
  printer_.word("local", e->line);
  printer_.word(name);
  printer_.word("=");
  printer_.expr(*e);
  return make_name(std::move(name), e->line);
}

// Only elements up to the last one that needs statements are touched. For [a, f(if ...), b] with
// the last at index 1, a is spilled, element 1 is hoisted and b stays as it is, since b is
// evaluated after those statements anyway.
void Hoister::hoist_list(std::vector<Expr*>& list) {
  std::size_t last = list.size();
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i]->needs_statements) last = i;
  }
  // No element needs statements, so the list is left unchanged.
  if (last == list.size()) return;
  for (std::size_t i = 0; i < last; ++i) list[i] = spill(hoist(list[i]));
  list[last] = hoist(list[last]);
}

Expr* Hoister::hoist(Expr* e) {
  if (!e->needs_statements) return e;
  if (e->kind == ExprKind::if_else) return hoist_if(as<IfElseExpr>(*e));
  if (e->kind == ExprKind::binary) {
    auto& binary = as<BinaryExpr>(*e);
    if (binary.op == BinaryOp::logical_and || binary.op == BinaryOp::logical_or) return hoist_logical(binary);
  }
  if (e->kind == ExprKind::method_call) {
    // o:m(args) with statements in args: fetch o and o.m first, as Luau does.
    auto& method_call = as<MethodCallExpr>(*e);
    const int line = e->line;
    // The object is always copied into a temporary. Its name then serves both as the `self`
    // argument and as the base of the method fetch, so the object is evaluated once.
    Expr* object = spill_always(hoist(method_call.object));
    auto* method = arena_.make<FieldExpr>(line);
    method->name = method_call.method;
    method->object = make_name(as<NameExpr>(*object).name, line);
    auto* call = arena_.make<CallExpr>(line);
    call->end_line = e->end_line;
    call->needs_statements = true;
    // The method is read into its own temporary before any argument is hoisted, so `o.m` is looked
    // up before the argument statements run.
    call->callee = spill_always(method);
    call->arguments.reserve(method_call.arguments.size() + 1);
    call->arguments.push_back(object);
    call->arguments.insert(call->arguments.end(), method_call.arguments.begin(), method_call.arguments.end());
    e = call;
  }
  // Slots are gathered in the order for_each_child visits them, and that order is treated as the
  // order of evaluation below.
  std::vector<Expr**> slots;
  for_each_child(*e, [&](Expr*& child) { slots.push_back(&child); });
  std::size_t last = slots.size();
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if ((*slots[i])->needs_statements) last = i;
  }
  // Children before the last one that needs statements are spilled, except constants and
  // functions. Only the last such child is hoisted in place, and later children stay as they are.
  for (std::size_t i = 0; i < last; ++i) *slots[i] = spill(hoist(*slots[i]));
  if (last < slots.size()) *slots[last] = hoist(*slots[last]);
  // Clearing the flag makes a second hoist of the same node return at once.
  e->needs_statements = false;
  return e;
}

// Declares `local tN` with no value, then nested if/else statements assign to it. Branches [a, b,
// c, d, e] from `if a then b elseif c then d else e` give `local t1 if a then t1 = b else if c
// then t1 = d else t1 = e end end`.
Expr* Hoister::hoist_if(IfElseExpr& e) {
  std::string result = temp();
  printer_.word("local", e.line);
  printer_.word(result);
  hoist_branch(e.branches, 0, result);
  return make_name(std::move(result), e.line);
}

// `branches` holds condition/value pairs followed by the final else value, and `index` points at a
// condition. When index + 3 equals the size, the else value comes next; otherwise another
// condition follows.
void Hoister::hoist_branch(std::vector<Expr*>& branches, std::size_t index, const std::string& result) {
  // The condition is hoisted before `if` is written, so its own statements come ahead of the `if`.
  Expr* condition = hoist(branches[index]);
  printer_.word("if");
  printer_.expr(*condition);
  printer_.word("then");
  assign_to(result, branches[index + 1]);
  printer_.word("else");
  if (index + 3 == branches.size()) {
    assign_to(result, branches[index + 2]);
  } else {
    hoist_branch(branches, index + 2, result);
  }
  printer_.word("end");
}

// The value is hoisted here, inside the branch already opened, so its statements run only when
// that branch is taken.
void Hoister::assign_to(const std::string& name, Expr* value) {
  Expr* simple = hoist(value);
  printer_.word(name, simple->line);
  printer_.word("=");
  printer_.expr(*simple);
}

// `a and b` becomes `local t = a if t then t = b end`, and `or` uses `if not t`. The right side is
// hoisted inside the `if`, which keeps the short-circuit.
Expr* Hoister::hoist_logical(BinaryExpr& e) {
  Expr* left = hoist(e.left);
  std::string result = temp();
  printer_.word("local", e.line);
  printer_.word(result);
  printer_.word("=");
  printer_.expr(*left);
  printer_.word(e.op == BinaryOp::logical_and ? "if" : "if not");
  printer_.word(result);
  printer_.word("then");
  assign_to(result, e.right);
  printer_.word("end");
  return make_name(std::move(result), e.line);
}

}  // namespace vexa_script::luau
