// The statement lowering of Luau to Lua 5.1, which drives the hoisting pass
// (hoisting.hpp) and the printer (printer.hpp):
// - `for ... in` calls a runtime helper, which carries Luau's iteration
//   (__iter, table iteration);
// - `continue` becomes a break out of a one-pass `repeat ... until true` wrapped
//   around the loop body, with a flag when a real break must leave the loop too;
// - compound assignment evaluates the target's prefix and key once;
// - a statement whose if-expressions need statements gets its own do ... end,
//   so that the hoisted temporaries do not use up Lua 5.1's 200 active locals;
// - every loop iteration, function entry and return counts one step on the
//   chunk's step counter (runtime/steps.hpp), on the line already being written;
// - a numeric for whose step is not a nonzero finite number known here is
//   written out as Luau runs it (see numeric_for_any_step);
// - a table constructor with a repeated key stores what Luau would (see
//   winning_constants in printer.cpp);
// - a table constructor with a literal nil list item, or ending in a call or
//   `...`, gets the length Luau gives it (see list_shape in printer.cpp);
// - a local that only ever holds vectors and never escapes is three number
//   locals with component-wise arithmetic (see vector_locals.hpp).
// Left as the VM does it, because matching Luau would cost every script:
// - `t == t` is true without calling __eq (the VM compares identity first);
//   routing every == through a helper would slow all comparisons for the sake
//   of an __eq that calls the same object unequal;
// - `return f(x)` is a proper tail call, so tail recursion without end stops at
//   the step limit rather than with "stack overflow"; defeating it would put an
//   extra call on every `return f(x)`, and only scripts that count on the
//   overflow error notice (non-tail recursion does end in "stack overflow");
// - `<`, `<=`, `>`, `>=` on two texts are one VM instruction whatever their
//   length (see lib/work_budget.hpp for what that costs);
// - a library function's argument error in `return lib.f(x)` names the
//   function but not the line: the tail call has left the frame (a helper's
//   call in a return is parenthesised instead, see calls_one_value_helper);
// - comparison errors read "attempt to compare nil with number" where Luau
//   writes "attempt to compare nil < number": the VM raises them;
// - a constructor whose list items are all single values and none a literal
//   nil gets the VM's length: when a computed item turns out nil, it may be
//   another border than Luau's (checking every constructor would cost every
//   list built).
// `error(value)` raises a value that is not a text unchanged, as Luau does.
#include "vexa_script/luau/emitter.hpp"

#include <cassert>
#include <cmath>
#include <string>
#include <vector>

#include "vexa_script/luau/hoisting.hpp"
#include "vexa_script/luau/lua51_folding.hpp"
#include "vexa_script/luau/printer.hpp"
#include "vexa_script/luau/vector_locals.hpp"
#include "vexa_script/runtime/vector.hpp"

