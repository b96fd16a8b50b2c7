// Vector locals the front end keeps as three numbers must behave exactly as the
// vector objects they stand for: the same float rounding, the same objects
// where a script can see one, the same metamethods, errors and lines. Each
// agreement case computes the same values twice, once through locals that hold
// only vector expressions and once through values passed through a function
// (which the front end cannot follow, so they stay objects), in a loop long
// enough for the compiler to record it.

#include <gtest/gtest.h>

#include <string>

#include "../host/script_harness.hpp"

namespace vexa_script::testing {
namespace {

// `same` stays true when every pair of results is equal (NaN matching NaN, and
// zeros matching in sign).
std::string agreement(const char* scalar, const char* object, const char* results) {
  // The scalar and object statements go in separate do blocks so that both can declare the same
  // local names. Each block stores its `results` table in r1 or r2, and the entries are then
  // compared by index. `equal` counts NaN as equal to NaN through a ~= a. It tells 0 from -0
  // because 1/0 is inf and 1/-0 is -inf. With k = i * 0.37 - 50, k runs from -49.63 at i = 1 to 61
  // at i = 300. Later mismatches overwrite `where`, so it holds the last differing "i:j".
  return std::string(R"(
local function id(v) return v end
local function equal(a, b)
    if a ~= a then return b ~= b end
    return a == b and 1 / a == 1 / b
end
local same, where = true, nil
for i = 1, 300 do
    local k = i * 0.37 - 50
    local r1, r2
    do
)") + scalar + "\n        r1 = " + results + "\n    end\n    do\n" + object + "\n        r2 = " + results +
         R"(
    end
    for j = 1, #r1 do
        if not equal(r1[j], r2[j]) then same, where = false, i .. ":" .. j end
    end
end
report(same, where)
)";
}

// The scalar and object texts must declare the same local names, because `results` is evaluated
// inside each block against those names.
struct AgreementCase {
  const char* name;
  const char* scalar;   // statements on locals that hold vector expressions only
  const char* object;   // the same statements on values the front end cannot follow
  const char* results;  // a table constructor of numbers computed from them
};

// In each case the two texts differ only in id() around vector.create and other vector sources, so
// any difference between r1 and r2 comes from how the front end treats the locals. The results
// read components in both cases (c.Y, d.X), so both spellings must work on locals kept as numbers.
TEST(VectorLocals, AgreeWithVectorObjects) {
  // In the overflow case a.x is k * 1e37 rounded to a float component. For k = 40 that is 4e38,
  // which is past the largest float (about 3.4e38), so it becomes inf; for k = -49.63 it becomes
  // -inf. Both forms must then carry inf, -0 and NaN through b in the same way.
  const AgreementCase cases[] = {
      {"arithmetic, compound assignment and components",
       R"(
        local a = vector.create(k, 1 / i, -k * 3)
        local b = vector.create(0.1 * i, k, 7)
        local c = a + b * k - (a / 3) * -b
        c += vector.create(1, 2)
        c *= 1.5
        c /= b
        c -= -a
        local d = 2 * c / k
        local e = (k + 1) / d)",
       R"(
        local a = id(vector.create(k, 1 / i, -k * 3))
        local b = id(vector.create(0.1 * i, k, 7))
        local c = a + b * k - (a / 3) * -b
        c += id(vector.create(1, 2))
        c *= 1.5
        c /= b
        c -= -a
        local d = 2 * c / k
        local e = (k + 1) / d)",
       "{c.x, c.Y, c.z, d.X, d.y, d.Z, e.x, e.y, e.z, (a + b).y}"},
      {"library functions get the same vector",
       R"(
        local a = vector.create(k, i, 0.25)
        local b = vector.create(-1, k / 7, i % 5))",
       R"(
        local a = id(vector.create(k, i, 0.25))
        local b = id(vector.create(-1, k / 7, i % 5)))",
       "{vector.magnitude(a), vector.dot(a, b), vector.cross(a, b).z, vector.normalize(b).x, vector.magnitude(a * 0)}"},
      {"overflow, zero signs and NaN components",
       R"(
        local a = vector.create(k * 1e37, -0, 0 / 0)
        local b = a * -1 + vector.create(1e38, 0, 1))",
       R"(
        local a = id(vector.create(k * 1e37, -0, 0 / 0))
        local b = a * -1 + id(vector.create(1e38, 0, 1)))",
       "{a.x, a.y, a.z, b.x, b.y, b.z}"},
      {"a sum too long to write out component by component",
       R"(
        local a = vector.create(k, 1 / i, 3)
        local c = a * 1 + a * 2 + a * 3 + a * 4 + a * 5 + a * 6 + a * 7 + a * 8 + a * 9 + a * 10 + a * 11 + a * 12 + a * 13 + a * 14 + a * 15 + a * 16 + a * 17 + a * 18 + a * 19 + a * 20 + a * 21 + a * 22 + a * 23 + a * 24 + a * 25 + a * 26 + a * 27 + a * 28 + a * 29 + a * 30)",
       R"(
        local a = id(vector.create(k, 1 / i, 3))
        local c = a * 1 + a * 2 + a * 3 + a * 4 + a * 5 + a * 6 + a * 7 + a * 8 + a * 9 + a * 10 + a * 11 + a * 12 + a * 13 + a * 14 + a * 15 + a * 16 + a * 17 + a * 18 + a * 19 + a * 20 + a * 21 + a * 22 + a * 23 + a * 24 + a * 25 + a * 26 + a * 27 + a * 28 + a * 29 + a * 30)",
       "{c.x, c.y, c.z}"},
      {"a loop-carried vector that a branch resets",
       R"(
        local p, v = vector.create(0, 10, 0), vector.create(1, 0, 0)
        for step = 1, 40 do
            v = v + vector.create(0, -9.8, 0) * (1 / 60)
            p = p + v * (1 / 60)
            if p.y < 0 then p = vector.create(p.x, 0, p.z) v = vector.create(v.x, -v.y * 0.5, v.z) end
        end)",
       R"(
        local p, v = id(vector.create(0, 10, 0)), id(vector.create(1, 0, 0))
        for step = 1, 40 do
            v = v + id(vector.create(0, -9.8, 0)) * (1 / 60)
            p = p + v * (1 / 60)
            if p.y < 0 then p = id(vector.create(p.x, 0, p.z)) v = id(vector.create(v.x, -v.y * 0.5, v.z)) end
        end)",
       "{p.x, p.y, p.z, v.x, v.y, v.z}"},
  };
  // One harness runs every case, and each run gets its own generated script text.
  Harness harness;
  for (const AgreementCase& c : cases) {
    // With no mismatch the script reports "true | nil". On a mismatch it reports false and "i:j",
    // which names the loop pass and the result index.
    EXPECT_EQ(harness.run(agreement(c.scalar, c.object, c.results)), "true | nil") << c.name;
  }
}

