local a, b, c, t, x = 1, 2, 3, {}, 0
local function f(...) return ... end
a /= t:m(f({`x{ b }y{ -0 }`, k = function(p) return true end, [true ^ "s"] = 1}, `x{ 0 }y{ true }`));
while (if function(p) return function(p) return #t end end then #t elseif {(t:m(0)), k = 0, [t:m((if 0 then b elseif a then a else t.f))] = 1} then (`x{ function(p) return x end }y{ -0 }` :: any) else b) do (t):m(t.f); f(0.5) end;
(f)(- ((x or t.f) :: any));
a = {(t.f), k = (f(t:m(x), -0)), [(if #t then (if (a) then (0) elseif (true :: any) then - t.f else `x{ t.f }y{ a }`) elseif `x{ t[-0] }y{ (t.f) }` then `x{ `x{ 1 }y{ 0 }` }y{ #"ab" }` else ("s" :: any))] = 1};
f((({t.f, k = 1, [-0] = 1}) ^ (`x{ 0 }y{ 0 }` :: any)));
(f)(- t:m(`x{ (0) }y{ #"ab" }`));
local t = ((- (if a then b elseif true then 1 else b) :: any) :: any);
for k, v in `x{ #"ab" }y{ {f((if 1 then true elseif nil then 0 else nil), `x{ x }y{ t.f }`), k = t.f, [- f(x, true)] = 1} }` do while (t[({true, k = x, [b] = 1} :: any)] :: any) do (t)[x], t[1] = f(- (true), t[(x :: any) .. t:m(b)]), (if true then f(t:m("s"), (b)) or f((if true then true elseif true then 0 else nil), t:m(1)) elseif - - (x) then t[function(p) return x end] - 1 else function(p) return t:m((if -0 then b elseif "s" then nil else x)) end); a ..= - t[(true)] == t:m(function(p) return nil end) end; f((#"ab" :: any)); (f)(f(({#"ab", k = `x{ 1 }y{ b }`, [a] = 1}), #t .. - t:m(x))) end;
