#include "vexa_core/text/escapes.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <random>

namespace vexa_core::text {
namespace {

TEST(Escaped, ControlCharactersBecomeEscapesAndNothingElseChanges) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"plain", "Вошли как Аня", "Вошли как Аня"},
      {"quotes and backslashes stay", R"(a"b\c)", R"(a"b\c)"},
      {"tab, return, line feed", "a\tb\rc\nd", R"(a\tb\rc\nd)"},
      {"escape sequence", "\x1b[2J\x1b]0;title\x07", R"(\u{1b}[2J\u{1b}]0;title\u{7})"},
      {"nul and delete", std::string("a\0b\x7f", 4), R"(a\u{0}b\u{7f})"},
      {"C1 controls", "\xC2\x80x\xC2\x9b", R"(\u{80}x\u{9b})"},
      {"no-break space is no control", "\xC2\xA0", "\xC2\xA0"},
      {"invalid UTF-8 passes", "\xff\xc2", "\xff\xc2"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(escaped(row.text), row.expected);
    EXPECT_EQ(has_control_characters(row.text), row.text != row.expected);
    EXPECT_EQ(escaped(row.expected), row.expected);  // escaping twice changes nothing more
  }
}

TEST(Escaped, ALimitNeverSplitsACharacterOrAnEscape) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t longest;
    std::string expected;
    std::size_t taken;
    Escaping escaping = Escaping::controls;
  };
  const Case cases[] = {
      {"fits", "abc", 3, "abc", 3},
      {"two-byte letters", "яяя", 5, "яя", 4},
      {"four-byte character", "a\xF0\x9F\x98\x80", 4, "a", 1},
      {"escape kept whole", "ab\x1b", 7, "ab", 2},
      {"escape just fits", "ab\x1b", 8, "ab\\u{1b}", 3},
      {"quotes escaped when asked", "\"", 2, "\\\"", 1, Escaping::controls_and_quotes},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    std::string out;
    const auto taken = append_escaped(out, row.text, row.escaping, row.longest);
    EXPECT_EQ(out, row.expected);
    EXPECT_EQ(taken, row.taken);
  }
}

// Where the escaped end of `text` begins, found by walking `text` from `from`
// as writing does: append_escaped with a limit of k written bytes takes the
// longest run of whole characters written in at most k bytes, so the first
// k from which the rest is written in `longest` bytes gives the answer.
std::size_t end_by_walking_from(std::string_view text, std::size_t from, std::size_t longest) {
  const std::size_t total = escaped(text.substr(from)).size();
  if (total <= longest) return from;
  std::string written;
  for (std::size_t k = total - longest;; ++k) {
    written.clear();
    const std::size_t taken = append_escaped(written, text.substr(from), Escaping::controls, k);
    if (total - written.size() <= longest) return from + taken;
  }
}

TEST(EscapedEnd, IsMeasuredAsWritingFromTheCutReadsIt) {
  // Pieces that read differently by where reading starts: C1 pairs among
  // stray continuation bytes, truncated and overlong sequences, controls.
  const std::string pieces[] = {"a", "\x1b", "\n", "\xC2\x9B", "\x80", "\x9B", "\xC2", "\xE0\x80", "\xF0\x9F\x98\x80",
                                "\xFF", "я", "\x7f", "\xC2\xA0"};
  struct Case {
    const char* name;
    std::string text;
    std::size_t from;
    std::size_t longest;
  };
  std::vector<Case> cases = {
      {"controls up to the end", std::string(5000, '\x1b'), 100, 2050},
      {"controls at the edge", std::string(3000, 'x') + std::string(400, '\x1b'), 2048, 2048},
      {"C1 pair across the edge", std::string(3000, 'x') + "\xC2\x9B" + std::string(2047, 'x'), 2048, 2048},
      {"lead byte before a run of continuation bytes", "x\xF0" + std::string(5000, '\x80'), 0, 2048},
      {"stray continuation bytes only", std::string(5000, '\x80'), 3, 2049},
      {"whole text fits", "ab\x1b", 0, 8},
      {"nothing fits", "ab\x1b", 0, 0},
  };
  std::mt19937 random(54);
  for (int round = 0; round < 200; ++round) {
    std::string text;
    const std::size_t wanted = 2000 + random() % 4000;
    while (text.size() < wanted) text += pieces[random() % std::size(pieces)];
    cases.push_back({"mixed pieces", std::move(text), random() % 2100, 2040 + random() % 16});
  }
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(start_of_escaped_end(row.text, row.from, row.longest), end_by_walking_from(row.text, row.from, row.longest))
        << "from " << row.from << " longest " << row.longest;
  }
}

// Memory that faults where it is read, to show what a call reads.
struct GuardedText {
  std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  std::size_t size;
  char* start;
  GuardedText(std::size_t pages) : size(pages * page) {
    start = static_cast<char*>(::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  }
  ~GuardedText() { ::munmap(start, size); }
  void forbid(std::size_t first_page, std::size_t pages) { ::mprotect(start + first_page * page, pages * page, PROT_NONE); }
};

TEST(EscapedEndDeathTest, ReadsOnlyAboutAsMuchAsItKeeps) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // 1 MiB of ESC with all but its first and last four pages unreadable: the
  // end of 2050 written bytes is 341 escapes of six bytes, whatever lies
  // before it.
  GuardedText text(256);
  std::fill_n(text.start, text.size, '\x1b');
  text.forbid(4, 256 - 8);
  const std::string_view message(text.start, text.size);
  EXPECT_EXIT(
      {
        const bool right = start_of_escaped_end(message, 100, 2050) == message.size() - 341;
        std::_Exit(right ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vexa_core::text