namespace vexa_script::luau {

namespace {

// Lua 5.1 would read a statement that opens with '(' as a call of the previous
// statement's last expression; such statements go inside do ... end (a ';' will
// not do: Lua 5.1 refuses one at the start of a block).
bool starts_with_paren(const Expr& expr) {
  const Expr* cursor = &expr;
  while (true) {
    switch (cursor->kind) {
      case ExprKind::field:
        cursor = as<FieldExpr>(*cursor).object;
        continue;
      case ExprKind::index:
        cursor = as<IndexExpr>(*cursor).object;
        continue;
      case ExprKind::call:
        cursor = as<CallExpr>(*cursor).callee;
        continue;
      case ExprKind::method_call:
        cursor = as<MethodCallExpr>(*cursor).object;
        continue;
      default:
        return cursor->kind == ExprKind::paren;
    }
  }
}

bool any_spills(const std::vector<Expr*>& list) {
  for (const auto& e : list) {
    if (e->needs_statements) return true;
  }
  return false;
}

// Statements (other than local, loops' own conditions and compound assignment,
// which scope their temporaries themselves) whose lowering declares temporaries
// in the enclosing block.
bool spills_outside_its_block(const Stat& s) {
  switch (s.kind) {
    case StatKind::call:
      return as<CallStat>(s).call->needs_statements;
    case StatKind::assign:
      return any_spills(as<AssignStat>(s).targets) || any_spills(as<AssignStat>(s).values);
    case StatKind::return_values:
      return any_spills(as<ReturnStat>(s).values);
    case StatKind::numeric_for:
      return any_spills(as<NumericForStat>(s).range);
    case StatKind::generic_for:
      return any_spills(as<GenericForStat>(s).values);
    case StatKind::if_chain: {
      const Expr* condition = as<IfStat>(s).clauses.front().condition;
      return condition && condition->needs_statements;
    }
    default:
      return false;
  }
}

// Whether an expression names one of `names` or holds a function (whose body
// could); conservative on purpose.
bool mentions_any(Expr& expr, const std::vector<std::string>& names) {
  if (expr.kind == ExprKind::function) return true;
  if (expr.kind == ExprKind::name) {
    for (const auto& name : names) {
      if (as<NameExpr>(expr).name == name) return true;
    }
  }
  bool found = false;
  for_each_child(expr, [&](Expr* child) { found = found || mentions_any(*child, names); });
  return found;
}

bool mentions_any(const std::vector<Expr*>& list, const std::vector<std::string>& names) {
  for (const auto& e : list) {
    if (mentions_any(*e, names)) return true;
  }
  return false;
}

// Whether the expression is written as a call of a runtime helper that
// answers one value (concatenation, //, #, interpolation).
bool calls_one_value_helper(const Expr& expr) {
  switch (expr.kind) {
    case ExprKind::binary: {
      const BinaryOp op = as<BinaryExpr>(expr).op;
      return op == BinaryOp::concat || op == BinaryOp::floor_divide;
    }
    case ExprKind::unary:
      return as<UnaryExpr>(expr).op == UnaryOp::length;
    case ExprKind::interpolate:
      return true;
    default:
      return false;
  }
}

class Emitter final : public FunctionBodyWriter {
 public:
  Emitter(Arena& arena, const VectorLocals& vectors)
      : arena_(arena), vectors_(vectors), printer_(*this), hoister_(printer_, arena) {}

  std::string run(Block& chunk) {
    block(chunk, false);
    return printer_.finish();
  }

 private:
  struct LoopState {
    bool wrapped = false;    // the body sits in a one-pass repeat for continue
    std::string break_flag;  // set before breaking out of the wrapper
  };

  // --- statements ---
  void block(Block& body, bool wrap_last) {
    for (Stat* statement : body.statements) {
      if (wrap_last && ends_block(*statement)) {
        printer_.word("do", statement->line);
        stat(*statement);
        printer_.word("end");
      } else {
        stat(*statement);
      }
    }
  }

  void statements_range(Block& body, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) stat(*body.statements[i]);
  }

  void stat(Stat& s) {
    const Expr* first = s.kind == StatKind::call       ? as<CallStat>(s).call
                        : s.kind == StatKind::assign   ? as<AssignStat>(s).targets[0]
                        : s.kind == StatKind::compound ? as<CompoundStat>(s).target
                                                       : nullptr;
    // A statement that spills into temporaries gets its own block, so that the
    // temporaries do not count against Lua 5.1's 200 active locals.
    if ((first && starts_with_paren(*first)) || spills_outside_its_block(s)) {
      printer_.word("do", s.line);
      stat_body(s);
      printer_.word("end");
      return;
    }
    stat_body(s);
  }

