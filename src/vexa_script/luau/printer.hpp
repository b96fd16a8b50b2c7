#pragma once
// The printer: Lua 5.1 text from lowered nodes, every token on the line it had in
// the author's file, so that Lua 5.1's line numbers in runtime errors are the
// author's. Expressions reaching it hold no if-expression that needs statements
// (the hoisting pass has taken those out); a nested function's body is
// statements, which it hands back to the statement lowering.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "vexa_script/luau/ast.hpp"
#include "vexa_script/runtime/helper_names.hpp"

namespace vexa_script::luau {

// Writes a function's parameters and body; implemented by the statement lowering.
class FunctionBodyWriter {
 public:
  virtual void function_body(Function& function) = 0;
  // Writes an expression the statement lowering writes itself (a vector kept
  // as numbers, see vector_locals.hpp); false leaves it to the printer.
  virtual bool write_own(Expr& e) = 0;

 protected:
  ~FunctionBodyWriter() = default;
};

class Printer {
 public:
  explicit Printer(FunctionBodyWriter& bodies) : bodies_(bodies) {}

  // Line breaks up to `line`; never goes back.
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
  // A token, after a space unless it opens the line.
  void word(std::string_view text) {
    if (!out_.empty() && out_.back() != '\n') out_ += ' ';
    out_ += text;
  }
  // A character glued to the token before it.
  void glue(char c) { out_ += c; }

  // The local that holds a runtime helper; the chunk's prelude fetches it.
  void helper(runtime::Helper which, int line);
  // One interrupt point on the chunk's step counter (runtime/steps.hpp).
  void count_step();

  void names(const std::vector<std::string>& list);
  void expression_list(const std::vector<Expr*>& list);
  // An expression as one value even where Lua would expand it (last argument).
  void single(Expr& e);
  void expr(Expr& e);

  // The prelude (step counter, -0, the helpers used) and the text written.
  std::string finish() const;

 private:
  void arguments(const std::vector<Expr*>& list);
  void table(TableExpr& e);
  void binary(BinaryExpr& e);
  void interpolation(InterpolateExpr& e);

  static constexpr std::string_view negative_zero = "__vx_nz";

  FunctionBodyWriter& bodies_;
  std::string out_;
  int line_ = 1;
  bool used_negative_zero_ = false;
  std::array<bool, static_cast<std::size_t>(runtime::Helper::count)> used_{};
  bool counts_steps_ = false;
  std::string step_text_;
};

// Lua 5.1's spelling of a binary operator.
std::string_view binary_spelling(BinaryOp op);

}  // namespace vexa_script::luau