// Each script lets a vector reach somewhere the script can observe it: typeof and tostring, a
// table key, a copy, an equality test, a closure and a return value. Vectors print as <x, y, z>,
// and reported values are joined by " | ". In "copies do not alias", `a +=` must leave b at <1, 2,
// 3>. In the closure case, x() must read v after the later += and so gives 2.
TEST(VectorLocals, ObjectsScriptsCanSeeStayObjects) {
  const ScriptCase cases[] = {
      {"a value passed on is a vector with the computed components",
       "local v = vector.create(1, 2, 3) v *= 2 local w = v + v report(w, typeof(w), tostring(w))",
       "<4, 8, 12> | vector | 4, 8, 12"},
      {"a table key keeps its identity",
       "local v = vector.create(1, 2, 3) v = v * 2 local t = {} t[v] = true report(t[v], rawequal(v, v))",
       "true | true"},
      {"copies do not alias", "local a = vector.create(1, 2, 3) local b = a a += vector.create(1, 1, 1) report(a, b)",
       "<2, 3, 4> | <1, 2, 3>"},
      {"comparison by value",
       "local a = vector.create(1, 2, 3) local b = a * 1 report(a == b, a ~= b * 2, a == vector.create(1, 2, 3))",
       "true | true | true"},
      {"a closure sees later assignments",
       "local v = vector.create(1, 2, 3) local function x() return v.x end v += vector.create(1, 0, 0) report(x())",
       "2"},
      {"returned and stored",
       "local function f() local v = vector.create(1, 2, 3) v *= 3 return v end local t = {f()} t.p = t[1] * 2 "
       "report(t[1], t.p)",
       "<3, 6, 9> | <6, 12, 18>"},
  };
  expect_cases(cases);
}

TEST(VectorLocals, UnknownValuesKeepTheirMeaning) {
  const ScriptCase cases[] = {
      {"__mul of a table beside a vector", R"(
local t = setmetatable({}, {__mul = function(a, b) return "mul" end, __add = function(a, b) return "add" end})
local v = vector.create(1, 2, 3)
report(v * t, t * v, v + t))",
       "mul | mul | add"},
      {"a branch merging a vector and another value", R"(
local t = setmetatable({}, {__mul = function(a, b) return "table" end})
for i = 1, 100 do
    local v = vector.create(i, 0, 0)
    if i == 100 then v = t end
    local r = v * 2
    if i >= 99 then report(r) end
end)",
       "<198, 0, 0>; table"},
      {"a number that becomes a text", R"(
local s = 2
local v = vector.create(1, 2, 3)
s = "3"
report(v * s))",
       "error: test:5: attempt to perform arithmetic (mul) on vector and string"},
      {"a local named vector", R"(
local vector = {create = function(x, y, z) return x + y + z end}
local v = vector.create(1, 2, 3)
report(v + 1))",
       "7"},
      {"the global vector assigned in the chunk", R"(
vector = {create = function(x, y, z) return {x, y, z} end}
local v = vector.create(1, 2, 3)
report(#v))",
       "3"},
  };
  expect_cases(cases);
}

TEST(VectorLocals, ErrorsKeepTheirLines) {
  const ScriptCase cases[] = {
      {"arithmetic on nil beside a component", "local v = vector.create(1, 2, 3)\nv = v * 2\nlocal n = nil\nreport(v.x + n)",
       "error: test:4: attempt to perform arithmetic"},
      {"a field that is not a component", "local v = vector.create(1, 2, 3)\nv += v\n\nreport(v.w)",
       "error: test:4: attempt to index vector with 'w'"},
      {"writing a component", "local v = vector.create(1, 2, 3)\nv -= v\nv.x = 1", "error: test:3:"},
      {"creating from a text", "local v = vector.create(1, 2, 3)\nlocal w = vector.create(v.x, {}, 3)",
       "error: test:2: invalid argument #2 to 'create'"},
  };
  expect_cases(cases);
}

}  // namespace
}  // namespace vexa_script::testing
