/*
 * Decides which locals of a chunk the emitter may keep as three numbers, and which locals hold
 * only known numbers. VectorLocalsResolver walks the tree once: it gives each declaration an
 * index, maps every NameExpr and one-name LocalStat to that index, and lists each declaration's
 * reads and writes with the function they happen in. solve then starts from every local of the
 * right shape and removes those that fail valid_vector or valid_number. It repeats because
 * is_vector and is_number consult the very flags it clears. The query methods mean something only
 * after the constructor has run both passes.
 */
#include "vexa_script/luau/vector_locals.hpp"

#include "vexa_script/runtime/helper_names.hpp"

namespace vexa_script::luau {

// Lua 5.1 allows 200 active locals per function; three numbers per vector local
// must not push a function that fits today over the limit.
constexpr int local_budget = 180;

// Resolves every name of the chunk to its declaration and records how each
// local is read and written.
class VectorLocalsResolver {
 public:
  explicit VectorLocalsResolver(VectorLocals& out) : out_(out) {}

  // Function 0 is the chunk itself; its counter must exist before block declares any local in it.
  void chunk(Block& body) {
    out_.locals_per_function_.push_back(0);
    block(body);
  }

 private:
  using Role = VectorLocals::Role;
  // Where a name read sits: anchor and child are the enclosing node and its child holding the
  // read, role is set by statements for reads that form a whole value, and statement is kept for
  // read_allowed to inspect.
  struct Context {
    const Expr* anchor = nullptr;
    const Expr* child = nullptr;
    Role role = Role::other;
    const Stat* statement = nullptr;
  };

  // Appends a declaration tagged with the current function and binds the name in the innermost
  // scope, replacing an earlier binding of the same name there so the newer one shadows it. It
  // counts toward its function's local budget and returns the new index.
  int declare(const std::string& name) {
    VectorLocals::Declaration declaration;
    declaration.name = name;
    declaration.function = function_;
    out_.declarations_.push_back(std::move(declaration));
    const int index = static_cast<int>(out_.declarations_.size()) - 1;
    scopes_.back()[name] = index;
    ++out_.locals_per_function_[function_];
    return index;
  }

  // Searches scopes innermost first, so the latest shadowing declaration wins; -1 means a global.
  int resolve(const std::string& name) const {
    for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope) {
      const auto found = scope->find(name);
      if (found != scope->end()) return found->second;
    }
    return -1;
  }

  void block(Block& body) {
    scopes_.emplace_back();
    for (Stat* statement : body.statements) stat(*statement);
    scopes_.pop_back();
  }

  // Parameters get their own scope and the body another inside it. The counter's index becomes the
  // function id stored with every read and write made inside, so a read from a nested function
  // differs from its declaration's function, which shows the local is captured.
  void function(Function& f) {
    const int outer = function_;
    out_.locals_per_function_.push_back(0);
    function_ = static_cast<int>(out_.locals_per_function_.size()) - 1;
    scopes_.emplace_back();
    for (const auto& parameter : f.parameters) declare(parameter);
    block(f.body);
    scopes_.pop_back();
    function_ = outer;
  }

  // Records the resolution in names_ even for globals, because is_scalar and is_library_function
  // look names up there.
  void write(NameExpr& name, const VectorLocals::Write& how) {
    const int index = resolve(name.name);
    out_.names_[&name] = index;
    if (index < 0) {
      if (name.name == "vector") out_.vector_global_written_ = true;
      return;
    }
    VectorLocals::Write recorded = how;
    recorded.function = function_;
    out_.declarations_[index].writes.push_back(recorded);
  }

  void read(NameExpr& name, const Context& context) {
    const int index = resolve(name.name);
    out_.names_[&name] = index;
    if (index < 0) {
      if (name.name == "vector") out_.vector_global_read_ = true;
      return;
    }
    // Without a child, the name itself is the anchor's child, which read_allowed compares against
    // a call's callee.
    out_.declarations_[index].reads.push_back(
        {context.anchor, context.child ? context.child : &name, context.role, context.statement, function_});
  }

  void expr(Expr& e, const Context& context) {
    switch (e.kind) {
      case ExprKind::name:
        read(as<NameExpr>(e), context);
        return;
      case ExprKind::paren:
        // A parenthesis is transparent: what it holds keeps its context.
        expr(*as<ParenExpr>(e).inner, context.child ? context : Context{context.anchor, &e, context.role, context.statement});
        return;
      case ExprKind::function:
        // Reads inside the function expression carry its own id, not the enclosing one.
        function(*as<FunctionExpr>(e).function);
        return;
      default:
        // Any other node becomes the anchor of each child, with Role::expression and no statement,
        // so only reads that form a whole value keep a statement role.
        for_each_child(e, [&](Expr* child) { expr(*child, Context{&e, child, Role::expression, nullptr}); });
        return;
    }
  }

