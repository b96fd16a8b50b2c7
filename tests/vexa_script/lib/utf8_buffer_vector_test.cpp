// The utf8, buffer and vector libraries.

#include <gtest/gtest.h>

#include "../host/script_harness.hpp"

namespace vexa_script {
namespace {

using testing::ScriptCase;

// utf8.char encodes values up to the Unicode maximum and rejects 0x110000. utf8.len counts code
// points from an optional start byte: from byte 2 of 'aП€' it counts 'П€' as 2. On invalid input
// it returns nil and the position of the first bad byte: 3 for the 0xFF in 'ab\xffc', and 1 for
// the overlong pair C0 AF.
TEST(Utf8Library, EncodeDecodeWalk) {
  // In 'aПb', 'a' is byte 1, П takes bytes 2 and 3, and 'b' is byte 4. So offset gives 4 for both
  // the third character and the last one (-1). With n = 0 and byte 3, it walks back to 2, the
  // start of П. Starting on byte 2 of 'П' lands inside a character and is an error. codes yields
  // each start byte with its code point, which is why 2 is followed by 4.
  const ScriptCase cases[] = {
      {"char", "report(utf8.char(72, 1055, 8364, 0x1D11E))", "HП€𝄞"},
      {"char out of range", "utf8.char(0x110000)", "error: invalid argument #1 to 'char' (value out of range)"},
      {"len counts code points", "report(utf8.len('héllo'), utf8.len(''), utf8.len('aП€', 2))", "5 | 0 | 2"},
      {"len reports the first bad byte", "report(utf8.len('ab\\xffc'))", "nil | 3"},
      {"len refuses overlong forms", "report(utf8.len('\\xC0\\xAF'))", "nil | 1"},
      {"codepoint", "report(utf8.codepoint('€'), utf8.codepoint('aП', 1, -1))", "8364 | 97 | 1055"},
      {"codepoint invalid", "utf8.codepoint('\\xff')", "error: invalid UTF-8 code"},
      {"codepoint out of range", "utf8.codepoint('abc', 5)",
       "error: invalid argument #3 to 'codepoint' (out of range)"},
      {"offset forward and back", "report(utf8.offset('aПb', 3), utf8.offset('aПb', -1), utf8.offset('aПb', 0, 3))",
       "4 | 4 | 2"},
      {"offset past the end", "report(utf8.offset('ab', 5))", "nil"},
      {"offset on a continuation byte", "utf8.offset('П', 1, 2)", "error: initial position is a continuation byte"},
      {"codes", "local s = '' for p, c in utf8.codes('aП€') do s = s .. p .. ':' .. c .. ' ' end report(s)",
       "1:97 2:1055 4:8364 "},
      {"codes invalid", "for p, c in utf8.codes('a\\xff') do end", "error: invalid UTF-8 code"},
      {"charpattern", "local n = 0 for _ in ('aП€'):gmatch(utf8.charpattern) do n = n + 1 end report(n)", "3"},
  };
  // charpattern matches one whole UTF-8 sequence, so gmatch counts three characters in the six
  // bytes of 'aП€'.
  testing::expect_cases(cases);
}

// Integers are stored little-endian. Writing 0x01020304 at 0 puts 4 in byte 0, and the 16-bit read
// at 2 takes bytes 2 and 3, low first, giving 0x0102 = 258. Out-of-range values wrap, so writeu32
// with 2^32 + 7 stores 7. The optional count to writestring writes only 'xy', and the third byte
// stays zero from create.
TEST(BufferLibrary, ReadsWritesAndBounds) {
  // fill writes byte 46, shown as '.'. copy(b, 1, a, 2, 3) moves 'cde' from offset 2 of a to
  // offset 1 of b. Copying a onto itself from offset 1 with no count shifts 'bcdef' left and
  // leaves the last 'f'. writebits sets 10 bits from bit 3, so the first 16 bits read 0x3FF << 3 =
  // 8184. Bits 2 to 4 are 0, 1, 1, which read as 6.
  const ScriptCase cases[] = {
      {"create is zeroed", "local b = buffer.create(4) report(buffer.len(b), buffer.readu32(b, 0))", "4 | 0"},
      {"integers little-endian",
       "local b = buffer.create(8) buffer.writeu32(b, 0, 0x01020304) report(buffer.readu8(b, 0), buffer.readu16(b, 2))",
       "4 | 258"},
      {"signed reads",
       "local b = buffer.create(4) buffer.writei8(b, 0, -1) buffer.writei16(b, 2, -2) "
       "report(buffer.readu8(b, 0), buffer.readi8(b, 0), buffer.readi16(b, 2))",
       "255 | -1 | -2"},
      {"wrapping writes",
       "local b = buffer.create(4) buffer.writeu8(b, 0, 257) buffer.writeu32(b, 0, 2^32 + 7) "
       "report(buffer.readu32(b, 0))",
       "7"},
      {"floats",
       "local b = buffer.create(12) buffer.writef32(b, 0, 1.5) buffer.writef64(b, 4, 0.1) "
       "report(buffer.readf32(b, 0), buffer.readf64(b, 4))",
       "1.5 | 0.1"},
      {"strings",
       "local b = buffer.fromstring('hello') buffer.writestring(b, 1, 'EL') "
       "report(buffer.tostring(b), buffer.readstring(b, 1, 3))",
       "hELlo | ELl"},
      {"writestring count",
       "local b = buffer.create(3) buffer.writestring(b, 0, 'xyz', 2) report(buffer.readstring(b, 0, 3) == 'xy\\0')",
       "true"},
      {"copy and fill",
       "local a = buffer.fromstring('abcdef') local b = buffer.create(6) buffer.fill(b, 0, 46) "
       "buffer.copy(b, 1, a, 2, 3) buffer.copy(a, 0, a, 1) report(buffer.tostring(b), buffer.tostring(a))",
       ".cde.. | bcdeff"},
      {"bits",
       "local b = buffer.create(4) buffer.writebits(b, 3, 10, 0x3FF) "
       "report(buffer.readu16(b, 0), buffer.readbits(b, 3, 10), buffer.readbits(b, 2, 3))",
       "8184 | 1023 | 6"},
      {"read out of bounds", "buffer.readu32(buffer.create(8), 6)", "error: buffer access out of bounds"},
      {"negative offset", "buffer.readu8(buffer.create(8), -1)", "error: buffer access out of bounds"},
      {"copy out of bounds", "buffer.copy(buffer.create(2), 0, buffer.create(4))",
       "error: buffer access out of bounds"},
      {"bits out of bounds", "buffer.readbits(buffer.create(1), 4, 5)", "error: buffer access out of bounds"},
      {"bit count out of range", "buffer.readbits(buffer.create(8), 0, 33)",
       "error: invalid argument #3 to 'readbits' (bit count is out of range)"},
      {"negative size", "buffer.create(-1)", "error: invalid argument #1 to 'create' (size cannot be negative)"},
      {"too large", "buffer.create(2^31)", "error: invalid argument #1 to 'create' (buffer size is too large)"},
      {"not a buffer", "buffer.len('x')", "error: invalid argument #1 to 'len' (buffer expected, got string)"},
  };
  // Bounds are checked over the whole access: a 4-byte read at 6 in 8 bytes fails, and so do 5
  // bits from bit 4 of a 1-byte buffer. A bit count of 33 is refused.
  testing::expect_cases(cases);
}

// Components are 32-bit floats. A missing z is 0, and 1e300 overflows to infinity. In the
// built-in-script case, d normalizes (3, 0, 0) to (1, 0, 0), so the sum is (1.9, 2.4, 3); it
// prints as 1.899999976158142 and 2.4000000953674316, the single-precision values.
TEST(VectorLibrary, Functions) {
  // The third argument to angle sets the sign: measured about -z, the turn from x to y is -π/2.
  // clamp takes min and then max for each component, so (9, -9, 4) within (1,2,3)..(4,5,6) becomes
  // (4, 2, 4). A max below its min is an error.
  const ScriptCase cases[] = {
      {"create and fields", "local v = vector.create(1, 2, 3) report(v.x, v.y, v.z, vector.create(1, 2).z)",
       "1 | 2 | 3 | 0"},
      {"magnitude", "report(vector.magnitude(vector.create(3, 4, 0)))", "5"},
      {"normalize", "report(vector.normalize(vector.create(0, 0, 5)))", "<0, 0, 1>"},
      {"dot and cross",
       "report(vector.dot(vector.create(1, 2, 3), vector.create(4, 5, 6)), "
       "vector.cross(vector.create(1, 0, 0), vector.create(0, 1, 0)))",
       "32 | <0, 0, 1>"},
      {"angle with axis sign",
       "local x, y = vector.create(1, 0, 0), vector.create(0, 1, 0) "
       "report(vector.angle(x, y) == math.pi / 2, vector.angle(x, y, vector.create(0, 0, -1)) == -math.pi / 2)",
       "true | true"},
      {"componentwise",
       "report(vector.floor(vector.create(1.5, -1.5, 0)), vector.ceil(vector.create(1.2, -1.2, 0)), "
       "vector.abs(vector.create(-1, 2, -3)), vector.sign(vector.create(-2, 0, 5)))",
       "<1, -2, 0> | <2, -1, 0> | <1, 2, 3> | <-1, 0, 1>"},
      {"clamp min max",
       "local a, b = vector.create(1, 5, 3), vector.create(4, 2, 6) "
       "report(vector.max(a, b), vector.min(a, b), vector.clamp(vector.create(9, -9, 4), vector.create(1, 2, 3), "
       "vector.create(4, 5, 6)))",
       "<4, 5, 6> | <1, 2, 3> | <4, 2, 4>"},
      {"clamp bounds", "vector.clamp(vector.zero, vector.one, vector.zero)",
       "error: invalid argument #3 to 'clamp' (max.x must be greater than or equal to min.x)"},
      {"constants", "report(vector.zero, vector.one)", "<0, 0, 0> | <1, 1, 1>"},
      {"arithmetic from the built-in script",
       "local chest = vector.create(1, 2, 3) + vector.create(0, 0.4, 0) local d = vector.normalize(vector.create(4, "
       "2.4, 3) - chest) "
       "report(chest + d * 0.9)",
       "<1.899999976158142, 2.4000000953674316, 3>"},
      {"type names", "report(type(vector.one), typeof(vector.one), tostring(vector.create(1, 2.5, -3)))",
       "vector | vector | 1, 2.5, -3"},
      {"wrong type", "vector.magnitude(1)", "error: invalid argument #1 to 'magnitude' (vector expected, got number)"},
      {"huge components become infinite", "report(vector.create(1e300, 0, 0).x == math.huge)", "true"},
  };
  // tostring leaves out the angle brackets that report shows, giving '1, 2.5, -3'.
  testing::expect_cases(cases);
}

}  // namespace
}  // namespace vexa_script
