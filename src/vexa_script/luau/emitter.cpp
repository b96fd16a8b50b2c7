// Lowering of Luau to Lua 5.1 source:
// - `..`, `#`, `//` and `for ... in` call runtime helpers, which carry Luau's
//   meaning (number texts, __len, vectors, __iter, table iteration);
// - `continue` becomes a break out of a one-pass `repeat ... until true` wrapped
//   around the loop body, with a flag when a real break must leave the loop too;
// - compound assignment evaluates the target's prefix and key once;
// - an if-expression whose branch values cannot be false or nil becomes
//   `c and v or e`; any other is lowered to statements before the statement that
//   holds it, spilling the operands evaluated before it into temporaries so the
//   order of evaluation and short-circuiting stay Luau's; a statement that
//   needs such temporaries gets its own do ... end so they do not use up Lua
//   5.1's 200 active locals;
// - every loop iteration, function entry and return counts one step on the
//   chunk's step counter (runtime/steps.hpp), on the line already being written;
// - a number expression Lua 5.1 would fold to -0 reads a local made at run
//   time instead, since 5.1 keeps one constant for 0 and -0;
// - a numeric for whose step is not a finite number known here is written out
//   as Luau runs it (see numeric_for_any_step).
// Left as the VM does it, because matching Luau would cost every script:
// - `t == t` is true without calling __eq (the VM compares identity first);
//   routing every == through a helper would slow all comparisons for the sake
//   of an __eq that calls the same object unequal;
// - `return f(x)` is a proper tail call, so tail recursion without end stops at
//   the step limit rather than with "stack overflow"; defeating it would put an
//   extra call on every `return f(x)`, and only scripts that count on the
//   overflow error notice (non-tail recursion does end in "stack overflow");
// - `<`, `<=`, `>`, `>=` on two texts are one VM instruction whatever their
//   length (see lib/work_budget.hpp for what that costs).
#include "vexa_script/luau/emitter.hpp"

#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>

#include "vexa_script/runtime/helper_names.hpp"

