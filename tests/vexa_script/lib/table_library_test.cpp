// The table library, including Luau's additions and frozen tables.

#include <gtest/gtest.h>

#include "../host/script_harness.hpp"

namespace vexa_script {
namespace {

using testing::ScriptCase;

// insert with two arguments appends; with three it shifts later elements up. So {1,2,3} gains 4 at
// the end and then 0 at index 1, giving 0,1,2,3,4. remove with no position takes the last element,
// and remove(t, 1) shifts the rest down, leaving {2} after both calls. Removing from an empty
// table returns no value, so the expected text is empty.
TEST(TableLibrary, InsertRemoveConcat) {
  // concat writes 0.1 + 0.2 with all 17 significant digits. A table element is rejected and
  // reported by its index, here 2.
  const ScriptCase cases[] = {
      {"insert at end and front",
       "local t = {1, 2, 3} table.insert(t, 4) table.insert(t, 1, 0) report(table.concat(t, ','))", "0,1,2,3,4"},
      {"insert in the middle", "local t = {'a', 'c'} table.insert(t, 2, 'b') report(table.concat(t))", "abc"},
      {"insert argument count", "table.insert({})", "error: wrong number of arguments to 'insert'"},
      {"remove last and first", "local t = {1, 2, 3} report(table.remove(t), table.remove(t, 1), #t, t[1])",
       "3 | 1 | 1 | 2"},
      {"remove from empty", "report(table.remove({}))", ""},
      {"concat numbers the Luau way", "report(table.concat({1, 2.5, 0.1 + 0.2, 'x'}, '-'))",
       "1-2.5-0.30000000000000004-x"},
      {"concat range", "report(table.concat({1, 2, 3}, ',', 2, 3))", "2,3"},
      {"concat empty", "report(table.concat({}, 'x') == '')", "true"},
      {"concat bad value", "table.concat({1, {}})", "error: invalid value (at index 2) in table for 'concat'"},
  };
  testing::expect_cases(cases);
}

// The 500-element case fills t with (i * 7919) % 1000 to scramble the order, then checks every
// neighbouring pair, so it catches a wrong order anywhere in the result. A comparator that returns
// true for every pair contradicts itself, since a < b and b < a both hold; on 20 elements this is
// reported as an invalid order function. Mixing numbers and a string fails at the first
// comparison.
TEST(TableLibrary, Sort) {
  // A comparator of a > b sorts in descending order. Strings sort by their bytes.
  const ScriptCase cases[] = {
      {"numbers", "local t = {5, 3, 9, 1, 7, 2} table.sort(t) report(table.concat(t, ','))", "1,2,3,5,7,9"},
      {"with comparator",
       "local t = {5, 3, 9, 1} table.sort(t, function(a, b) return a > b end) report(table.concat(t, ','))", "9,5,3,1"},
      {"strings", "local t = {'pear', 'apple', 'fig'} table.sort(t) report(table.concat(t, ' '))", "apple fig pear"},
      {"larger input is ordered",
       "local t = {} for i = 1, 500 do t[i] = (i * 7919) % 1000 end table.sort(t) "
       "local ok = true for i = 2, #t do ok = ok and t[i - 1] <= t[i] end report(ok, #t)",
       "true | 500"},
      {"mixed types", "table.sort({3, 'a', 1})", "error: attempt to compare"},
      {"inconsistent comparator",
       "local t = {} for i = 1, 20 do t[i] = i end table.sort(t, function() return true end)",
       "error: invalid order function for sorting"},
      {"comparator must be a function", "table.sort({1}, 5)",
       "error: invalid argument #2 to 'sort' (function expected, got number)"},
  };
  testing::expect_cases(cases);
}

// pack stores the argument count in n, so nils are counted: three arguments give n = 3 even though
// t[2] is nil. move handles overlapping ranges. Moving 1..3 of {1,2,3} to 2 gives 1,1,2,3, with
// every source read before it is overwritten. Moving 2..3 to 1 gives 2,3,3 and leaves the old last
// element. With a fifth argument, move writes into that table and returns it.
TEST(TableLibrary, PackUnpackMoveCreateFind) {
  // create(3, 'x') fills three slots; create(5) with no value leaves them nil, so its length is 0.
  // The third argument to find is the start index, so searching {'a','b','a'} for 'a' from 2 gives
  // 3, while a start of 0 is out of range. maxn reports the largest positive numeric key, 10, and
  // ignores 'x'.
  const ScriptCase cases[] = {
      {"pack counts nils", "local t = table.pack(1, nil, 3) report(t.n, t[1], t[2], t[3])", "3 | 1 | nil | 3"},
      {"unpack all and from", "report(table.unpack({1, 2, 3})) report(unpack({1, 2, 3}, 2))", "1 | 2 | 3; 2 | 3"},
      {"unpack too many", "table.unpack({}, 1, 1e8)", "error: too many results to unpack"},
      {"move right overlapping", "local t = {1, 2, 3} table.move(t, 1, 3, 2) report(table.concat(t, ','))", "1,1,2,3"},
      {"move left overlapping", "local t = {1, 2, 3} table.move(t, 2, 3, 1) report(table.concat(t, ','))", "2,3,3"},
      {"move to another table", "local a = table.move({1, 2}, 1, 2, 3, {9, 9}) report(table.concat(a, ','))",
       "9,9,1,2"},
      {"create filled", "report(table.concat(table.create(3, 'x')), #table.create(5))", "xxx | 0"},
      {"create negative", "table.create(-1)", "error: invalid argument #1 to 'create' (size out of range)"},
      {"find", "report(table.find({'a', 'b', 'c'}, 'b'), table.find({'a'}, 'z'), table.find({'a', 'b', 'a'}, 'a', 2))",
       "2 | nil | 3"},
      {"find bad start", "table.find({}, 1, 0)", "error: invalid argument #3 to 'find' (index out of range)"},
      {"clear", "local t = {1, x = 2} table.clear(t) report(next(t))", "nil"},
      {"maxn", "report(table.maxn({1, [10] = 2, x = 3}))", "10"},
  };
  // clear removes both array and keyed entries, so next finds no key. unpack is also available as
  // a global.
  testing::expect_cases(cases);
}

// A frozen table reads normally, but every write path fails with the same message: assigning an
// existing or new key, table.insert, rawset and setmetatable. Freezing twice is refused, and so is
// freezing a table whose metatable sets __metatable. ipairs over {4,5,6} sums i * v as 4 + 10 + 18
// = 32. clone gives an unfrozen copy that keeps the metatable and shares nested tables.
TEST(TableLibrary, FreezeAndClone) {
  // A frozen metatable still answers lookups through its __index, and a failed write reached
  // through getmetatable leaves it usable afterwards.
  const ScriptCase cases[] = {
      {"frozen table reads", "local t = table.freeze({1, x = 2}) report(table.isfrozen(t), t[1], t.x, #t)",
       "true | 1 | 2 | 1"},
      {"frozen write fails", "local t = table.freeze({1}) t[1] = 2", "error: attempt to modify a readonly table"},
      {"frozen new key fails", "local t = table.freeze({}) t.x = 1", "error: attempt to modify a readonly table"},
      {"frozen insert fails", "table.insert(table.freeze({}), 1)", "error: attempt to modify a readonly table"},
      {"frozen rawset fails", "rawset(table.freeze({}), 'x', 1)", "error: attempt to modify a readonly table"},
      {"frozen setmetatable fails", "setmetatable(table.freeze({}), {})", "error: attempt to modify a readonly table"},
      {"freeze twice", "table.freeze(table.freeze({}))", "error: table is already frozen"},
      {"freeze protected metatable", "table.freeze(setmetatable({}, {__metatable = 'locked'}))",
       "error: table has a protected metatable"},
      {"frozen iteration", "local n = 0 for k, v in pairs(table.freeze({a = 1, b = 2})) do n = n + v end report(n)",
       "3"},
      {"frozen ipairs", "local s = 0 for i, v in ipairs(table.freeze({4, 5, 6})) do s = s + i * v end report(s)", "32"},
      {"frozen keeps its metatable",
       "local t = table.freeze(setmetatable({}, {__index = function(_, k) return k .. '!' end})) "
       "report(t.hey, getmetatable(t) ~= nil)",
       "hey! | true"},
      {"frozen table as a metatable",
       "local mt = table.freeze({__index = {greet = 'hi'}}) local obj = setmetatable({}, mt) "
       "report(obj.greet, getmetatable(obj) == mt)",
       "hi | true"},
      {"frozen metatable stays frozen", "getmetatable(setmetatable({}, table.freeze({}))).__index = nil",
       "error: attempt to modify a readonly table"},
      {"frozen metatable still works after the error",
       "local mt = table.freeze({__index = function(_, k) return k end}) report(setmetatable({}, mt).abc)", "abc"},
      {"clone of frozen is writable",
       "local c = table.clone(table.freeze({1, 2})) c[3] = 3 report(table.isfrozen(c), #c)", "false | 3"},
      {"clone keeps metatable",
       "local mt = {} local c = table.clone(setmetatable({}, mt)) report(getmetatable(c) == mt)", "true"},
      {"clone is shallow", "local inner = {} local c = table.clone({inner}) report(c[1] == inner)", "true"},
  };
  testing::expect_cases(cases);
}

// The comparator freezes t on its first call, so pcall around the sort returns false. Position 1
// still holds 5, as it did before sorting, and the later write is refused as well.
TEST(TableLibrary, FrozenTablesStayFrozenAndMetatablesKeepWorking) {
  // Freezing a metatable that tables already use keeps __index and __add working, and getmetatable
  // still returns it. A table that switched to another metatable before the freeze keeps the new
  // one. The pcall message carries the chunk's location prefix, 'test:1:'.
  const ScriptCase cases[] = {
      {"freezing during a sort stops the sort",
       "local t = {5, 3, 1, 4, 2} local ok = pcall(table.sort, t, function(a, b) "
       "if not table.isfrozen(t) then table.freeze(t) end return a < b end) "
       "report(ok, pcall(function() t[1] = 100 end), t[1])",
       "false | false | 5"},
      {"freezing a metatable in use keeps its metamethods",
       "local mt = {__index = function() return 42 end, __add = function() return 'sum' end} "
       "local t = setmetatable({}, mt) table.freeze(mt) report(t.x, t + 1, getmetatable(t) == mt)",
       "42 | sum | true"},
      {"a user that changed metatable keeps the new one",
       "local a, b = {__index = function() return 'a' end}, {__index = function() return 'b' end} "
       "local t = setmetatable({}, a) setmetatable(t, b) table.freeze(a) report(t.x)",
       "b"},
      {"a frozen metatable stays frozen for its users",
       "local mt = {__index = {}} local t = setmetatable({}, mt) table.freeze(mt) "
       "report(pcall(function() getmetatable(t).__index = 1 end))",
       "false | test:1: attempt to modify a readonly table"},
      {"a clone shares a metatable frozen later",
       "local mt = {__index = function() return 7 end} local c = table.clone(setmetatable({}, mt)) "
       "table.freeze(mt) report(c.x, getmetatable(c) == mt)",
       "7 | true"},
      {"a frozen metatable given afterwards reads back",
       "local mt = table.freeze({__index = function() return 1 end}) local t = setmetatable({}, mt) "
       "report(t.x, getmetatable(t) == mt)",
       "1 | true"},
  };
  // The last case freezes a metatable before it is given: both the lookup through __index and
  // getmetatable still work.
  testing::expect_cases(cases);
}

}  // namespace
}  // namespace vexa_script
