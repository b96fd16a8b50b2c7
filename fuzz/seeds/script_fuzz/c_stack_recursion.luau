-- Recursion through the machine's C functions: each must end with a catchable error.
local shapes = {
  function() local t = setmetatable({}, {__concat = function(a, b) return a .. b end}) return t .. t end,
  function() local function f(s) return (s:gsub(".", f)) end return f("ab") end,
  function()
    local t
    t = setmetatable({}, {__index = function(_, k) return (k:gsub(".", t)) end})
    return ("a"):gsub(".", t)
  end,
  function()
    local t
    t = setmetatable({}, {__tostring = function() return string.format("%*", t) end})
    return tostring(t)
  end,
  function() local t t = setmetatable({}, {__tostring = function() return `{t}` end}) return tostring(t) end,
  function() local t t = setmetatable({}, {__len = function() return #t end}) return #t end,
  function() local function order(a, b) table.sort({1, 2}, order) return a < b end table.sort({1, 2}, order) end,
  function() local function f() table.foreach({1}, f) end f() end,
  function() local t t = table.freeze(setmetatable({}, {__index = function(_, k) return t[k] end})) return t.x end,
}
function on_event(a, s)
  for _, shape in shapes do echo(pcall(shape)) end
end
