#pragma once
// One problem of a game file: where (the dotted path of the file's own keys) and
// what (a Russian sentence, or the reader's English message for a text that
// cannot be read).

#include <ostream>
#include <span>
#include <string>

namespace vexa_game::validate {

struct Problem {
  std::string path;  // empty for the whole file
  std::string message;

  friend bool operator==(const Problem&, const Problem&) = default;
};

// "path: message", or the message alone for an empty path.
std::string to_string(const Problem& problem);
std::ostream& operator<<(std::ostream& out, const Problem& problem);

// Problem { path: "…", message: "…" }
std::string to_debug_string(const Problem& problem);
// The same record with each field on its own indented line.
std::string to_debug_string_alternate(const Problem& problem);

// [Problem { … }, Problem { … }]
std::string to_debug_string(std::span<const Problem> problems);
// The list with each problem on its own lines, in the alternate form.
std::string to_debug_string_alternate(std::span<const Problem> problems);

}  // namespace vexa_game::validate