  void stat_body(Stat& s) {
    switch (s.kind) {
      case StatKind::call:
        printer_.expr(*hoister_.hoist(as<CallStat>(s).call));
        break;
      case StatKind::local:
        local(as<LocalStat>(s));
        break;
      case StatKind::assign:
        assign(as<AssignStat>(s));
        break;
      case StatKind::compound:
        compound(as<CompoundStat>(s));
        break;
      case StatKind::do_block:
        printer_.word("do", s.line);
        block(as<DoStat>(s).body, false);
        printer_.word("end", s.end_line);
        break;
      case StatKind::while_loop:
        while_loop(as<WhileStat>(s));
        break;
      case StatKind::repeat_loop:
        repeat_loop(as<RepeatStat>(s));
        break;
      case StatKind::if_chain:
        if_chain(as<IfStat>(s));
        break;
      case StatKind::numeric_for:
        numeric_for(as<NumericForStat>(s));
        break;
      case StatKind::generic_for:
        generic_for(as<GenericForStat>(s));
        break;
      case StatKind::function_declaration: {
        // a.b:c is written a.b.c with self as the first parameter,
        // which the parser has already put in place.
        const auto& declaration = as<FunctionStat>(s);
        std::string path = declaration.path[0];
        for (std::size_t i = 1; i < declaration.path.size(); ++i) path += "." + declaration.path[i];
        printer_.word("function", s.line);
        printer_.word(path);
        function_body(*declaration.function);
        break;
      }
      case StatKind::local_function:
        printer_.word("local function", s.line);
        printer_.word(as<LocalFunctionStat>(s).name);
        function_body(*as<LocalFunctionStat>(s).function);
        break;
      case StatKind::return_values: {
        auto& values = as<ReturnStat>(s).values;
        hoister_.hoist_list(values);
        printer_.at(s.line);
        printer_.count_step();
        printer_.word("return", s.line);
        if (values.size() == 1 && calls_one_value_helper(*values.front())) {
          // Not a tail call, so the helper's errors keep this line.
          printer_.word("(");
          printer_.expr(*values.front());
          printer_.word(")");
        } else {
          printer_.expression_list(values);
        }
        break;
      }
      case StatKind::break_loop: {
        assert(!loops_.empty());
        const LoopState& loop = loops_.back();
        if (loop.wrapped) {
          printer_.word(loop.break_flag, s.line);
          printer_.word("= true");
        }
        printer_.word("break", s.line);
        break;
      }
      case StatKind::continue_loop:
        assert(!loops_.empty() && loops_.back().wrapped);
        printer_.word("break", s.line);
        break;
    }
  }

  void local(LocalStat& s) {
    if (vectors_.declares_scalar(s)) {
      printer_.word("local", s.line);
      components_target(s.names[0]);
      components(*s.values[0]);
      return;
    }
    bool needs = false;
    for (const Expr* value : s.values) needs |= value->needs_statements;
    if (needs && !mentions_any(s.values, s.names)) {
      // local a = <spilling value>: declare first and fill the names inside a
      // block that ends the temporaries' scope. Only when the values cannot see
      // the new names (none mentioned, no function that could capture them).
      printer_.word("local", s.line);
      printer_.names(s.names);
      printer_.word("do");
      hoister_.hoist_list(s.values);
      printer_.names(s.names);
      printer_.word("=");
      printer_.expression_list(s.values);
      printer_.word("end");
      return;
    }
    hoister_.hoist_list(s.values);
    printer_.word("local", s.line);
    printer_.names(s.names);
    if (!s.values.empty()) {
      printer_.word("=");
      printer_.expression_list(s.values);
    }
  }

  void assign(AssignStat& s) {
    if (s.targets.size() == 1 && s.targets[0]->kind == ExprKind::name && vectors_.is_scalar(as<NameExpr>(*s.targets[0]))) {
      printer_.at(s.line);
      components_target(as<NameExpr>(*s.targets[0]).name);
      components(*s.values[0]);
      return;
    }
    bool needs = false;
    for (const Expr* target : s.targets) needs |= target->needs_statements;
    for (const Expr* value : s.values) needs |= value->needs_statements;
    if (needs) {
      // Targets' prefixes and keys are evaluated before the values.
      for (Expr* target : s.targets) {
        for_each_child(*target, [&](Expr*& part) { part = hoister_.spill(hoister_.hoist(part)); });
        target->needs_statements = false;
      }
      hoister_.hoist_list(s.values);
    }
    for (std::size_t i = 0; i < s.targets.size(); ++i) {
      if (i > 0) printer_.word(",");
      printer_.expr(*s.targets[i]);
    }
    printer_.word("=");
    printer_.expression_list(s.values);
  }

  void compound(CompoundStat& s) {
    Expr& target = *s.target;
    if (target.kind == ExprKind::name && vectors_.is_scalar(as<NameExpr>(target))) {
      auto* value = arena_.make<BinaryExpr>(s.line);
      value->op = s.op;
      value->left = &target;  // the analysis knows this node
      value->right = s.value;
      printer_.at(s.line);
      components_target(as<NameExpr>(target).name);
      components(*value);
      return;
    }
    const int line = s.line;
    const bool value_needs = s.value->needs_statements;
    bool simple_target = target.kind == ExprKind::name;
    if (target.kind == ExprKind::field) simple_target = as<FieldExpr>(target).object->kind == ExprKind::name;
    if (target.kind == ExprKind::index) {
      const auto& index = as<IndexExpr>(target);
      simple_target = index.object->kind == ExprKind::name &&
                      (is_constant(*index.key) || index.key->kind == ExprKind::name);
    }
    bool opened = false;
    if (!simple_target || value_needs) {
      printer_.word("do", line);
      opened = true;
      if (target.kind != ExprKind::name) {
        // The target is read and written: a function key must be one closure,
        // so only constants stay in place.
        for_each_child(target, [&](Expr*& part) { part = hoister_.spill_unless_constant(hoister_.hoist(part)); });
        target.needs_statements = false;
      }
    }
    Expr* current = nullptr;
    if (value_needs) {
      // Luau reads the target before it evaluates the value.
      current = hoister_.spill_always(copy_target(target));
      s.value = hoister_.hoist(s.value);
    } else {
      current = copy_target(target);
    }
    printer_.expr(target);
    printer_.word("=");
    binary_value(s.op, *current, *s.value, line);
    if (opened) printer_.word("end", s.end_line);
  }

