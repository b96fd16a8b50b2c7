// The string library: positions, copies, split, patterns and format.

#include <gtest/gtest.h>

#include "../host/script_harness.hpp"

namespace vexa_script {
namespace {

using testing::ScriptCase;

// Each case pairs a name, a script and the text it should produce: reported values appear joined
// by ' | ', and failures as 'error: ' followed by the message. 'héllo' has length 6 because é
// takes two bytes in UTF-8. sub(-100, 2) clamps the start to 1, sub(0) reads the whole string, and
// a start past the end gives ''. upper leaves the Cyrillic ё unchanged.
TEST(StringLibrary, PositionsAndCopies) {
  // Numbers given where strings are expected are converted first: 123 has length 3, and 0.1
  // becomes '0.1' before rep joins two copies. In s:rep({}) the table is really the second
  // argument, yet the expected message numbers it #1 because the call was written with ':'. byte
  // with a start past the end returns no values, so the expected text is empty.
  const ScriptCase cases[] = {
      {"len counts bytes", "report(string.len('héllo'), #'abc')", "6 | 3"},
      {"sub middle", "report(('hello'):sub(2, 4))", "ell"},
      {"sub from the end", "report(('hello'):sub(-3))", "llo"},
      {"sub clamps start", "report(('hello'):sub(-100, 2), ('hello'):sub(0))", "he | hello"},
      {"sub empty when crossed", "report(('hello'):sub(4, 2) == '')", "true"},
      {"upper and lower", "report(('AbC1ё'):upper(), ('AbC1'):lower())", "ABC1ё | abc1"},
      {"rep", "report(string.rep('ab', 3), string.rep('x', 0) == '', string.rep('x', -1) == '')",
       "ababab | true | true"},
      {"rep too large", "string.rep('ab', 2^30)", "error: resulting string too large"},
      {"reverse", "report(('abc'):reverse())", "cba"},
      {"byte one and range", "report(string.byte('A'), string.byte('abc', 1, -1))", "65 | 97 | 98 | 99"},
      {"byte past the end gives nothing", "report(string.byte('abc', 10))", ""},
      {"char", "report(string.char(72, 105))", "Hi"},
      {"char out of range", "string.char(256)", "error: invalid argument #1 to 'char' (invalid value)"},
      {"numbers act as strings", "report(string.len(123), string.rep(0.1, 2))", "3 | 0.10.1"},
      {"missing argument", "string.rep()", "error: invalid argument #1 to 'rep' (string expected, got no value)"},
      {"wrong type", "string.sub('x', {})", "error: invalid argument #2 to 'sub' (number expected, got table)"},
      {"method call names self", "local s = 'x' s:rep({})",
       "error: invalid argument #1 to 'rep' (number expected, got table)"},
  };
  // The whole array goes to expect_cases in one call, so a new case is just another row above.
  testing::expect_cases(cases);
}

// With no argument, split uses ',' and keeps empty segments between or after separators: 'a,b,,c'
// gives four pieces with '' third, and 'a--b--' gives 'a', 'b' and a trailing ''. An empty
// separator cuts every byte. Empty text still yields one empty segment, not an empty table.
TEST(StringLibrary, Split) {
  const ScriptCase cases[] = {
      {"default comma", "report(table.unpack(('a,b,,c'):split()))", "a | b |  | c"},
      {"longer separator", "report(table.unpack(('a--b--'):split('--')))", "a | b | "},
      {"empty separator splits bytes", "report(table.unpack(('abc'):split('')))", "a | b | c"},
      {"empty text is one empty segment", "local t = (''):split(',') report(#t, t[1] == '')", "1 | true"},
      {"no separator found", "report(#('abc'):split(';'))", "1"},
  };
  // # on the returned table counts segments, so 'abc' with no ';' in it reports 1.
  testing::expect_cases(cases);
}

// find returns the start and end byte positions followed by any captures, while match returns only
// the captures. A negative init counts from the end, so -3 on 'abcabc' starts at byte 4. An init
// of len + 1 can still match '' there, giving 4 and 3, while 10 is beyond that and gives nil. With
// true as the fourth argument, '.' is plain text and is found at 2.
TEST(StringLibrary, FindAndMatch) {
  // '()' captures give positions, not text: in 'hello', '()ll()' reports 3, where 'll' starts, and
  // 5, just after it. %f[%a] matches where the previous byte is not a letter and the next one is,
  // so from init 5 it finds 'quick'. In the back-reference case, %1 repeats whichever quote opened
  // the match, and '.-' takes as few bytes as it can.
  const ScriptCase cases[] = {
      {"plain text", "report(string.find('hello world', 'o w'))", "5 | 7"},
      {"pattern", "report(string.find('hello', 'l+'))", "3 | 4"},
      {"plain flag", "report(string.find('a.b', '.', 1, true))", "2 | 2"},
      {"captures after positions", "report(string.find('key=val', '(%w+)=(%w+)'))", "1 | 7 | key | val"},
      {"init past the end", "report(string.find('abc', '', 10), string.find('abc', '', 4))", "nil | 4 | 3"},
      {"negative init", "report(string.find('abcabc', 'a', -3))", "4 | 4"},
      {"anchored", "report(string.find('xab', '^ab'), string.find('abx', '^ab'))", "nil | 1 | 2"},
      {"match captures", "report(string.match('key = 42', '(%w+)%s*=%s*(%d+)'))", "key | 42"},
      {"position captures", "report(string.match('hello', '()ll()'))", "3 | 5"},
      {"bee timer name", "report(string.match('пчела 17', '^пчела (%d+)$'))", "17"},
      {"classes and sets", "report(string.match('  x_1!', '[%a_][%w_]*'), string.match('a1b2', '%d%a%d'))",
       "x_1 | 1b2"},
      {"negated set and frontier",
       "report(string.match('THE (quick) fox', '%f[%a]%a+', 5), string.match('abc]', '[^%]]+'))", "quick | abc"},
      {"balanced", "report(string.match('f(a(b)c) d', '%b()'))", "(a(b)c)"},
      {"back reference", "report(string.match('say \"hi\" now', '([\"\\'])(.-)%1'))", "\" | hi"},
      {"lazy and greedy", "report(string.match('<a><b>', '<(.-)>'), string.match('<a><b>', '<(.*)>'))", "a | a><b"},
      {"optional", "report(string.match('colour', 'colou?r'), string.match('color', 'colou?r'))", "colour | color"},
      {"end anchor", "report(string.match('abc', 'c$'), string.match('abc', 'b$'))", "c | nil"},
      {"malformed set", "string.find('a', '[a')", "error: malformed pattern (missing ']')"},
      {"trailing escape", "string.find('a', '%')", "error: malformed pattern (ends with '%')"},
      {"bad capture index", "string.find('a', '%1')", "error: invalid capture index %1"},
      {"unclosed capture", "string.match('a', '(a')", "error: unfinished capture"},
      {"stray close", "string.match('a', 'a)')", "error: invalid pattern capture"},
      {"too many captures", "string.match('a', string.rep('()', 33))", "error: too many captures"},
  };
  // Each error case fails while the pattern is read: an unclosed '[', a '%' with nothing after it,
  // %1 with no capture defined, an unclosed or unmatched parenthesis, and 33 '()' captures.
  testing::expect_cases(cases);
}

// gsub returns the new string and the number of matches. With a string replacement, %0 is the
// whole match, and %1 is also the whole match when the pattern has no captures, so '50' becomes
// '50%'. A table is indexed by the match and a function is called with it. A nil or false result
// keeps the original text but still counts the match: 'ab' with {a = 1} gives '1b' and 2.
TEST(StringLibrary, GmatchAndGsub) {
  // 'x*' matches '' at each of the 4 positions of 'abc', including after the last byte, so gmatch
  // loops 4 times and gsub inserts 4 dashes, the same as the empty pattern. The fourth gsub
  // argument caps the number of replacements, so 'aaa' with 2 becomes 'bba'. A '^' anchor allows
  // only one match.
  const ScriptCase cases[] = {
      {"gmatch words",
       "local t = {} for w in string.gmatch('one two  three', '%a+') do t[#t + 1] = w end report(table.concat(t, ','))",
       "one,two,three"},
      {"gmatch pairs", "local s = '' for k, v in ('a=1, b=2'):gmatch('(%w+)=(%w+)') do s = s .. k .. v end report(s)",
       "a1b2"},
      {"gmatch empty matches", "local n = 0 for _ in ('abc'):gmatch('x*') do n = n + 1 end report(n)", "4"},
      {"gsub string", "report(string.gsub('hello world', 'o', '0'))", "hell0 w0rld | 2"},
      {"gsub whole match", "report(string.gsub('abc', '%w', '%0%0'))", "aabbcc | 3"},
      {"gsub captures", "report(string.gsub('hello world', '(%w+)', '<%1>'))", "<hello> <world> | 2"},
      {"gsub percent", "report(string.gsub('50', '%d+', '%1%%'))", "50% | 1"},
      {"gsub table", "report(string.gsub('hello', 'l', {l = 'L'}))", "heLLo | 2"},
      {"gsub table miss keeps text", "report(string.gsub('ab', '%w', {a = 1}))", "1b | 2"},
      {"gsub function", "report(string.gsub('abc', '%w', function(c) return c:upper() .. '.' end))", "A.B.C. | 3"},
      {"gsub function false keeps", "report(string.gsub('abc', '%w', function(c) return c == 'b' and 'X' end))",
       "aXc | 3"},
      {"gsub empty pattern", "report(string.gsub('abc', '', '-'))", "-a-b-c- | 4"},
      {"gsub star after match", "report(string.gsub('abc', 'x*', '-'))", "-a-b-c- | 4"},
      {"gsub limit", "report(string.gsub('aaa', 'a', 'b', 2))", "bba | 2"},
      {"gsub anchored", "report(string.gsub('aaa', '^a', 'b'))", "baa | 1"},
      {"gsub bad capture", "string.gsub('abc', 'b', '%2')", "error: invalid capture index %2"},
      {"gsub lone percent", "string.gsub('a', 'a', '%')", "error: invalid use of '%' in replacement string"},
      {"gsub bad replacement type", "string.gsub('a', 'a', true)",
       "error: invalid argument #3 to 'gsub' (string/function/table expected, got boolean)"},
      {"gsub bad replacement value", "string.gsub('a', 'a', function() return {} end)",
       "error: invalid replacement value (a table)"},
  };
  // The last cases cover replacement errors: %2 names a capture that does not exist, a lone '%'
  // ends the replacement text, a boolean is not an accepted replacement kind, and a function that
  // returns a table gives a value that cannot be written as text.
  testing::expect_cases(cases);
}

// %d truncates 3.7 to 3 and saturates 1e300 at the largest signed 64-bit integer. %5.2f pads to
// five characters, giving ' 3.14'. %s writes a number in full, so 0.1 + 0.2 gives
// 0.30000000000000004, but it rejects a table even when the table has __tostring.
TEST(StringLibrary, Format) {
  // %* formats any value, here 1 and 'x', and refuses a width. %q wraps the text in quotes and
  // escapes the inner quote; it writes a newline as a backslash followed by a real newline, and
  // NUL as \000. A 300-byte %s with no precision is written whole.
  const ScriptCase cases[] = {
      {"integer truncates", "report(string.format('%d', 3.7))", "3"},
      {"huge integer saturates", "report(string.format('%d', 1e300))", "9223372036854775807"},
      {"float width", "report(string.format('%5.2f|', 3.14159))", " 3.14|"},
      {"hex and octal", "report(string.format('%x %X %o', 255, 255, 8))", "ff FF 10"},
      {"char", "report(string.format('%c%c', 72, 105))", "Hi"},
      {"exponent and general", "report(string.format('%e %g %g', 1.5, 1e20, 0.1))", "1.500000e+00 1e+20 0.1"},
      {"strings pad and cut", "report(string.format('%5s|%-5s|%.3s', 'ab', 'cd', 'abcdef'))", "   ab|cd   |abc"},
      {"numbers as strings", "report(string.format('%s %s', 'x', 0.1 + 0.2))", "x 0.30000000000000004"},
      {"%s takes no __tostring",
       "report(string.format('%s', setmetatable({}, {__tostring = function() return 'obj' end})))",
       "error: (string expected, got table)"},
      {"star takes any value", "report(string.format('%* %*', 1, 'x'))", "1 x"},
      {"star takes no form", "string.format('%5*', 1)", "error: '%*' does not take a form"},
      {"quoted", "report(string.format('%q', 'a\"b\\n\\0'))", "\"a\\\"b\\\n\\000\""},
      {"long string without precision stays whole", "report(#string.format('%s', string.rep('x', 300)))", "300"},
      {"percent", "report(string.format('100%%'))", "100%"},
      {"clock from the HUD", "local s = 125 report(string.format('%d:%02d', s // 60, s % 60))", "2:05"},
      {"width too long", "string.format('%100d', 1)", "error: invalid format (width or precision too long)"},
      {"repeated flags", "string.format('%------d', 1)", "error: invalid format (repeated flags)"},
      {"missing argument", "string.format('%d %d', 1)", "error: missing argument #3"},
      {"unknown option", "string.format('%y', 1)", "error: invalid option '%y' to 'format'"},
      {"truncated spec", "string.format('%5', 1)", "error: invalid format string to 'format'"},
      {"number expected", "string.format('%d', 'x')", "error: number expected, got string"},
  };
  // HUD clock: 125 // 60 is 2 and 125 % 60 is 5, which %02d writes as '05', giving '2:05'.
  // Argument numbers count the format string as #1, so a second %d with only one value reports
  // missing argument #3. '%5' ends before any conversion letter, which is a different error from
  // the unknown '%y'.
  testing::expect_cases(cases);
}

}  // namespace
}  // namespace vexa_script
