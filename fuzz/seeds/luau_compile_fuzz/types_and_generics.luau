--!strict
export type Point<T = number> = {x: T, y: T, read name: string?, write tag: ("a" | "b")}
type Callback = (number, ...string) -> (boolean, string?)
type function Keys(t) return t end
local function map<T, U>(list: {T}, f: (T) -> U): {U}
  local out: {U} = {}
  for i, v in list do out[i] = f(v) end
  return out
end
local p = {x = 1, y = 2} :: Point
local s: string = (p.x :: any) :: string
@native function hot(a: number, ...: number): ...number return a, ... end
print(map({1, 2}, function(v: number): string return tostring(v) end), typeof(p), s, hot(1))
