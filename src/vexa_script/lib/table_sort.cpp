// table.sort: an in-place quicksort on the table's array slots. A comparison
// function that is not a strict order cannot push an index out of the range:
// that is detected and reported. Recursion goes into the smaller part only, so
// the C stack stays logarithmic; every comparison pays for itself in steps.

#include "vexa_script/lib/arguments.hpp"
#include "vexa_script/lib/table_access.hpp"
#include "vexa_script/lib/work_budget.hpp"
#include "vexa_script/runtime/nested_calls.hpp"
#include "vexa_script/runtime/readonly.hpp"
#include "vexa_script/shim/text_orderings.hpp"

namespace vexa_script::lib {
namespace {

constexpr int table_argument = 1;
constexpr int order_argument = 2;

struct Sorter {
  lua_State* state;
  bool has_order;
  WorkMeter meter;
  // Script code may have run (an order function, a __lt metamethod), so the
  // table may have been frozen meanwhile.
  bool script_ran = false;

  // Compares the values at stack indexes a and b (a < b ?).
  bool less(int a, int b) {
    meter.tick(state);
    if (has_order) {
      script_ran = true;
      lua_pushvalue(state, order_argument);
      lua_pushvalue(state, a - 1);
      lua_pushvalue(state, b - 2);
      runtime::call_nested(state, 2, 1);
      const bool result = lua_toboolean(state, -1) != 0;
      lua_pop(state, 1);
      return result;
    }
    const int type_a = lua_type(state, a);
    const int type_b = lua_type(state, b);
    // Two texts pay exactly what `<` pays for them.
    if (type_a == LUA_TSTRING && type_b == LUA_TSTRING) return shim::order_texts(state, a, b) < 0;
    if (type_a != LUA_TNUMBER || type_b != LUA_TNUMBER) script_ran = true;
    runtime::enter_nested_call(state);
    const bool result = lua_lessthan(state, a, b) != 0;
    runtime::leave_nested_call(state);
    return result;
  }

  void get(int i) { lua_rawgeti(state, table_argument, i); }
  void set_pair(int i, int j) {
    if (script_ran && runtime::is_frozen(state, table_argument)) runtime::raise_readonly(state);
    lua_rawseti(state, table_argument, i);
    lua_rawseti(state, table_argument, j);
  }

  void sort(int low, int high) {
    while (low < high) {
      // Order a[low], a[mid], a[high] and take the middle one as the pivot.
      get(low);
      get(high);
      if (less(-1, -2)) {
        set_pair(low, high);
      } else {
        lua_pop(state, 2);
      }
      if (high - low == 1) return;
      const int middle = low + (high - low) / 2;
      get(middle);
      get(low);
      if (less(-2, -1)) {
        set_pair(middle, low);
      } else {
        lua_pop(state, 1);
        get(high);
        if (less(-1, -2)) {
          set_pair(middle, high);
        } else {
          lua_pop(state, 2);
        }
      }
      if (high - low == 2) return;
      get(middle);  // pivot
      lua_pushvalue(state, -1);
      get(high - 1);
      set_pair(middle, high - 1);
      int i = low;
      int j = high - 1;
      for (;;) {
        // Invariant: a[low..i] <= pivot <= a[j..high]
        for (get(++i); less(-1, -2); get(++i)) {
          if (i >= high) luaL_error(state, "invalid order function for sorting");
          lua_pop(state, 1);
        }
        for (get(--j); less(-3, -1); get(--j)) {
          if (j <= low) luaL_error(state, "invalid order function for sorting");
          lua_pop(state, 1);
        }
        if (j < i) {
          lua_pop(state, 3);
          break;
        }
        set_pair(i, j);
      }
      get(high - 1);
      get(i);
      set_pair(high - 1, i);
      // Recurse into the smaller part, loop on the larger.
      if (i - low < high - i) {
        sort(low, i - 1);
        low = i + 1;
      } else {
        sort(i + 1, high);
        high = i - 1;
      }
    }
  }
};

}  // namespace

int table_sort(lua_State* state) {
  check_table(state, table_argument);
  if (runtime::is_frozen(state, table_argument)) runtime::raise_readonly(state);
  const int64_t size = raw_length(state, table_argument);
  const bool has_order = !lua_isnoneornil(state, order_argument);
  if (has_order && lua_type(state, order_argument) != LUA_TFUNCTION) {
    type_error(state, order_argument, "function");
  }
  lua_settop(state, 2);
  if (size > 1) {
    Sorter sorter{state, has_order, {}};
    sorter.sort(1, static_cast<int>(size < INT32_MAX ? size : INT32_MAX));
  }
  return 0;
}

}  // namespace vexa_script::lib
