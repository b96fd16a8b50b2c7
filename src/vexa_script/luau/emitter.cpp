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
  while (cursor->kind == ExprKind::field || cursor->kind == ExprKind::index || cursor->kind == ExprKind::call ||
         cursor->kind == ExprKind::method_call) {
    cursor = cursor->object.get();
  }
  return cursor->kind == ExprKind::paren;
}

// The value Lua 5.1's code generator folds an expression to, following its rules:
// numerals (parenthesised or not) under + - * / % ^ and unary minus fold, except a
// division or modulo by zero and a result that is NaN.
std::optional<double> lua51_folded(const Expr& expr) {
  switch (expr.kind) {
    case ExprKind::number:
      return expr.number;
    case ExprKind::paren:
      return lua51_folded(*expr.object);
    case ExprKind::unary: {
      if (expr.unary != UnaryOp::negate) return std::nullopt;
      const auto value = lua51_folded(*expr.object);
      if (!value) return std::nullopt;
      return -*value;
    }
    case ExprKind::binary:
      break;
    default:
      return std::nullopt;
  }
  const BinaryOp op = expr.binary;
  if (op != BinaryOp::add && op != BinaryOp::subtract && op != BinaryOp::multiply && op != BinaryOp::divide &&
      op != BinaryOp::modulo && op != BinaryOp::power) {
    return std::nullopt;
  }
  const auto left = lua51_folded(*expr.object);
  if (!left) return std::nullopt;
  const auto right = lua51_folded(*expr.key);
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

bool any_spills(const std::vector<ExprPtr>& list) {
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
    case StatKind::expression:
      return s.expression->needs_statements;
    case StatKind::assign:
      return any_spills(s.targets) || any_spills(s.values);
    case StatKind::return_values:
    case StatKind::numeric_for:
    case StatKind::generic_for:
      return any_spills(s.values);
    case StatKind::if_chain:
      return s.clauses.front().condition && s.clauses.front().condition->needs_statements;
    default:
      return false;
  }
}

// Whether an expression names one of `names` or holds a function (whose body
// could); conservative on purpose.
bool mentions_any(const Expr& expr, const std::vector<std::string>& names) {
  if (expr.kind == ExprKind::function) return true;
  if (expr.kind == ExprKind::name) {
    for (const auto& name : names) {
      if (expr.text == name) return true;
    }
  }
  if (expr.object && mentions_any(*expr.object, names)) return true;
  if (expr.key && mentions_any(*expr.key, names)) return true;
  for (const auto& argument : expr.arguments) {
    if (mentions_any(*argument, names)) return true;
  }
  for (const auto& item : expr.items) {
    if (item.key && mentions_any(*item.key, names)) return true;
    if (mentions_any(*item.value, names)) return true;
  }
  return false;
}