  // The object of a field or index that is written: a read that must stay an object.
  void target(Expr& e, const Stat& s) {
    if (e.kind == ExprKind::field) {
      expr(*as<FieldExpr>(e).object, Context{nullptr, nullptr, Role::other, &s});
    } else if (e.kind == ExprKind::index) {
      // Both the indexed object and its key are reads in Role::other, which read_allowed always
      // rejects.
      expr(*as<IndexExpr>(e).object, Context{nullptr, nullptr, Role::other, &s});
      expr(*as<IndexExpr>(e).key, Context{nullptr, nullptr, Role::other, &s});
    }
  }

  void stat(Stat& s) {
    switch (s.kind) {
      case StatKind::call:
        expr(*as<CallStat>(s).call, Context{nullptr, nullptr, Role::other, &s});
        break;
      case StatKind::local: {
        auto& local = as<LocalStat>(s);
        // Values are walked before the names are declared, so in `local v = v` the right side
        // resolves to the outer v.
        for (Expr* value : local.values) expr(*value, Context{nullptr, nullptr, Role::local_value, &s});
        // With a value per name, each local gets that value as initial and may be a known number,
        // but only a one-name, one-value local may become a vector; `local a, b = f()` sets
        // neither flag.
        const bool one_each = local.names.size() == local.values.size();
        for (std::size_t i = 0; i < local.names.size(); ++i) {
          const int index = declare(local.names[i]);
          auto& declaration = out_.declarations_[index];
          if (one_each) {
            declaration.initial = local.values[i];
            declaration.number_shape = true;
            declaration.vector_shape = local.names.size() == 1;
          }
          // Only one-name statements are mapped, which is what declares_scalar looks up.
          if (local.names.size() == 1) out_.locals_[&local] = index;
        }
        break;
      }
      case StatKind::assign: {
        auto& assign = as<AssignStat>(s);
        // one_each decides whether each name target gets its own value; single needs exactly one
        // target and one value, which valid_vector requires. In `a, b = v, w` each write has a
        // value but is not single.
        const bool one_each = assign.targets.size() == assign.values.size();
        for (std::size_t i = 0; i < assign.targets.size(); ++i) {
          Expr& t = *assign.targets[i];
          if (t.kind == ExprKind::name) {
            VectorLocals::Write how;
            how.value = one_each ? assign.values[i] : nullptr;
            how.single = assign.targets.size() == 1 && assign.values.size() == 1;
            write(as<NameExpr>(t), how);
          } else {
            target(t, s);
          }
        }
        for (Expr* value : assign.values) expr(*value, Context{nullptr, nullptr, Role::assign_value, &s});
        break;
      }
      case StatKind::compound: {
        auto& compound = as<CompoundStat>(s);
        Expr& t = *compound.target;
        if (t.kind == ExprKind::name) {
          VectorLocals::Write how;
          how.value = compound.value;
          how.compound = true;
          how.op = compound.op;
          how.single = true;
          write(as<NameExpr>(t), how);
          // write has just stored the target's resolution in names_, so this lookup finds it. The
          // compound target read is accepted by read_allowed, while its operator and value are
          // judged through the write.
          const int index = out_.names_[&as<NameExpr>(t)];
          if (index >= 0) {
            out_.declarations_[index].reads.push_back({nullptr, &t, Role::compound_target, &s, function_});
          }
        } else {
          target(t, s);
        }
        expr(*compound.value, Context{nullptr, nullptr, Role::compound_value, &s});
        break;
      }
      case StatKind::do_block:
        block(as<DoStat>(s).body);
        break;
      case StatKind::while_loop: {
        auto& loop = as<WhileStat>(s);
        expr(*loop.condition, Context{nullptr, nullptr, Role::other, &s});
        block(loop.body);
        break;
      }
      case StatKind::repeat_loop: {
        // The condition sees the body's locals.
        auto& loop = as<RepeatStat>(s);
        // The scope is pushed here rather than through block so it stays open while the condition
        // is walked.
        scopes_.emplace_back();
        for (Stat* statement : loop.body.statements) stat(*statement);
        expr(*loop.condition, Context{nullptr, nullptr, Role::other, &s});
        scopes_.pop_back();
        break;
      }
      case StatKind::if_chain:
        for (IfClause& clause : as<IfStat>(s).clauses) {
          if (clause.condition) expr(*clause.condition, Context{nullptr, nullptr, Role::other, &s});
          block(clause.body);
        }
        break;
      case StatKind::numeric_for: {
        auto& loop = as<NumericForStat>(s);
        // Range expressions resolve in the enclosing scope; the loop variable has no initial
        // value, so valid_number judges it only by writes inside the body.
        for (Expr* e : loop.range) expr(*e, Context{nullptr, nullptr, Role::other, &s});
        scopes_.emplace_back();
        out_.declarations_[declare(loop.variable)].number_shape = true;
        block(loop.body);
        scopes_.pop_back();
        break;
      }
      case StatKind::generic_for: {
        auto& loop = as<GenericForStat>(s);
        for (Expr* e : loop.values) expr(*e, Context{nullptr, nullptr, Role::other, &s});
        scopes_.emplace_back();
        // These names get no shape flags, so they never qualify as vectors or known numbers.
        for (const auto& name : loop.names) declare(name);
        block(loop.body);
        scopes_.pop_back();
        break;
      }
      case StatKind::function_declaration: {
        auto& declaration = as<FunctionStat>(s);
        const int index = resolve(declaration.path[0]);
        if (declaration.path.size() == 1) {
          // `function name()` assigns the name.
          if (index < 0 && declaration.path[0] == "vector") out_.vector_global_written_ = true;
          // A write with no value fails both valid_vector and valid_number.
          if (index >= 0) out_.declarations_[index].writes.push_back({nullptr, false, BinaryOp::add, false, function_});
        } else if (index >= 0) {
          // `function a.b()` reads a as an object, in Role::other.
          out_.declarations_[index].reads.push_back({nullptr, nullptr, Role::other, &s, function_});
        }
        function(*declaration.function);
        break;
      }
      case StatKind::local_function: {
        auto& local = as<LocalFunctionStat>(s);
        // Declared before the body is walked, so recursive calls inside resolve to this local.
        declare(local.name);
        function(*local.function);
        break;
      }
      case StatKind::return_values:
        for (Expr* value : as<ReturnStat>(s).values) expr(*value, Context{nullptr, nullptr, Role::other, &s});
        break;
      case StatKind::break_loop:
      case StatKind::continue_loop:
        break;
    }
  }

