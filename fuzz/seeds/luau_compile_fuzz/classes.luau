local Class = {}
Class.__index = Class
function Class.new(name: string): typeof(setmetatable({} :: {name: string}, Class))
  return setmetatable({name = name}, Class)
end
function Class:greet(other: Class?): string
  return `hello {self.name}{if other then " and " .. other.name else ""}`
end
type Class = typeof(Class.new(""))
local a, b = Class.new("a"), Class.new("b")
print(a:greet(b), a:greet(), #a.name, a.name:upper():rep(2, "-"))
local co = coroutine.wrap(function(n) for i = 1, n do coroutine.yield(i) end end)
print(co(3), co(), co())
