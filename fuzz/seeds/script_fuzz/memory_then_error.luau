-- A caught memory failure, closures cut short by the limit, then a plain error.
function on_event()
  echo(pcall(table.create, 1e9))
  echo(pcall(function() local t for i = 1, 1e7 do local u = t t = function() return u end end end))
  local n = 0
  for i = 1, 10, 0 do n += 1 end
  local function f() return 2 end
  echo(({a = 1, a = f(), a = 3}).a, ({[1] = f(), 9})[1])
  local function loop() return 1 + loop() end
  echo(xpcall(loop, loop))
  error("boom")
end
