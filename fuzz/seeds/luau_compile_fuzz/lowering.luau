local t = {n = 1, list = {1, 2, 3}}
t.n += 1; t["n"] -= 1; t.list[#t.list] *= 2
local s = "a"; s ..= `x={t.n} {if t.n > 0 then "pos" elseif t.n < 0 then "neg" else nil}`
for i = 1, 10 do if i % 2 == 0 then continue end repeat local j = i; if j then continue end until j end
while (if t.n then false else true) do break end
for k, v in t do print(k, v, 7 // 2, -7 % 3, 0b1010, 1_000, 0xFF, "\u{48}\x41\z
   done") end
local x = -0; local y = 0/0; local z = -(0/0); print(1/0, -1/0, x, y, z, 2^-1074);
(print)(if x then ('').len else nil)
local f = function(...) return select('#', ...), ... end
print(f(table.unpack({1, nil, 3}, 1, 3)))
