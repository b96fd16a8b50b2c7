// Printing of lowered nodes as Lua 5.1 source:
// - `..`, `#` and `//` call runtime helpers, which carry Luau's meaning (number
//   texts, __len, vectors); a chain of `..` whose operands are all known texts
//   stays Lua's own operator;
// - an if-expression reaching the printer has branch values that cannot be
//   false or nil, and becomes `c and v or e`;
// - a number expression Lua 5.1 would fold to -0 reads a local made at run
//   time instead, since 5.1 keeps one constant for 0 and -0.
#include "vexa_script/luau/printer.hpp"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <unordered_map>
#include <vector>

#include "vexa_script/luau/lua51_folding.hpp"

namespace vexa_script::luau {

namespace {

bool is_multi_value(const Expr& expr) {
  return expr.kind == ExprKind::call || expr.kind == ExprKind::method_call || expr.kind == ExprKind::vararg;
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

// The Lua text of a value the parser keeps as a constant, if `expr` is one.
std::optional<std::string> constant_text(const Expr& expr) {
  switch (expr.kind) {
    case ExprKind::nil:
      return "nil";
    case ExprKind::boolean:
      return as<BooleanExpr>(expr).value ? "true" : "false";
    case ExprKind::string:
      return quote(as<StringExpr>(expr).bytes);
    default: {
      const auto number = lua51_folded(expr);
      if (!number || std::isnan(*number) || (*number == 0 && std::signbit(*number))) return std::nullopt;
      return number_literal(*number);
    }
  }
}

// The kind's letter, then the rest: appended, as GCC 12 warns falsely
// (-Wrestrict) on a literal put before a temporary string.
std::string key_of(char kind, std::string_view rest) {
  std::string key(1, kind);
  key += rest;
  return key;
}

// The key a constructor entry stores under, when the parser knows it: "s" +
// bytes for a text, "n" + the number's text otherwise.
std::optional<std::string> constant_key(const TableItem& item, double position) {
  switch (item.kind) {
    case TableItem::Kind::positional:
      return key_of('n', number_literal(position));
    case TableItem::Kind::named:
      return key_of('s', item.name);
    case TableItem::Kind::keyed:
      if (item.key->kind == ExprKind::string) return key_of('s', as<StringExpr>(*item.key).bytes);
      if (const auto number = lua51_folded(*item.key); number && !std::isnan(*number)) {
        return key_of('n', number_literal(*number == 0 ? 0.0 : *number));
      }
      return std::nullopt;
  }
  return std::nullopt;
}

// Luau stores a constructor's keyed entries in source order and its list items
// after them, so with a repeated key the last keyed entry wins, and a list item
// beats any keyed entry. LuaJIT fills entries with constant values in first,
// from a template: a computed value stored under the same key would win. So
// every losing entry whose winner is a constant stores that constant instead
// (after evaluating its own value): whatever the order, the winner's value
// lands. Left as LuaJIT does it: a computed list item beaten by a keyed entry
// written after it.
std::vector<std::optional<std::string>> winning_constants(const TableExpr& e) {
  std::vector<std::optional<std::string>> replacements(e.items.size());
  const bool all_list_items = std::all_of(e.items.begin(), e.items.end(), [](const TableItem& item) {
    return item.kind == TableItem::Kind::positional;
  });
  if (all_list_items) return replacements;
  std::vector<std::optional<std::string>> keys(e.items.size());
  std::unordered_map<std::string, std::size_t> winner;
  double position = 0;
  bool repeated = false;
  for (std::size_t i = 0; i < e.items.size(); ++i) {
    const TableItem& item = e.items[i];
    if (item.kind == TableItem::Kind::positional) ++position;
    keys[i] = constant_key(item, position);
    if (!keys[i]) continue;
    const auto found = winner.find(*keys[i]);
    repeated = repeated || found != winner.end();
    const bool beaten_by_list_item =
        found != winner.end() && e.items[found->second].kind == TableItem::Kind::positional &&
        item.kind != TableItem::Kind::positional;
    if (!beaten_by_list_item) winner[*keys[i]] = i;
  }
  if (!repeated) return replacements;
  for (std::size_t i = 0; i < e.items.size(); ++i) {
    if (!keys[i]) continue;
    const std::size_t won = winner.at(*keys[i]);
    if (won != i) replacements[i] = constant_text(*e.items[won].value);
  }
  return replacements;
}

bool is_concat(const Expr& e) {
  return e.kind == ExprKind::binary && as<BinaryExpr>(e).op == BinaryOp::concat;
}

}  // namespace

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

void Printer::helper(runtime::Helper which, int line) {
  used_[static_cast<int>(which)] = true;
  word(runtime::info(which).local, line);
}

// A decrement, and a call into the machine only when the counter has run out.
void Printer::count_step() {
  counts_steps_ = true;
  if (step_text_.empty()) {
    const std::string counter(runtime::step_counter_local);
    step_text_ = counter + " = " + counter + " - 1 if " + counter + " < 0 then " + counter + " = " +
                 std::string(runtime::step_refill_local) + "(" + counter + ") end";
  }
  word(step_text_);
}

std::string Printer::finish() const {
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
  for (int i = 0; i < static_cast<int>(runtime::Helper::count); ++i) {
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

void Printer::names(const std::vector<std::string>& list) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) word(",");
    word(list[i]);
  }
}

void Printer::expression_list(const std::vector<Expr*>& list) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) word(",");
    expr(*list[i]);
  }
}