  // The place a compound assignment writes; its parts are names or constants here.
  Expr* copy_target(const Expr& target) {
    switch (target.kind) {
      case ExprKind::nil:
        return arena_.make<NilExpr>(as<NilExpr>(target));
      case ExprKind::boolean:
        return arena_.make<BooleanExpr>(as<BooleanExpr>(target));
      case ExprKind::number:
        return arena_.make<NumberExpr>(as<NumberExpr>(target));
      case ExprKind::string:
        return arena_.make<StringExpr>(as<StringExpr>(target));
      case ExprKind::name:
        return arena_.make<NameExpr>(as<NameExpr>(target));
      case ExprKind::field: {
        auto* copy = arena_.make<FieldExpr>(as<FieldExpr>(target));
        copy->object = copy_target(*copy->object);
        return copy;
      }
      case ExprKind::index: {
        auto* copy = arena_.make<IndexExpr>(as<IndexExpr>(target));
        copy->object = copy_target(*copy->object);
        copy->key = copy_target(*copy->key);
        return copy;
      }
      default:
        assert(false && "a compound target's parts are names or constants");
        return nullptr;
    }
  }

  // left op right, where right is wrapped so that it stays one operand.
  void binary_value(BinaryOp op, Expr& left, Expr& right, int line) {
    if (op == BinaryOp::concat || op == BinaryOp::floor_divide) {
      printer_.helper(op == BinaryOp::concat ? runtime::Helper::concat : runtime::Helper::floor_divide, line);
      printer_.glue('(');
      printer_.expr(left);
      printer_.word(",");
      printer_.single(right);
      printer_.word(")");
      return;
    }
    printer_.expr(left);
    printer_.word(binary_spelling(op));
    printer_.word("(", right.line);
    printer_.expr(right);
    printer_.word(")");
  }

  void loop_body(Loop& loop, int end_line) {
    LoopState state;
    if (loop.has_continue) {
      state.wrapped = true;
      if (loop.has_break) state.break_flag = hoister_.temp();
    }
    loops_.push_back(state);
    printer_.count_step();
    if (state.wrapped) {
      if (!state.break_flag.empty()) {
        printer_.word("local");
        printer_.word(state.break_flag);
        printer_.word("= false");
      }
      printer_.word("repeat");
      block(loop.body, false);
      printer_.word("until true", end_line);
      if (!state.break_flag.empty()) {
        printer_.word("if");
        printer_.word(state.break_flag);
        printer_.word("then break end");
      }
    } else {
      block(loop.body, false);
    }
    loops_.pop_back();
  }

  void while_loop(WhileStat& s) {
    if (s.condition->needs_statements) {
      printer_.word("while true do", s.line);
      Expr* condition = hoister_.hoist(s.condition);
      printer_.word("if not (");
      printer_.expr(*condition);
      printer_.word(") then break end");
    } else {
      printer_.word("while", s.line);
      printer_.expr(*s.condition);
      printer_.word("do", s.do_line);
    }
    loop_body(s, s.end_line);
    printer_.word("end", s.end_line);
  }

