#pragma once
// A compile error of a Luau chunk: the first one found, with its line.

#include <string>

namespace vexa_script::luau {

struct CompileError {
  int line = 0;
  std::string message;  // English, without chunk name or line
  // "chunk:line: message", the form the script host reports.
  std::string text;
};

}  // namespace vexa_script::luau