namespace vexa_script::luau {

namespace {

using runtime::Helper;

std::string_view binary_spelling(BinaryOp op) {
  switch (op) {
    case BinaryOp::add:
      return "+";
    case BinaryOp::subtract:
      return "-";
    case BinaryOp::multiply:
      return "*";
    case BinaryOp::divide:
      return "/";
    case BinaryOp::floor_divide:
      return "//";
    case BinaryOp::modulo:
      return "%";
    case BinaryOp::power:
      return "^";
    case BinaryOp::concat:
      return "..";
    case BinaryOp::equal:
      return "==";
    case BinaryOp::not_equal:
      return "~=";
    case BinaryOp::less:
      return "<";
    case BinaryOp::less_equal:
      return "<=";
    case BinaryOp::greater:
      return ">";
    case BinaryOp::greater_equal:
      return ">=";
    case BinaryOp::logical_and:
      return "and";
    case BinaryOp::logical_or:
      return "or";
  }
  return "?";
}

bool is_multi_value(const Expr& expr) {
  return expr.kind == ExprKind::call || expr.kind == ExprKind::method_call || expr.kind == ExprKind::vararg;
}

bool is_constant(const Expr& expr) {
  return expr.kind == ExprKind::nil || expr.kind == ExprKind::boolean || expr.kind == ExprKind::number ||
         expr.kind == ExprKind::string;
}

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

// The value Lua 5.1's code generator folds an expression to, following its rules:
// numerals (parenthesised or not) under + - * / % ^ and unary minus fold, except a
// division or modulo by zero and a result that is NaN.
std::optional<double> lua51_folded(const Expr& expr) {
  switch (expr.kind) {
    case ExprKind::number:
      return as<NumberExpr>(expr).value;
    case ExprKind::paren:
      return lua51_folded(*as<ParenExpr>(expr).inner);
    case ExprKind::unary: {
      if (as<UnaryExpr>(expr).op != UnaryOp::negate) return std::nullopt;
      const auto value = lua51_folded(*as<UnaryExpr>(expr).operand);
      if (!value) return std::nullopt;
      return -*value;
    }
    case ExprKind::binary:
      break;
    default:
      return std::nullopt;
  }
  const auto& binary = as<BinaryExpr>(expr);
  const BinaryOp op = binary.op;
  if (op != BinaryOp::add && op != BinaryOp::subtract && op != BinaryOp::multiply && op != BinaryOp::divide &&
      op != BinaryOp::modulo && op != BinaryOp::power) {
    return std::nullopt;
  }
  const auto left = lua51_folded(*binary.left);
  if (!left) return std::nullopt;
  const auto right = lua51_folded(*binary.right);
  if (!right) return std::nullopt;
  const double a = *left;
  const double b = *right;
  double result = 0;
  switch (op) {
    case BinaryOp::add:
      result = a + b;
      break;
    case BinaryOp::subtract:
      result = a - b;
      break;
    case BinaryOp::multiply:
      result = a * b;
      break;
    case BinaryOp::divide:
      if (b == 0) return std::nullopt;
      result = a / b;
      break;
    case BinaryOp::modulo:
      if (b == 0) return std::nullopt;
      result = a - std::floor(a / b) * b;
      break;
    default:
      result = std::pow(a, b);
      break;
  }
  if (std::isnan(result)) return std::nullopt;
  return result;
}

// Lua 5.1 keeps one constant per number value in a function, and -0 == 0: a
// folded -0 would share a slot with 0 (whichever came first wins for both).
bool folds_to_negative_zero(const Expr& expr) {
  if (expr.kind != ExprKind::unary && expr.kind != ExprKind::binary && expr.kind != ExprKind::paren &&
      expr.kind != ExprKind::number) {
    return false;
  }
  const auto value = lua51_folded(expr);
  return value && *value == 0 && std::signbit(*value);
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

bool is_known_string(const Expr& expr) { return expr.kind == ExprKind::string || expr.kind == ExprKind::interpolate; }

std::string number_literal(double value) {
  if (std::isinf(value)) return "1e999";  // Lua 5.1 reads it as infinity
  // Shortest text that reads back to the same double.
  char buffer[64];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, written.ptr);
}

std::string quote(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + 2);
  out += '"';
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (byte < 0x20 || byte == 0x7F) {
      // Always three digits, so a digit that follows is not read into the escape.
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\%03u", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

class Emitter {
 public:
  explicit Emitter(Arena& arena) : arena_(arena) {}

  std::string run(Block& chunk) {
    block(chunk, false);
    std::string header;
    if (counts_steps_) {
      // The closure hands the counter to the machine (runtime/steps.hpp).
      const auto counter = runtime::step_counter_local;
      header += "local ";
      header += counter;
      header += " = 0; local ";
      header += runtime::step_refill_local;
      header += " = ";
      header += runtime::runtime_global;
      header += ".";
      header += runtime::step_refill_field;
      header += "; ";
      header += counter;
      header += " = ";
      header += runtime::runtime_global;
      header += ".";
      header += runtime::step_bind_field;
      header += "(function() return ";
      header += counter;
      header += " end); ";
    }
    if (used_negative_zero_) {
      // Made at run time so that no constant of the chunk is -0.
      header += "local ";
      header += negative_zero;
      header += " = 0; ";
      header += negative_zero;
      header += " = -";
      header += negative_zero;
      header += "; ";
    }
    for (int i = 0; i < static_cast<int>(Helper::count); ++i) {
      if (!used_[i]) continue;
      const auto info = runtime::helper_info[i];
      header += "local ";
      header += info.local;
      header += " = ";
      header += runtime::runtime_global;
      header += ".";
      header += info.field;
      header += "; ";
    }
    return header + out_;
  }

 private:
  struct LoopState {
    bool wrapped = false;    // the body sits in a one-pass repeat for continue
    std::string break_flag;  // set before breaking out of the wrapper
  };

  // --- output ---
  void at(int line) {
    while (line_ < line) {
      out_ += '\n';
      ++line_;
    }
  }
  void word(std::string_view text, int line) {
    at(line);
    word(text);
  }
  void word(std::string_view text) {
    if (!out_.empty() && out_.back() != '\n') out_ += ' ';
    out_ += text;
  }
  void helper(Helper which, int line) {
    used_[static_cast<int>(which)] = true;
    word(runtime::info(which).local, line);
  }
  // One interrupt point: a decrement, and a call into the machine only when the
  // counter has run out.
  void count_step() {
    counts_steps_ = true;
    if (step_text_.empty()) {
      const std::string counter(runtime::step_counter_local);
      step_text_ = counter + " = " + counter + " - 1 if " + counter + " < 0 then " + counter + " = " +
                   std::string(runtime::step_refill_local) + "(" + counter + ") end";
    }
    word(step_text_);
  }
  std::string temp() { return std::string(runtime::reserved_prefix) + "t" + std::to_string(++temp_counter_); }

  // --- statements ---
  void block(Block& body, bool wrap_last) {
    for (Stat* statement : body.statements) {
      if (wrap_last && ends_block(*statement)) {
        word("do", statement->line);
        stat(*statement);
        word("end");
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
      word("do", s.line);
      stat_body(s);
      word("end");
      return;
    }
    stat_body(s);
  }

  void stat_body(Stat& s) {
    switch (s.kind) {
      case StatKind::call:
        expr(*hoist(as<CallStat>(s).call));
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
        word("do", s.line);
        block(as<DoStat>(s).body, false);
        word("end", s.end_line);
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
        word("function", s.line);
        word(path);
        function_body(*declaration.function);
        break;
      }
      case StatKind::local_function:
        word("local function", s.line);
        word(as<LocalFunctionStat>(s).name);
        function_body(*as<LocalFunctionStat>(s).function);
        break;
      case StatKind::return_values: {
        auto& values = as<ReturnStat>(s).values;
        hoist_list(values);
        at(s.line);
        count_step();
        word("return", s.line);
        expression_list(values);
        break;
      }
      case StatKind::break_loop: {
        assert(!loops_.empty());
        const LoopState& loop = loops_.back();
        if (loop.wrapped) {
          word(loop.break_flag, s.line);
          word("= true");
        }
        word("break", s.line);
        break;
      }
      case StatKind::continue_loop:
        assert(!loops_.empty() && loops_.back().wrapped);
        word("break", s.line);
        break;
    }
  }

  void names(const std::vector<std::string>& list) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (i > 0) word(",");
      word(list[i]);
    }
  }

