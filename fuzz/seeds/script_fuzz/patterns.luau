function f(n, s)
  local text = string.rep("ab(c)d ", 50)
  echo(text:gsub("%b()", "<%0>"))
  echo(string.find(text, "(.-)%s+(%a+)$"))
  echo(("пчела 17"):match("^пчела (%d+)$"))
  echo(utf8.len("héllo"), utf8.char(1055))
  local b = buffer.create(16) buffer.writeu32(b, 0, 0xdeadbeef) echo(buffer.readu32(b, 0))
  echo(bit32.bxor(5, 3), math.clamp(5, 1, 3), math.noise(0.5, 0.25))
end