  VectorLocals& out_;
  // One map per open scope, innermost last.
  std::vector<std::unordered_map<std::string, int>> scopes_;
  // Index into locals_per_function_ of the function being walked.
  int function_ = 0;
};

namespace {

// Strips any number of nested parentheses so is_number and is_vector judge the inner expression.
const Expr& without_parens(const Expr& e) {
  const Expr* cursor = &e;
  while (cursor->kind == ExprKind::paren) cursor = as<ParenExpr>(*cursor).inner;
  return *cursor;
}

bool is_arithmetic(BinaryOp op) {
  return op == BinaryOp::add || op == BinaryOp::subtract || op == BinaryOp::multiply || op == BinaryOp::divide;
}

}  // namespace

// axis must be 0, 1 or 2, as component_axis returns for a component field. For local `pos` and
// axis 1 the name is the reserved prefix followed by `pos_y`.
std::string component_name(std::string_view local, int axis) {
  static constexpr const char* suffixes[] = {"_x", "_y", "_z"};
  return std::string(runtime::reserved_prefix) + std::string(local) + suffixes[axis];
}

int component_axis(std::string_view field) {
  if (field == "x" || field == "X") return 0;
  if (field == "y" || field == "Y") return 1;
  if (field == "z" || field == "Z") return 2;
  return -1;
}

// solve must follow the resolver: it reads the declarations, name map and per-function counts the
// resolver fills.
VectorLocals::VectorLocals(Block& chunk) {
  VectorLocalsResolver resolver(*this);
  resolver.chunk(chunk);
  solve();
}

// A name the resolver never met also gives -1, like a global.
int VectorLocals::declaration_of(const NameExpr& name) const {
  const auto found = names_.find(&name);
  return found == names_.end() ? -1 : found->second;
}

bool VectorLocals::is_scalar(const NameExpr& name) const {
  const int index = declaration_of(name);
  return index >= 0 && scalar_[index];
}

bool VectorLocals::declares_scalar(const LocalStat& statement) const {
  const auto found = locals_.find(&statement);
  return found != locals_.end() && scalar_[found->second];
}