  void repeat_loop(RepeatStat& s) {
    printer_.word("repeat", s.line);
    printer_.count_step();
    const bool condition_needs = s.condition->needs_statements;
    if (s.has_continue) {
      // Locals that the condition reads stay outside the wrapper; the parser
      // made sure no continue jumps over them.
      loops_.push_back(LoopState{});  // a break here is outside the wrapper
      statements_range(s.body, 0, s.repeat_split);
      loops_.pop_back();
      LoopState state;
      state.wrapped = true;
      if (s.has_break) state.break_flag = hoister_.temp();
      loops_.push_back(state);
      if (!state.break_flag.empty()) {
        printer_.word("local");
        printer_.word(state.break_flag);
        printer_.word("= false");
      }
      printer_.word("repeat");
      statements_range(s.body, s.repeat_split, s.body.statements.size());
      printer_.word("until true", s.do_line);
      if (!state.break_flag.empty()) {
        printer_.word("if");
        printer_.word(state.break_flag);
        printer_.word("then break end");
      }
      loops_.pop_back();
    } else {
      loops_.push_back(LoopState{});
      block(s.body, condition_needs);
      loops_.pop_back();
    }
    Expr* condition = hoister_.hoist(s.condition);
    printer_.word("until", s.do_line);
    printer_.expr(*condition);
  }

  void if_chain(IfStat& s) {
    int extra_ends = 0;
    for (std::size_t i = 0; i < s.clauses.size(); ++i) {
      IfClause& clause = s.clauses[i];
      if (!clause.condition) {
        printer_.word("else", clause.line);
        block(clause.body, false);
        continue;
      }
      if (i > 0 && clause.condition->needs_statements) {
        // elseif whose condition needs statements: else + nested if.
        printer_.word("else", clause.line);
        ++extra_ends;
        clause.condition = hoister_.hoist(clause.condition);
        printer_.word("if");
      } else if (i > 0) {
        printer_.word("elseif", clause.line);
      } else {
        clause.condition = hoister_.hoist(clause.condition);
        printer_.word("if", clause.line);
      }
      printer_.expr(*clause.condition);
      printer_.word("then");
      block(clause.body, false);
    }
    printer_.word("end", s.end_line);
    for (int i = 0; i < extra_ends; ++i) printer_.word("end");
  }

  void numeric_for(NumericForStat& s) {
    hoister_.hoist_list(s.range);
    if (s.range.size() == 3) {
      const auto step = lua51_folded(*s.range[2]);
      if (!step || !std::isfinite(*step) || *step == 0) return numeric_for_any_step(s);
    }
    printer_.word("for", s.line);
    printer_.word(s.variable);
    printer_.word("=");
    printer_.expression_list(s.range);
    printer_.word("do", s.do_line);
    loop_body(s, s.end_line);
    printer_.word("end", s.end_line);
  }

  // Lua 5.1 starts a numeric for at (start - step) + step, which is NaN for an
  // infinite step, and never enters the loop for a NaN step, where Luau runs
  // the first iteration whenever the start passes the test; LuaJIT takes a
  // zero step by its sign (upwards for 0), where Luau takes any step that is
  // not above zero as downwards, so a zero step enters the loop when the start
  // is not below the limit and never leaves it. A step that is not a nonzero
  // finite number known here therefore gets Luau's loop written out; an
  // empty for loop over the same values first raises the VM's own errors for
  // values that are not numbers.
  void numeric_for_any_step(NumericForStat& s) {
    const std::string index = hoister_.temp();
    const std::string limit = hoister_.temp();
    const std::string step = hoister_.temp();
    const std::string upward = hoister_.temp();
    printer_.word("do local", s.line);
    printer_.word(index + ", " + limit + ", " + step + " =");
    printer_.expression_list(s.range);
    printer_.word("for " + hoister_.temp() + " = " + index + ", " + limit + ", " + step + " do break end");
    printer_.word(index + ", " + limit + ", " + step + " = " + index + " + 0, " + limit + " + 0, " + step + " + 0");
    printer_.word("local " + upward + " = " + step + " > 0");
    printer_.word("while (" + upward + " and " + index + " <= " + limit + ") or (not " + upward + " and " + limit +
                  " <= " + index + ")");
    printer_.word("do", s.do_line);
    printer_.word("local " + s.variable + " = " + index + " do");
    loop_body(s, s.end_line);
    printer_.word("end", s.end_line);
    printer_.word(index + " = " + index + " + " + step + " end end");
  }

  void generic_for(GenericForStat& s) {
    hoister_.hoist_list(s.values);
    printer_.word("for", s.line);
    printer_.names(s.names);
    printer_.word("in");
    printer_.helper(runtime::Helper::iterate, s.values.front()->line);
    printer_.glue('(');
    printer_.expression_list(s.values);
    printer_.word(")");
    printer_.word("do", s.do_line);
    loop_body(s, s.end_line);
    printer_.word("end", s.end_line);
  }