void Printer::single(Expr& e) {
  if (is_multi_value(e)) {
    word("(", e.line);
    expr(e);
    word(")");
  } else {
    expr(e);
  }
}

void Printer::arguments(const std::vector<Expr*>& list) {
  glue('(');
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) word(",");
    expr(*list[i]);
  }
}

void Printer::expr(Expr& e) {
  assert(!e.needs_statements || e.kind == ExprKind::function);
  if (bodies_.write_own(e)) return;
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
      glue('.');
      out_ += field.name;
      break;
    }
    case ExprKind::index: {
      auto& index = as<IndexExpr>(e);
      expr(*index.object);
      glue('[');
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
      glue(':');
      out_ += call.method;
      arguments(call.arguments);
      word(")", e.end_line);
      break;
    }
    case ExprKind::function:
      word("function", e.line);
      bodies_.function_body(*as<FunctionExpr>(e).function);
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
        helper(runtime::Helper::length, e.line);
        glue('(');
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
      // Every branch value but the last is sure to be truthy (the parser checked).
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

// What a constructor's list looks like to the list helpers (runtime/helpers.cpp),
// which give it Luau's length where the VM's may differ: when a list item is a
// literal nil, or the last item is a call or `...` whose values may hold nils.
struct ListShape {
  std::size_t items = 0;  // list items, a trailing call or `...` counted once
  bool literal_nil = false;
  bool ends_in_values = false;  // the constructor's last item is a call or `...`
  bool keyed = false;           // it has keyed entries too
};

ListShape list_shape(const TableExpr& e) {
  ListShape shape;
  for (const TableItem& item : e.items) {
    if (item.kind != TableItem::Kind::positional) {
      shape.keyed = true;
      continue;
    }
    ++shape.items;
    shape.literal_nil = shape.literal_nil || item.value->kind == ExprKind::nil;
  }
  shape.ends_in_values = !e.items.empty() && e.items.back().kind == TableItem::Kind::positional &&
                         is_multi_value(*e.items.back().value);
  return shape;
}

void Printer::table(TableExpr& e) {
  const auto replacements = winning_constants(e);
  const ListShape shape = list_shape(e);
  const bool sized = shape.literal_nil || shape.ends_in_values;
  if (sized) {
    helper(shape.ends_in_values ? runtime::Helper::sized_multret : runtime::Helper::sized_list, e.line);
    glue('(');
  }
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
    if (replacements[i]) {
      word("((");
      expr(*item.value);
      word(") and " + *replacements[i] + " or " + *replacements[i] + ")");
    } else if (shape.ends_in_values && i + 1 == e.items.size()) {
      helper(runtime::Helper::count_values, item.value->line);
      glue('(');
      expr(*item.value);
      word(")");
    } else {
      expr(*item.value);
    }
  }
  word("}", e.end_line);
  if (sized) word(", " + std::to_string(shape.items) + (shape.keyed ? ", true)" : ")"));
}

void Printer::binary(BinaryExpr& e) {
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
    helper(runtime::Helper::concat, e.line);
    glue('(');
    for (std::size_t i = 0; i < operands.size(); ++i) {
      if (i > 0) word(",");
      single(*operands[i]);
    }
    word(")");
    return;
  }
  if (e.op == BinaryOp::floor_divide) {
    helper(runtime::Helper::floor_divide, e.line);
    glue('(');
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

void Printer::interpolation(InterpolateExpr& e) {
  if (e.values.empty()) {
    word(quote(e.parts.front()), e.line);
    return;
  }
  helper(runtime::Helper::interpolate, e.line);
  glue('(');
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

}  // namespace vexa_script::luau