  void local(LocalStat& s) {
    bool needs = false;
    for (const Expr* value : s.values) needs |= value->needs_statements;
    if (needs && !mentions_any(s.values, s.names)) {
      // local a = <spilling value>: declare first and fill the names inside a
      // block that ends the temporaries' scope. Only when the values cannot see
      // the new names (none mentioned, no function that could capture them).
      word("local", s.line);
      names(s.names);
      word("do");
      hoist_list(s.values);
      names(s.names);
      word("=");
      expression_list(s.values);
      word("end");
      return;
    }
    hoist_list(s.values);
    word("local", s.line);
    names(s.names);
    if (!s.values.empty()) {
      word("=");
      expression_list(s.values);
    }
  }

  void assign(AssignStat& s) {
    bool needs = false;
    for (const Expr* target : s.targets) needs |= target->needs_statements;
    for (const Expr* value : s.values) needs |= value->needs_statements;
    if (needs) {
      // Targets' prefixes and keys are evaluated before the values.
      for (Expr* target : s.targets) {
        for_each_child(*target, [&](Expr*& part) { part = spill(hoist(part)); });
        target->needs_statements = false;
      }
      hoist_list(s.values);
    }
    for (std::size_t i = 0; i < s.targets.size(); ++i) {
      if (i > 0) word(",");
      expr(*s.targets[i]);
    }
    word("=");
    expression_list(s.values);
  }

