#pragma once
// The step count a kernel should take, measured independently of the machine's
// own counter: plain `lua5.1` runs the emitted Lua of the kernel under a debug
// hook that counts calls into the kernel's functions, their returns and the
// jumps back of its loops; library calls are free. A kernel function that ends
// in a tail call still returns once, as it would without tail calls. The
// libraries the emitted code needs (runtime helpers, bit32, vector) are written
// in Lua here and, like the VM's own C functions, count nothing.
// Usage: lua5.1 step_model.lua emitted.lua n
//   ->  "<steps> <calls> <back-edges> <returns>"

namespace vexa_script::bench {

inline constexpr const char* step_model_script = R"(
local path, n = arg[1], tonumber(arg[2])
local huge = 1e300
__vx_rt = { step = function() return huge end, bind = function() return huge end,
  concat = function(...) local t = {...} for i = 1, select('#', ...) do t[i] = tostring(t[i]) end return table.concat(t) end,
  interpolate = function(...) local t = {...} for i = 1, select('#', ...) do t[i] = tostring(t[i]) end return table.concat(t) end,
  length = function(x) return #x end, floor_divide = function(a, b) return math.floor(a / b) end,
  iterate = function(f, s, c) if type(f) == 'table' then return next, f, nil end return f, s, c end,
  sized_list = function(t) return t end, sized_multret = function(t) return t end,
  count_values = function(...) return ... end }
local M = 4294967296
local function norm(x) return x % M end
local function bitop(a, b, f) a, b = norm(a), norm(b) local r, p = 0, 1 for i = 1, 32 do local x, y = a % 2, b % 2 if f(x, y) then r = r + p end a, b, p = (a - x) / 2, (b - y) / 2, p * 2 end return r end
local function fold(f) return function(a, b, ...) local r = bitop(a, b or (f(1,1) and M - 1 or 0), f) if ... then return (fold(f))(r, ...) end return r end end
bit32 = { band = fold(function(x, y) return x == 1 and y == 1 end), bor = fold(function(x, y) return x == 1 or y == 1 end),
  bxor = fold(function(x, y) return x ~= y end), bnot = function(a) return M - 1 - norm(a) end,
  lshift = function(a, s) return norm(norm(a) * 2 ^ s) end, rshift = function(a, s) return math.floor(norm(a) / 2 ^ s) end }
bit32.btest = function(a, b) return bit32.band(a, b) ~= 0 end
local V = {}
local function vec(x, y, z) return setmetatable({x = x, y = y, z = z}, V) end
local function lift(v) if type(v) == 'number' then return vec(v, v, v) end return v end
V.__add = function(a, b) a, b = lift(a), lift(b) return vec(a.x + b.x, a.y + b.y, a.z + b.z) end
V.__sub = function(a, b) a, b = lift(a), lift(b) return vec(a.x - b.x, a.y - b.y, a.z - b.z) end
V.__mul = function(a, b) a, b = lift(a), lift(b) return vec(a.x * b.x, a.y * b.y, a.z * b.z) end
V.__div = function(a, b) a, b = lift(a), lift(b) return vec(a.x / b.x, a.y / b.y, a.z / b.z) end
V.__unm = function(a) return vec(-a.x, -a.y, -a.z) end
vector = { create = vec, dot = function(a, b) return a.x * b.x + a.y * b.y + a.z * b.z end,
  cross = function(a, b) return vec(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x) end,
  magnitude = function(a) return math.sqrt(a.x * a.x + a.y * a.y + a.z * a.z) end }
vector.normalize = function(a) local m = vector.magnitude(a) return vec(a.x / m, a.y / m, a.z / m) end
-- Vectors kept as numbers: components need no float rounding to count steps.
__vx_rt.vector_round = function(x) return x end
__vx_rt.vector_new = vec
table.create = function(k, v) local t = {} for i = 1, k do t[i] = v end return t end
local chunk = assert(loadfile(path))
chunk()
local source = debug.getinfo(chunk, 'S').source
-- Lines holding a numeric or generic for: the loop's test sits there, so a
-- jump to that line is a back-edge only when the body runs again after it.
local for_lines, number = {}, 0
for text in io.lines(path) do number = number + 1 if text:find('%f[%w]for%f[%W]') then for_lines[number] = true end end
local calls, edges, returns = 0, 0, 0
-- Each call keeps its caller's line state and whether it runs kernel code.
-- Lua 5.1 reports a tail call as a call, and the frames it replaced by one
-- 'tail return' each after the last callee's 'return'.
local stack, last, pending = {}, -1, false
debug.sethook(function(event, line)
  if event == 'call' then
    local kernel = debug.getinfo(2, 'S').source == source
    if kernel then calls = calls + 1 end
    stack[#stack + 1] = {last, pending, kernel}
    last, pending = -1, false
  elseif event == 'return' or event == 'tail return' then
    local top = table.remove(stack)
    if top then
      last, pending = top[1], top[2]
      if top[3] then returns = returns + 1 end
    end
  elseif event == 'line' then
    if debug.getinfo(2, 'S').source ~= source then return end
    if last >= 0 then
      if line < last then
        if for_lines[line] then pending = 'for' else edges = edges + 1 pending = true end
      elseif line == last then
        if pending ~= true then edges = edges + 1 end
        pending = false
      else pending = false end
    end
    last = line
  end
end, 'crl')
run(n)
debug.sethook()
io.write(calls + edges + returns, ' ', calls, ' ', edges, ' ', returns, '\n')
)";

}  // namespace vexa_script::bench
