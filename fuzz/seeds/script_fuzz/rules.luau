local CUBES = 12
function on_start() local left = CUBES report = nil end
function on_update(n, s, b, v, l)
  local t = {}
  for i = 1, 10 do t[#t + 1] = string.format("%d:%02d", i // 60, i % 60) end
  local joined = table.concat(t, ",")
  for w in joined:gmatch("(%d+):") do echo(w) end
  if typeof(v) == "vector" then echo(vector.normalize(v) * 2) end
  local ok, err = pcall(fail)
  return echo(#l, s:upper(), ok, err)
end
