/*
 * Turns a Problem into text: to_string gives the "path: message" line shown to users, and the
 * debug forms pass both fields through quoted_form, either on one line or spread over indented
 * lines. The list forms build each entry from the single-problem form of the same style.
 */
#include "vexa_game/validate/problem.hpp"

#include "vexa_core/text/placeholders.hpp"

namespace vexa_game::validate {

using vexa_core::text::quoted_form;

std::string to_string(const Problem& problem) {
  // Without this branch, a whole-file problem would read ": message".
  if (problem.path.empty()) return problem.message;
  return problem.path + ": " + problem.message;
}

std::ostream& operator<<(std::ostream& out, const Problem& problem) { return out << to_string(problem); }

std::string to_debug_string(const Problem& problem) {
  return "Problem { path: " + quoted_form(problem.path) + ", message: " + quoted_form(problem.message) + " }";
}

std::string to_debug_string_alternate(const Problem& problem) {
  return "Problem {\n    path: " + quoted_form(problem.path) + ",\n    message: " + quoted_form(problem.message) + ",\n}";
}

std::string to_debug_string(std::span<const Problem> problems) {
  std::string out = "[";
  for (std::size_t i = 0; i < problems.size(); ++i) {
    // The separator goes before every entry but the first, so there is no trailing comma, and an
    // empty span gives "[]".
    if (i > 0) out += ", ";
    out += to_debug_string(problems[i]);
  }
  return out + "]";
}

std::string to_debug_string_alternate(std::span<const Problem> problems) {
  // An empty list stays "[]" rather than a bracket pair split over two lines.
  if (problems.empty()) return "[]";
  std::string out = "[\n";
  for (const Problem& problem : problems) {
    // Each line of the nested record moves one level in.
    const std::string record = to_debug_string_alternate(problem);
    out += "    ";
    // Each newline in the record is followed by four spaces, so "Problem {\n    path: …,\n}"
    // becomes "    Problem {\n        path: …,\n    }" and its closing brace lines up with its
    // opening line.
    for (const char c : record) {
      out += c;
      if (c == '\n') out += "    ";
    }
    // Every entry, the last included, ends with a comma.
    out += ",\n";
  }
  return out + "]";
}

}  // namespace vexa_game::validate
