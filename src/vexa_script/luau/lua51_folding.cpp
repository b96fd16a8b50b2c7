/*
 * Computes the double that Lua 5.1's code generator would fold a constant numeric expression to.
 * It recurses through numerals, parentheses, unary minus and the six arithmetic operators, and any
 * other form gives nullopt. folds_to_negative_zero uses this value to spot a fold that yields -0.
 */
#include "vexa_script/luau/lua51_folding.hpp"

#include <cmath>

namespace vexa_script::luau {

std::optional<double> lua51_folded(const Expr& expr) {
  switch (expr.kind) {
    case ExprKind::number:
      return as<NumberExpr>(expr).value;
    case ExprKind::paren:
      return lua51_folded(*as<ParenExpr>(expr).inner);
    case ExprKind::unary: {
      // Only negation folds; `not` and `#` do not.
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
      // Floor-based modulo: -5 % 3 gives -5 - floor(-1.666...) * 3 = -5 + 6 = 1.
      result = a - std::floor(a / b) * b;
      break;
    default:
      result = std::pow(a, b);
      break;
  }
  // A NaN result, such as pow(-8, 0.5), is left unfolded.
  if (std::isnan(result)) return std::nullopt;
  return result;
}

// Other node kinds are refused at once. `-0` and `0 * -1` both fold to -0.0, whose sign bit is
// set.
bool folds_to_negative_zero(const Expr& expr) {
  if (expr.kind != ExprKind::unary && expr.kind != ExprKind::binary && expr.kind != ExprKind::paren &&
      expr.kind != ExprKind::number) {
    return false;
  }
  const auto value = lua51_folded(expr);
  return value && *value == 0 && std::signbit(*value);
}

}  // namespace vexa_script::luau
