local t = table.create(100, 0)
function on_event(a, s)
  table.sort(t, function(x, y) return x > y end)
  local frozen = table.freeze({1, 2, 3})
  pcall(function() frozen[1] = 5 end)
  xpcall(function() while true do end end, function(m) return m end)
end