  // --- vectors kept as numbers (vector_locals.hpp) ---
  // Each component is what the vector's metamethods compute: every result
  // rounded to a float, a number beside * and / rounded first.
  void components_target(const std::string& local) {
    printer_.word(component_name(local, 0) + ", " + component_name(local, 1) + ", " + component_name(local, 2) + " =");
  }

  void components(Expr& e) {
    for (int axis = 0; axis < 3; ++axis) {
      if (axis > 0) printer_.word(",");
      component(e, axis);
    }
  }

  void rounded(Expr& e) {
    if (e.kind == ExprKind::number) {
      // A literal is rounded here, once.
      auto* folded = arena_.make<NumberExpr>(e.line);
      folded->value = runtime::to_component(as<NumberExpr>(e).value);
      printer_.expr(*folded);
      return;
    }
    printer_.helper(runtime::Helper::vector_round, e.line);
    printer_.glue('(');
    printer_.expr(e);
    printer_.word(")");
  }

  void component(Expr& e, int axis) {
    switch (e.kind) {
      case ExprKind::name:
        printer_.word(component_name(as<NameExpr>(e).name, axis), e.line);
        return;
      case ExprKind::paren:
        component(*as<ParenExpr>(e).inner, axis);
        return;
      case ExprKind::unary:
        printer_.word("(-", e.line);
        component(*as<UnaryExpr>(e).operand, axis);
        printer_.word(")");
        return;
      case ExprKind::binary: {
        auto& binary = as<BinaryExpr>(e);
        printer_.helper(runtime::Helper::vector_round, e.line);
        printer_.glue('(');
        if (vectors_.is_vector(*binary.left)) {
          component(*binary.left, axis);
        } else {
          rounded(*binary.left);
        }
        printer_.word(binary_spelling(binary.op), e.end_line);
        if (vectors_.is_vector(*binary.right)) {
          component(*binary.right, axis);
        } else {
          rounded(*binary.right);
        }
        printer_.word(")");
        return;
      }
      case ExprKind::call: {
        // vector.create of known numbers; the library is still read here, so
        // that a host function in its place fails where it did.
        auto& call = as<CallExpr>(e);
        if (axis == 2 && call.arguments.size() == 2) {
          printer_.word("0", e.line);
          return;
        }
        if (axis > 0) return rounded(*call.arguments[axis]);
        printer_.word("(", e.line);
        printer_.expr(*call.callee);
        printer_.word("and");
        rounded(*call.arguments[0]);
        printer_.word(")", e.end_line);
        return;
      }
      default:
        assert(false && "not a vector expression");
        return;
    }
  }

  bool write_own(Expr& e) override {
    if (e.kind == ExprKind::field) {
      auto& field = as<FieldExpr>(e);
      const int axis = component_axis(field.name);
      if (axis < 0 || !vectors_.is_vector(*field.object) || !vectors_.mentions_scalar(*field.object)) return false;
      component(*field.object, axis);
      return true;
    }
    if (!vectors_.is_vector(e) || !vectors_.mentions_scalar(e)) return false;
    // Where such a vector is needed as a value, it is made from its components.
    printer_.helper(runtime::Helper::vector_new, e.line);
    printer_.glue('(');
    components(e);
    printer_.word(")");
    return true;
  }

  void function_body(Function& function) override {
    printer_.word("(");
    printer_.names(function.parameters);
    if (function.is_vararg) {
      if (!function.parameters.empty()) printer_.word(",");
      printer_.word("...");
    }
    printer_.word(")");
    std::vector<LoopState> outer_loops;
    outer_loops.swap(loops_);
    printer_.count_step();
    block(function.body, false);
    loops_.swap(outer_loops);
    // A return counts itself; falling off the end is a return too.
    const auto& statements = function.body.statements;
    if (statements.empty() || statements.back()->kind != StatKind::return_values) printer_.count_step();
    printer_.word("end", function.end_line);
  }

  Arena& arena_;
  const VectorLocals& vectors_;
  Printer printer_;
  Hoister hoister_;
  std::vector<LoopState> loops_;
};

}  // namespace

std::string emit(Block& chunk, Arena& arena) {
  const VectorLocals vectors(chunk);
  Emitter emitter(arena, vectors);
  return emitter.run(chunk);
}

}  // namespace vexa_script::luau