  void compound(CompoundStat& s) {
    Expr& target = *s.target;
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
      word("do", line);
      opened = true;
      if (target.kind != ExprKind::name) {
        // The target is read and written: a function key must be one closure,
        // so only constants stay in place.
        for_each_child(target, [&](Expr*& part) { part = spill_unless_constant(hoist(part)); });
        target.needs_statements = false;
      }
    }
    Expr* current = nullptr;
    if (value_needs) {
      // Luau reads the target before it evaluates the value.
      current = spill_always(copy_target(target));
      s.value = hoist(s.value);
    } else {
      current = copy_target(target);
    }
    expr(target);
    word("=");
    binary_value(s.op, *current, *s.value, line);
    if (opened) word("end", s.end_line);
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
      helper(op == BinaryOp::concat ? Helper::concat : Helper::floor_divide, line);
      out_ += '(';
      expr(left);
      word(",");
      single(right);
      word(")");
      return;
    }
    expr(left);
    word(binary_spelling(op));
    word("(", right.line);
    expr(right);
    word(")");
  }

  void loop_body(Loop& loop, int end_line) {
    LoopState state;
    if (loop.has_continue) {
      state.wrapped = true;
      if (loop.has_break) state.break_flag = temp();
    }
    loops_.push_back(state);
    count_step();
    if (state.wrapped) {
      if (!state.break_flag.empty()) {
        word("local");
        word(state.break_flag);
        word("= false");
      }
      word("repeat");
      block(loop.body, false);
      word("until true", end_line);
      if (!state.break_flag.empty()) {
        word("if");
        word(state.break_flag);
        word("then break end");
      }
    } else {
      block(loop.body, false);
    }
    loops_.pop_back();
  }

  void while_loop(WhileStat& s) {
    if (s.condition->needs_statements) {
      word("while true do", s.line);
      Expr* condition = hoist(s.condition);
      word("if not (");
      expr(*condition);
      word(") then break end");
    } else {
      word("while", s.line);
      expr(*s.condition);
      word("do", s.do_line);
    }
    loop_body(s, s.end_line);
    word("end", s.end_line);
  }

  void repeat_loop(RepeatStat& s) {
    word("repeat", s.line);
    count_step();
    const bool condition_needs = s.condition->needs_statements;
    if (s.has_continue) {
      // Locals that the condition reads stay outside the wrapper; the parser
      // made sure no continue jumps over them.
      loops_.push_back(LoopState{});  // a break here is outside the wrapper
      statements_range(s.body, 0, s.repeat_split);
      loops_.pop_back();
      LoopState state;
      state.wrapped = true;
      if (s.has_break) state.break_flag = temp();
      loops_.push_back(state);
      if (!state.break_flag.empty()) {
        word("local");
        word(state.break_flag);
        word("= false");
      }
      word("repeat");
      statements_range(s.body, s.repeat_split, s.body.statements.size());
      word("until true", s.do_line);
      if (!state.break_flag.empty()) {
        word("if");
        word(state.break_flag);
        word("then break end");
      }
      loops_.pop_back();
    } else {
      loops_.push_back(LoopState{});
      block(s.body, condition_needs);
      loops_.pop_back();
    }
    Expr* condition = hoist(s.condition);
    word("until", s.do_line);
    expr(*condition);
  }

  void if_chain(IfStat& s) {
    int extra_ends = 0;
    for (std::size_t i = 0; i < s.clauses.size(); ++i) {
      IfClause& clause = s.clauses[i];
      if (!clause.condition) {
        word("else", clause.line);
        block(clause.body, false);
        continue;
      }
      if (i > 0 && clause.condition->needs_statements) {
        // elseif whose condition needs statements: else + nested if.
        word("else", clause.line);
        ++extra_ends;
        clause.condition = hoist(clause.condition);
        word("if");
      } else if (i > 0) {
        word("elseif", clause.line);
      } else {
        clause.condition = hoist(clause.condition);
        word("if", clause.line);
      }
      expr(*clause.condition);
      word("then");
      block(clause.body, false);
    }
    word("end", s.end_line);
    for (int i = 0; i < extra_ends; ++i) word("end");
  }

  void numeric_for(NumericForStat& s) {
    hoist_list(s.range);
    if (s.range.size() == 3) {
      const auto step = lua51_folded(*s.range[2]);
      if (!step || !std::isfinite(*step)) return numeric_for_any_step(s);
    }
    word("for", s.line);
    word(s.variable);
    word("=");
    expression_list(s.range);
    word("do", s.do_line);
    loop_body(s, s.end_line);
    word("end", s.end_line);
  }

  // Lua 5.1 starts a numeric for at (start - step) + step, which is NaN for an
  // infinite step, and never enters the loop for a NaN step, where Luau runs
  // the first iteration whenever the start passes the test. A step that is not
  // a finite number known here therefore gets Luau's loop written out; an
  // empty for loop over the same values first raises the VM's own errors for
  // values that are not numbers.
  void numeric_for_any_step(NumericForStat& s) {
    const std::string index = temp();
    const std::string limit = temp();
    const std::string step = temp();
    const std::string upward = temp();
    word("do local", s.line);
    word(index + ", " + limit + ", " + step + " =");
    expression_list(s.range);
    word("for " + temp() + " = " + index + ", " + limit + ", " + step + " do break end");
    word(index + ", " + limit + ", " + step + " = " + index + " + 0, " + limit + " + 0, " + step + " + 0");
    word("local " + upward + " = " + step + " > 0");
    word("while (" + upward + " and " + index + " <= " + limit + ") or (not " + upward + " and " + limit +
         " <= " + index + ")");
    word("do", s.do_line);
    word("local " + s.variable + " = " + index + " do");
    loop_body(s, s.end_line);
    word("end", s.end_line);
    word(index + " = " + index + " + " + step + " end end");
  }

  void generic_for(GenericForStat& s) {
    hoist_list(s.values);
    word("for", s.line);
    names(s.names);
    word("in");
    helper(Helper::iterate, s.values.front()->line);
    out_ += '(';
    expression_list(s.values);
    word(")");
    word("do", s.do_line);
    loop_body(s, s.end_line);
    word("end", s.end_line);
  }

  void function_body(Function& function) {
    word("(");
    names(function.parameters);
    if (function.is_vararg) {
      if (!function.parameters.empty()) word(",");
      word("...");
    }
    word(")");
    std::vector<LoopState> outer_loops;
    outer_loops.swap(loops_);
    count_step();
    block(function.body, false);
    loops_.swap(outer_loops);
    // A return counts itself; falling off the end is a return too.
    const auto& statements = function.body.statements;
    if (statements.empty() || statements.back()->kind != StatKind::return_values) count_step();
    word("end", function.end_line);
  }

  // --- expressions ---
  void expression_list(const std::vector<Expr*>& list) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (i > 0) word(",");
      expr(*list[i]);
    }
  }

  // An expression as one value even where Lua would expand it (last argument).
  void single(Expr& e) {
    if (is_multi_value(e)) {
      word("(", e.line);
      expr(e);
      word(")");
    } else {
      expr(e);
    }
  }

  void arguments(const std::vector<Expr*>& list) {
    out_ += '(';
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (i > 0) word(",");
      expr(*list[i]);
    }
  }

  void expr(Expr& e) {
    assert(!e.needs_statements || e.kind == ExprKind::function);
    if (folds_to_negative_zero(e)) {
      used_negative_zero_ = true;
      word(negative_zero, e.line);
      return;
    }
    switch (e.kind) {
      case ExprKind::nil:
        word("nil", e.line);
        break;
      case ExprKind::boolean:
        word(as<BooleanExpr>(e).value ? "true" : "false", e.line);
        break;
      case ExprKind::number:
        word(number_literal(as<NumberExpr>(e).value), e.line);
        break;
      case ExprKind::string:
        word(quote(as<StringExpr>(e).bytes), e.line);
        break;
      case ExprKind::vararg:
        word("...", e.line);
        break;
      case ExprKind::name:
        word(as<NameExpr>(e).name, e.line);
        break;
      case ExprKind::field: {
        auto& field = as<FieldExpr>(e);
        expr(*field.object);
        out_ += '.';
        out_ += field.name;
        break;
      }
      case ExprKind::index: {
        auto& index = as<IndexExpr>(e);
        expr(*index.object);
        out_ += '[';
        expr(*index.key);
        word("]", e.end_line);
        break;
      }
      case ExprKind::call: {
        auto& call = as<CallExpr>(e);
        expr(*call.callee);
        arguments(call.arguments);
        word(")", e.end_line);
        break;
      }
      case ExprKind::method_call: {
        auto& call = as<MethodCallExpr>(e);
        expr(*call.object);
        out_ += ':';
        out_ += call.method;
        arguments(call.arguments);
        word(")", e.end_line);
        break;
      }
      case ExprKind::function:
        word("function", e.line);
        function_body(*as<FunctionExpr>(e).function);
        break;
      case ExprKind::table:
        table(as<TableExpr>(e));
        break;
      case ExprKind::binary:
        binary(as<BinaryExpr>(e));
        break;
      case ExprKind::unary: {
        auto& unary = as<UnaryExpr>(e);
        if (unary.op == UnaryOp::length) {
          helper(Helper::length, e.line);
          out_ += '(';
          expr(*unary.operand);
          word(")");
        } else {
          word(unary.op == UnaryOp::negate ? "-" : "not", e.line);
          expr(*unary.operand);
        }
        break;
      }
      case ExprKind::paren:
        word("(", e.line);
        expr(*as<ParenExpr>(e).inner);
        word(")", e.end_line);
        break;
      case ExprKind::if_else: {
        // Every branch value but the last is sure to be truthy (see finish()).
        const auto& branches = as<IfElseExpr>(e).branches;
        word("(", e.line);
        const std::size_t count = branches.size();
        for (std::size_t i = 0; i + 1 < count; i += 2) {
          word("(");
          expr(*branches[i]);
          word(") and");
          expr(*branches[i + 1]);
          word("or");
        }
        word("(");
        expr(*branches[count - 1]);
        word(")");
        word(")");
        break;
      }
      case ExprKind::interpolate:
        interpolation(as<InterpolateExpr>(e));
        break;
    }
  }

  void table(TableExpr& e) {
    word("{", e.line);
    for (std::size_t i = 0; i < e.items.size(); ++i) {
      TableItem& item = e.items[i];
      if (i > 0) word(",");
      switch (item.kind) {
        case TableItem::Kind::positional:
          break;
        case TableItem::Kind::named:
          word(item.name, item.value->line);
          word("=");
          break;
        case TableItem::Kind::keyed:
          word("[", item.key->line);
          expr(*item.key);
          word("] =");
          break;
      }
      expr(*item.value);
    }
    word("}", e.end_line);
  }

  static bool is_concat(const Expr& e) {
    return e.kind == ExprKind::binary && as<BinaryExpr>(e).op == BinaryOp::concat;
  }

  void binary(BinaryExpr& e) {
    if (e.op == BinaryOp::concat) {
      // a .. b .. c is right-associative: gather the whole chain for one call.
      std::vector<Expr*> operands;
      Expr* cursor = &e;
      while (is_concat(*cursor)) {
        operands.push_back(as<BinaryExpr>(*cursor).left);
        cursor = as<BinaryExpr>(*cursor).right;
      }
      operands.push_back(cursor);
      bool all_strings = true;
      for (const Expr* operand : operands) all_strings &= is_known_string(*operand);
      if (all_strings) {
        for (std::size_t i = 0; i < operands.size(); ++i) {
          if (i > 0) word("..");
          expr(*operands[i]);
        }
        return;
      }
      helper(Helper::concat, e.line);
      out_ += '(';
      for (std::size_t i = 0; i < operands.size(); ++i) {
        if (i > 0) word(",");
        single(*operands[i]);
      }
      word(")");
      return;
    }
    if (e.op == BinaryOp::floor_divide) {
      helper(Helper::floor_divide, e.line);
      out_ += '(';
      expr(*e.left);
      word(",");
      single(*e.right);
      word(")");
      return;
    }
    expr(*e.left);
    word(binary_spelling(e.op), e.end_line);
    expr(*e.right);
  }

  void interpolation(InterpolateExpr& e) {
    if (e.values.empty()) {
      word(quote(e.parts.front()), e.line);
      return;
    }
    helper(Helper::interpolate, e.line);
    out_ += '(';
    bool first = true;
    for (std::size_t i = 0; i < e.parts.size(); ++i) {
      if (!e.parts[i].empty()) {
        if (!first) word(",");
        word(quote(e.parts[i]));
        first = false;
      }
      if (i < e.values.size()) {
        if (!first) word(",");
        single(*e.values[i]);
        first = false;
      }
    }
    word(")");
  }

  // --- lowering of if-expressions to statements ---
  Expr* make_name(std::string name, int line) {
    auto* expr = arena_.make<NameExpr>(line);
    expr->name = std::move(name);
    return expr;
  }

  Expr* spill(Expr* e) {
    if (is_constant(*e) || e->kind == ExprKind::function) return e;
    return spill_always(e);
  }

  Expr* spill_unless_constant(Expr* e) {
    if (is_constant(*e)) return e;
    return spill_always(e);
  }

  Expr* spill_always(Expr* e) {
    std::string name = temp();
    word("local", e->line);
    word(name);
    word("=");
    expr(*e);
    return make_name(std::move(name), e->line);
  }

  // Hoists every element holding statements, spilling the ones before the last
  // such element so that they are still evaluated first.
  void hoist_list(std::vector<Expr*>& list) {
    std::size_t last = list.size();
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (list[i]->needs_statements) last = i;
    }
    if (last == list.size()) return;
    for (std::size_t i = 0; i < last; ++i) list[i] = spill(hoist(list[i]));
    list[last] = hoist(list[last]);
  }

  Expr* hoist(Expr* e) {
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
      Expr* object = spill_always(hoist(method_call.object));
      auto* method = arena_.make<FieldExpr>(line);
      method->name = method_call.method;
      method->object = make_name(as<NameExpr>(*object).name, line);
      auto* call = arena_.make<CallExpr>(line);
      call->end_line = e->end_line;
      call->needs_statements = true;
      call->callee = spill_always(method);
      call->arguments.reserve(method_call.arguments.size() + 1);
      call->arguments.push_back(object);
      call->arguments.insert(call->arguments.end(), method_call.arguments.begin(), method_call.arguments.end());
      e = call;
    }
    std::vector<Expr**> slots;
    for_each_child(*e, [&](Expr*& child) { slots.push_back(&child); });
    std::size_t last = slots.size();
    for (std::size_t i = 0; i < slots.size(); ++i) {
      if ((*slots[i])->needs_statements) last = i;
    }
    for (std::size_t i = 0; i < last; ++i) *slots[i] = spill(hoist(*slots[i]));
    if (last < slots.size()) *slots[last] = hoist(*slots[last]);
    e->needs_statements = false;
    return e;
  }

  Expr* hoist_if(IfElseExpr& e) {
    std::string result = temp();
    word("local", e.line);
    word(result);
    hoist_branch(e.branches, 0, result);
    return make_name(std::move(result), e.line);
  }

  void hoist_branch(std::vector<Expr*>& branches, std::size_t index, const std::string& result) {
    Expr* condition = hoist(branches[index]);
    word("if");
    expr(*condition);
    word("then");
    assign_to(result, branches[index + 1]);
    word("else");
    if (index + 3 == branches.size()) {
      assign_to(result, branches[index + 2]);
    } else {
      hoist_branch(branches, index + 2, result);
    }
    word("end");
  }

  void assign_to(const std::string& name, Expr* value) {
    Expr* simple = hoist(value);
    word(name, simple->line);
    word("=");
    expr(*simple);
  }

  Expr* hoist_logical(BinaryExpr& e) {
    Expr* left = hoist(e.left);
    std::string result = temp();
    word("local", e.line);
    word(result);
    word("=");
    expr(*left);
    word(e.op == BinaryOp::logical_and ? "if" : "if not");
    word(result);
    word("then");
    assign_to(result, e.right);
    word("end");
    return make_name(std::move(result), e.line);
  }

  static constexpr std::string_view negative_zero = "__vx_nz";

  Arena& arena_;
  std::string out_;
  int line_ = 1;
  bool used_negative_zero_ = false;
  std::array<bool, static_cast<std::size_t>(Helper::count)> used_{};
  int temp_counter_ = 0;
  std::vector<LoopState> loops_;
  bool counts_steps_ = false;
  std::string step_text_;
};

}  // namespace

std::string emit(Block& chunk, Arena& arena) {
  Emitter emitter(arena);
  return emitter.run(chunk);
}

}  // namespace vexa_script::luau
