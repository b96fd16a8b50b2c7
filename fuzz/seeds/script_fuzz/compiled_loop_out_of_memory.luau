-- The memory limit refuses a table that a compiled loop is making.
function f(a, s)
  local t = {}
  echo(pcall(function() for i = 1, 1e6 do t[i] = {i, s .. i} end end))
end
function on_event(a, s)
  local t = {}
  for i = 1, 1e6 do t[i] = {i, s .. i} end
end