bool VectorLocals::is_library_function(const Expr& callee, std::string_view name) const {
  if (callee.kind != ExprKind::field) return false;
  const auto& field = as<FieldExpr>(callee);
  if (field.name != name || field.object->kind != ExprKind::name) return false;
  const auto& library = as<NameExpr>(*field.object);
  // `vector` must resolve to no local and the global must never be assigned in the chunk; after
  // `local vector = t`, `vector.create(1, 2)` there does not count.
  return library.name == "vector" && declaration_of(library) < 0 && !vector_global_written_;
}

// depth grows by one per nesting level from 0 in the public overload, so the thirteenth nested
// level returns false. A name counts only while its number_ flag survives solve.
bool VectorLocals::is_number(const Expr& expr, int depth) const {
  if (++depth > max_depth) return false;
  const Expr& e = without_parens(expr);
  switch (e.kind) {
    case ExprKind::number:
      return true;
    case ExprKind::name: {
      const int index = declaration_of(as<NameExpr>(e));
      return index >= 0 && number_[index];
    }
    case ExprKind::field: {
      const auto& field = as<FieldExpr>(e);
      // A component is a known number only if its object is a vector expression, such as `v.x` of
      // a local kept as numbers.
      return component_axis(field.name) >= 0 && is_vector(*field.object, depth);
    }
    case ExprKind::unary: {
      const auto& unary = as<UnaryExpr>(e);
      return unary.op == UnaryOp::negate && is_number(*unary.operand, depth);
    }
    case ExprKind::binary: {
      const auto& binary = as<BinaryExpr>(e);
      // Both operands must be known numbers; any other operator is rejected.
      const bool numeric = is_arithmetic(binary.op) || binary.op == BinaryOp::modulo || binary.op == BinaryOp::power;
      return numeric && is_number(*binary.left, depth) && is_number(*binary.right, depth);
    }
    default:
      return false;
  }
}

// `v * 2`, `2 * v` and `2 / v` qualify, `v + 2` does not; a name qualifies only while kept as
// numbers.
bool VectorLocals::is_vector(const Expr& expr, int depth) const {
  if (++depth > max_depth) return false;
  const Expr& e = without_parens(expr);
  switch (e.kind) {
    case ExprKind::name:
      return is_scalar(as<NameExpr>(e));
    case ExprKind::unary: {
      const auto& unary = as<UnaryExpr>(e);
      return unary.op == UnaryOp::negate && is_vector(*unary.operand, depth);
    }
    case ExprKind::binary: {
      const auto& binary = as<BinaryExpr>(e);
      switch (binary.op) {
        case BinaryOp::add:
        case BinaryOp::subtract:
          return is_vector(*binary.left, depth) && is_vector(*binary.right, depth);
        case BinaryOp::multiply:
        case BinaryOp::divide:
          if (is_vector(*binary.left, depth)) return is_vector(*binary.right, depth) || is_number(*binary.right, depth);
          return is_number(*binary.left, depth) && is_vector(*binary.right, depth);
        default:
          return false;
      }
    }
    case ExprKind::call: {
      const auto& call = as<CallExpr>(e);
      if (!is_library_function(*call.callee, "create")) return false;
      // `vector.create(1, n)` with n a known number qualifies; `vector.create(...)` has one
      // argument and does not.
      if (call.arguments.size() != 2 && call.arguments.size() != 3) return false;
      for (const Expr* argument : call.arguments) {
        if (!is_number(*argument, depth)) return false;
      }
      return true;
    }
    default:
      return false;
  }
}

// Does not descend into function expressions. Once one child matches, the rest are not searched;
// the const_cast only serves for_each_child, whose callback here only reads.
bool VectorLocals::mentions_scalar(const Expr& expr) const {
  if (expr.kind == ExprKind::name) return is_scalar(as<NameExpr>(expr));
  if (expr.kind == ExprKind::function) return false;
  bool found = false;
  for_each_child(const_cast<Expr&>(expr), [&](Expr* child) { found = found || mentions_scalar(*child); });
  return found;
}