bool mentions_any(const std::vector<ExprPtr>& list, const std::vector<std::string>& names) {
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

ExprPtr make_name(std::string name, int line) {
  auto expr = std::make_unique<Expr>();
  expr->kind = ExprKind::name;
  expr->text = std::move(name);
  expr->line = line;
  expr->end_line = line;
  return expr;
}

class Emitter {
 public:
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
    for (std::size_t i = 0; i < body.statements.size(); ++i) {
      Stat& statement = *body.statements[i];
      const bool last_statement = statement.kind == StatKind::return_values || statement.kind == StatKind::break_loop ||
                                  statement.kind == StatKind::continue_loop;
      if (wrap_last && last_statement) {
        word("do", statement.line);
        stat(statement);
        word("end");
      } else {
        stat(statement);
      }
    }
  }

  void statements_range(Block& body, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) stat(*body.statements[i]);
  }

  void stat(Stat& s) {
    const Expr* first = s.kind == StatKind::expression                                 ? s.expression.get()
                        : (s.kind == StatKind::assign || s.kind == StatKind::compound) ? s.targets[0].get()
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
      case StatKind::expression: {
        ExprPtr call = hoist(std::move(s.expression));
        expr(*call);
        break;
      }
      case StatKind::local:
        local(s);
        break;
      case StatKind::assign:
        assign(s);
        break;
      case StatKind::compound:
        compound(s);
        break;
      case StatKind::do_block:
        word("do", s.line);
        block(s.body, false);
        word("end", s.end_line);
        break;
      case StatKind::while_loop:
        while_loop(s);
        break;
      case StatKind::repeat_loop:
        repeat_loop(s);
        break;
      case StatKind::if_chain:
        if_chain(s);
        break;
      case StatKind::numeric_for:
        numeric_for(s);
        break;
      case StatKind::generic_for:
        generic_for(s);
        break;
      case StatKind::function_declaration: {
        // a.b:c is written a.b.c with self as the first parameter,
        // which the parser has already put in place.
        std::string path = s.names[0];
        for (std::size_t i = 1; i < s.names.size(); ++i) path += "." + s.names[i];
        word("function", s.line);
        word(path);
        function_body(*s.function);
        break;
      }
      case StatKind::local_function:
        word("local function", s.line);
        word(s.names[0]);
        function_body(*s.function);
        break;
      case StatKind::return_values: {
        hoist_list(s.values);
        at(s.line);
        count_step();
        word("return", s.line);
        expression_list(s.values);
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

  void local(Stat& s) {
    bool needs = false;
    for (const auto& value : s.values) needs |= value->needs_statements;
    if (needs && !mentions_any(s.values, s.names)) {
      // local a = <spilling value>: declare first and fill the names inside a
      // block that ends the temporaries' scope. Only when the values cannot see
      // the new names (none mentioned, no function that could capture them).
      word("local", s.line);
      for (std::size_t i = 0; i < s.names.size(); ++i) {
        if (i > 0) word(",");
        word(s.names[i]);
      }
      word("do");
      hoist_list(s.values);
      for (std::size_t i = 0; i < s.names.size(); ++i) {
        if (i > 0) word(",");
        word(s.names[i]);
      }
      word("=");
      expression_list(s.values);
      word("end");
      return;
    }
    hoist_list(s.values);
    word("local", s.line);
    for (std::size_t i = 0; i < s.names.size(); ++i) {
      if (i > 0) word(",");
      word(s.names[i]);
    }
    if (!s.values.empty()) {
      word("=");
      expression_list(s.values);
    }
  }

  void assign(Stat& s) {
    bool needs = false;
    for (const auto& target : s.targets) needs |= target->needs_statements;
    for (const auto& value : s.values) needs |= value->needs_statements;
    if (needs) {
      // Targets' prefixes and keys are evaluated before the values.
      for (auto& target : s.targets) {
        if (target->object) target->object = spill(hoist(std::move(target->object)));
        if (target->key) target->key = spill(hoist(std::move(target->key)));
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

  void compound(Stat& s) {
    ExprPtr& target = s.targets[0];
    const int line = s.line;
    const bool value_needs = s.expression->needs_statements;
    const bool simple_target = target->kind == ExprKind::name ||
                               (target->object->kind == ExprKind::name &&
                                (!target->key || is_constant(*target->key) || target->key->kind == ExprKind::name));
    bool opened = false;
    if (!simple_target || value_needs) {
      word("do", line);
      opened = true;
      if (target->kind != ExprKind::name) {
        // The target is read and written: a function key must be one closure,
        // so only constants stay in place.
        target->object = spill_unless_constant(hoist(std::move(target->object)));
        if (target->key) target->key = spill_unless_constant(hoist(std::move(target->key)));
        target->needs_statements = false;
      }
    }
    ExprPtr current;
    if (value_needs) {
      // Luau reads the target before it evaluates the value.
      current = spill_always(copy_target(*target));
      s.expression = hoist(std::move(s.expression));
    } else {
      current = copy_target(*target);
    }
    expr(*target);
    word("=");
    binary_value(s.compound, *current, *s.expression, line);
    if (opened) word("end", s.end_line);
  }

  // The place a compound assignment writes; its parts are names or constants here.
  ExprPtr copy_target(const Expr& target) {
    auto copy = std::make_unique<Expr>();
    copy->kind = target.kind;
    copy->line = target.line;
    copy->end_line = target.end_line;
    copy->text = target.text;
    if (target.object) copy->object = copy_target(*target.object);
    if (target.key) copy->key = copy_target(*target.key);
    copy->boolean = target.boolean;
    copy->number = target.number;
    return copy;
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

  void loop_body(Stat& loop) {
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
      word("until true", loop.end_line);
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

  void while_loop(Stat& s) {
    if (s.condition->needs_statements) {
      word("while true do", s.line);
      ExprPtr condition = hoist(std::move(s.condition));
      word("if not (");
      expr(*condition);
      word(") then break end");
    } else {
      word("while", s.line);
      expr(*s.condition);
      word("do", s.do_line);
    }
    loop_body(s);
    word("end", s.end_line);
  }

  void repeat_loop(Stat& s) {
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
      for (std::size_t i = s.repeat_split; i < s.body.statements.size(); ++i) stat(*s.body.statements[i]);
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
    ExprPtr condition = hoist(std::move(s.condition));
    word("until", s.do_line);
    expr(*condition);
  }

  void if_chain(Stat& s) {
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
        clause.condition = hoist(std::move(clause.condition));
        word("if");
      } else if (i > 0) {
        word("elseif", clause.line);
      } else {
        clause.condition = hoist(std::move(clause.condition));
        word("if", clause.line);
      }
      expr(*clause.condition);
      word("then");
      block(clause.body, false);
    }
    word("end", s.end_line);
    for (int i = 0; i < extra_ends; ++i) word("end");
  }

  void numeric_for(Stat& s) {
    hoist_list(s.values);
    if (s.values.size() == 3) {
      const auto step = lua51_folded(*s.values[2]);
      if (!step || !std::isfinite(*step)) return numeric_for_any_step(s);
    }
    word("for", s.line);
    word(s.names[0]);
    word("=");
    expression_list(s.values);
    word("do", s.do_line);
    loop_body(s);
    word("end", s.end_line);
  }

  // Lua 5.1 starts a numeric for at (start - step) + step, which is NaN for an
  // infinite step, and never enters the loop for a NaN step, where Luau runs
  // the first iteration whenever the start passes the test. A step that is not
  // a finite number known here therefore gets Luau's loop written out; an
  // empty for loop over the same values first raises the VM's own errors for
  // values that are not numbers.
  void numeric_for_any_step(Stat& s) {
    const std::string index = temp();
    const std::string limit = temp();
    const std::string step = temp();
    const std::string upward = temp();
    word("do local", s.line);
    word(index + ", " + limit + ", " + step + " =");
    expression_list(s.values);
    word("for " + temp() + " = " + index + ", " + limit + ", " + step + " do break end");
    word(index + ", " + limit + ", " + step + " = " + index + " + 0, " + limit + " + 0, " + step + " + 0");
    word("local " + upward + " = " + step + " > 0");
    word("while (" + upward + " and " + index + " <= " + limit + ") or (not " + upward + " and " + limit +
         " <= " + index + ")");
    word("do", s.do_line);
    word("local " + s.names[0] + " = " + index + " do");
    loop_body(s);
    word("end", s.end_line);
    word(index + " = " + index + " + " + step + " end end");
  }

  void generic_for(Stat& s) {
    hoist_list(s.values);
    word("for", s.line);
    for (std::size_t i = 0; i < s.names.size(); ++i) {
      if (i > 0) word(",");
      word(s.names[i]);
    }
    word("in");
    helper(Helper::iterate, s.values.front()->line);
    out_ += '(';
    expression_list(s.values);
    word(")");
    word("do", s.do_line);
    loop_body(s);
    word("end", s.end_line);
  }

  void function_body(Function& function) {
    word("(");
    for (std::size_t i = 0; i < function.parameters.size(); ++i) {
      if (i > 0) word(",");
      word(function.parameters[i]);
    }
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
  void expression_list(std::vector<ExprPtr>& list) {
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

  void arguments(std::vector<ExprPtr>& list) {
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
        word(e.boolean ? "true" : "false", e.line);
        break;
      case ExprKind::number:
        word(number_literal(e.number), e.line);
        break;
      case ExprKind::string:
        word(quote(e.text), e.line);
        break;
      case ExprKind::vararg:
        word("...", e.line);
        break;
      case ExprKind::name:
        word(e.text, e.line);
        break;
      case ExprKind::field:
        expr(*e.object);
        out_ += '.';
        out_ += e.text;
        break;
      case ExprKind::index:
        expr(*e.object);
        out_ += '[';
        expr(*e.key);
        word("]", e.end_line);
        break;
      case ExprKind::call:
        expr(*e.object);
        arguments(e.arguments);
        word(")", e.end_line);
        break;
      case ExprKind::method_call:
        expr(*e.object);
        out_ += ':';
        out_ += e.text;
        arguments(e.arguments);
        word(")", e.end_line);
        break;
      case ExprKind::function:
        word("function", e.line);
        function_body(*e.function);
        break;
      case ExprKind::table:
        table(e);
        break;
      case ExprKind::binary:
        binary(e);
        break;
      case ExprKind::unary:
        if (e.unary == UnaryOp::length) {
          helper(Helper::length, e.line);
          out_ += '(';
          expr(*e.object);
          word(")");
        } else {
          word(e.unary == UnaryOp::negate ? "-" : "not", e.line);
          expr(*e.object);
        }
        break;
      case ExprKind::paren:
        word("(", e.line);
        expr(*e.object);
        word(")", e.end_line);
        break;
      case ExprKind::if_else: {
        // Every branch value but the last is sure to be truthy (see finish()).
        word("(", e.line);
        const std::size_t count = e.arguments.size();
        for (std::size_t i = 0; i + 1 < count; i += 2) {
          word("(");
          expr(*e.arguments[i]);
          word(") and");
          expr(*e.arguments[i + 1]);
          word("or");
        }
        word("(");
        expr(*e.arguments[count - 1]);
        word(")");
        word(")");
        break;
      }
      case ExprKind::interpolate:
        interpolation(e);
        break;
    }
  }

  void table(Expr& e) {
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

  void binary(Expr& e) {
    if (e.binary == BinaryOp::concat) {
      // a .. b .. c is right-associative: gather the whole chain for one call.
      std::vector<Expr*> operands;
      Expr* cursor = &e;
      while (cursor->kind == ExprKind::binary && cursor->binary == BinaryOp::concat) {
        operands.push_back(cursor->object.get());
        cursor = cursor->key.get();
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
    if (e.binary == BinaryOp::floor_divide) {
      helper(Helper::floor_divide, e.line);
      out_ += '(';
      expr(*e.object);
      word(",");
      single(*e.key);
      word(")");
      return;
    }
    expr(*e.object);
    word(binary_spelling(e.binary), e.end_line);
    expr(*e.key);
  }

  void interpolation(Expr& e) {
    if (e.arguments.empty()) {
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
      if (i < e.arguments.size()) {
        if (!first) word(",");
        single(*e.arguments[i]);
        first = false;
      }
    }
    word(")");
  }

  // --- lowering of if-expressions to statements ---
  ExprPtr spill(ExprPtr e) {
    if (is_constant(*e) || e->kind == ExprKind::function) return e;
    return spill_always(std::move(e));
  }

  ExprPtr spill_unless_constant(ExprPtr e) {
    if (is_constant(*e)) return e;
    return spill_always(std::move(e));
  }

  ExprPtr spill_always(ExprPtr e) {
    std::string name = temp();
    word("local", e->line);
    word(name);
    word("=");
    expr(*e);
    return make_name(std::move(name), e->line);
  }

  void hoist_list(std::vector<ExprPtr>& list) {
    std::size_t last = list.size();
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (list[i]->needs_statements) last = i;
    }
    if (last == list.size()) return;
    for (std::size_t i = 0; i < last; ++i) list[i] = spill(hoist(std::move(list[i])));
    list[last] = hoist(std::move(list[last]));
  }

  ExprPtr hoist(ExprPtr e) {
    if (!e->needs_statements) return e;
    if (e->kind == ExprKind::if_else) return hoist_if(std::move(e));
    if (e->kind == ExprKind::binary && (e->binary == BinaryOp::logical_and || e->binary == BinaryOp::logical_or)) {
      return hoist_logical(std::move(e));
    }
    if (e->kind == ExprKind::method_call) {
      // o:m(args) with statements in args: fetch o and o.m first, as Luau does.
      const int line = e->line;
      ExprPtr object = spill_always(hoist(std::move(e->object)));
      auto method = std::make_unique<Expr>();
      method->kind = ExprKind::field;
      method->line = line;
      method->end_line = line;
      method->text = e->text;
      method->object = make_name(object->text, line);
      e->kind = ExprKind::call;
      e->text.clear();
      e->object = spill_always(std::move(method));
      e->arguments.insert(e->arguments.begin(), std::move(object));
    }
    std::vector<ExprPtr*> slots;
    if (e->object) slots.push_back(&e->object);
    if (e->key && e->kind != ExprKind::call && e->kind != ExprKind::method_call) slots.push_back(&e->key);
    for (auto& argument : e->arguments) slots.push_back(&argument);
    for (auto& item : e->items) {
      if (item.key) slots.push_back(&item.key);
      slots.push_back(&item.value);
    }
    std::size_t last = slots.size();
    for (std::size_t i = 0; i < slots.size(); ++i) {
      if ((*slots[i])->needs_statements) last = i;
    }
    for (std::size_t i = 0; i < last; ++i) *slots[i] = spill(hoist(std::move(*slots[i])));
    if (last < slots.size()) *slots[last] = hoist(std::move(*slots[last]));
    e->needs_statements = false;
    return e;
  }

  ExprPtr hoist_if(ExprPtr e) {
    std::string result = temp();
    word("local", e->line);
    word(result);
    hoist_branch(e->arguments, 0, result);
    return make_name(std::move(result), e->line);
  }

  void hoist_branch(std::vector<ExprPtr>& arguments, std::size_t index, const std::string& result) {
    ExprPtr condition = hoist(std::move(arguments[index]));
    word("if");
    expr(*condition);
    word("then");
    assign_to(result, std::move(arguments[index + 1]));
    word("else");
    if (index + 3 == arguments.size()) {
      assign_to(result, std::move(arguments[index + 2]));
    } else {
      hoist_branch(arguments, index + 2, result);
    }
    word("end");
  }

  void assign_to(const std::string& name, ExprPtr value) {
    ExprPtr simple = hoist(std::move(value));
    word(name, simple->line);
    word("=");
    expr(*simple);
  }

  ExprPtr hoist_logical(ExprPtr e) {
    ExprPtr left = hoist(std::move(e->object));
    std::string result = temp();
    word("local", e->line);
    word(result);
    word("=");
    expr(*left);
    word(e->binary == BinaryOp::logical_and ? "if" : "if not");
    word(result);
    word("then");
    assign_to(result, std::move(e->key));
    word("end");
    return make_name(std::move(result), e->line);
  }

  static constexpr std::string_view negative_zero = "__vx_nz";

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

std::string emit(Block chunk) {
  Emitter emitter;
  return emitter.run(chunk);
}

}  // namespace vexa_script::luau