bool VectorLocals::read_allowed(const Read& read) const {
  switch (read.role) {
    case Role::expression: {
      const Expr& anchor = *read.anchor;
      switch (anchor.kind) {
        case ExprKind::field:
          // A field over the local is allowed only when it names a component; `v.w` keeps v an
          // object.
          return component_axis(as<FieldExpr>(anchor).name) >= 0;
        case ExprKind::binary:
        case ExprKind::unary:
          // The whole operator expression must be a vector expression, so `v + 1` keeps v an
          // object.
          return is_vector(anchor);
        case ExprKind::call: {
          // An argument of a library function that keeps no identity gets a copy.
          const auto& call = as<CallExpr>(anchor);
          // Calling the local itself is a read as an object.
          if (read.child == call.callee) return false;
          for (const char* name : {"magnitude", "dot", "cross", "normalize"}) {
            if (is_library_function(*call.callee, name)) return true;
          }
          return false;
        }
        default:
          return false;
      }
    }
    case Role::local_value: {
      const auto& local = as<LocalStat>(*read.statement);
      // `local w = v` is allowed only if w is kept as numbers too.
      return declares_scalar(local);
    }
    case Role::assign_value: {
      const auto& assign = as<AssignStat>(*read.statement);
      return assign.targets.size() == 1 && assign.values.size() == 1 && assign.targets[0]->kind == ExprKind::name &&
             is_scalar(as<NameExpr>(*assign.targets[0]));
    }
    case Role::compound_value: {
      const auto& compound = as<CompoundStat>(*read.statement);
      return compound.target->kind == ExprKind::name && is_scalar(as<NameExpr>(*compound.target));
    }
    case Role::compound_target:
      return true;  // the compound's value is checked as a write
    case Role::other:
      return false;
  }
  return false;
}

bool VectorLocals::valid_vector(const Declaration& declaration) const {
  // Example: `v += w` needs w a vector, `v *= 2` may take a number, and `v %= 2` fails. A write or
  // read from another function, such as a captured use, also fails.
  if (declaration.initial == nullptr || !is_vector(*declaration.initial)) return false;
  for (const Write& write : declaration.writes) {
    if (!write.single || write.value == nullptr || write.function != declaration.function) return false;
    if (!write.compound) {
      if (!is_vector(*write.value)) return false;
    } else if (write.op == BinaryOp::add || write.op == BinaryOp::subtract) {
      if (!is_vector(*write.value)) return false;
    } else if (write.op == BinaryOp::multiply || write.op == BinaryOp::divide) {
      if (!is_vector(*write.value) && !is_number(*write.value)) return false;
    } else {
      return false;
    }
  }
  for (const Read& read : declaration.reads) {
    if (read.function != declaration.function || !read_allowed(read)) return false;
  }
  return true;
}

bool VectorLocals::valid_number(const Declaration& declaration) const {
  // A missing initial value is accepted, which covers numeric for variables. Reads, and the
  // function a write comes from, are not checked.
  if (declaration.initial != nullptr && !is_number(*declaration.initial)) return false;
  for (const Write& write : declaration.writes) {
    if (write.value == nullptr || !is_number(*write.value)) return false;
    if (write.compound && !is_arithmetic(write.op) && write.op != BinaryOp::modulo && write.op != BinaryOp::power) {
      return false;
    }
  }
  return true;
}

// The largest sets that hold together: start from every local of the right
// shape and drop the ones whose values or reads do not qualify, until none do.
void VectorLocals::solve() {
  const std::size_t count = declarations_.size();
  scalar_.assign(count, false);
  number_.assign(count, false);
  // Both flag vectors are sized before the early return, so queries stay in range even when
  // nothing qualifies.
  if (!vector_global_read_ || vector_global_written_) return;
  for (std::size_t i = 0; i < count; ++i) {
    const Declaration& declaration = declarations_[i];
    // Starting from every candidate and only clearing flags finds the largest consistent sets;
    // every repeated pass clears at least one flag, so the loop ends.
    scalar_[i] = declaration.vector_shape;
    number_[i] = declaration.number_shape;
  }
  bool changed = true;
  while (changed) {
    changed = false;
    for (std::size_t i = 0; i < count; ++i) {
      // Clearing a flag can break others: a local whose value is `w * 2` fails once w stops being
      // a vector or number, so the pass repeats until nothing changes.
      if (number_[i] && !valid_number(declarations_[i])) {
        number_[i] = false;
        changed = true;
      }
      if (scalar_[i] && !valid_vector(declarations_[i])) {
        scalar_[i] = false;
        changed = true;
      }
    }
    if (changed) continue;
    // Each local kept as numbers adds two locals to its function.
    std::vector<int> added(locals_per_function_.size(), 0);
    for (std::size_t i = 0; i < count; ++i) {
      if (scalar_[i]) added[declarations_[i].function] += 2;
    }
    // The budget check runs only on stable sets and counts every declaration of the function, not
    // only those live at once. With 170 locals and six candidates, 170 + 12 = 182 > 180, so all
    // six are cleared and validation runs again.
    for (std::size_t i = 0; i < count; ++i) {
      const int function = declarations_[i].function;
      if (scalar_[i] && locals_per_function_[function] + added[function] > local_budget) {
        scalar_[i] = false;
        changed = true;
      }
    }
  }
}

}  // namespace vexa_script::luau
