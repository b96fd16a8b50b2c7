#pragma once
// Why a script machine refused to load or run something, with the Russian text
// shown to game authors.

#include <cstdint>
#include <string>

namespace vexa_script {

struct ScriptError {
  enum class Kind { Compile, Runtime, StepLimit, Memory, Create };

  Kind kind = Kind::Runtime;
  std::string detail;       // Compile and Runtime: the first line of the message
  uint64_t step_limit = 0;  // StepLimit: the host's limit

  static ScriptError compile(std::string text) { return {Kind::Compile, std::move(text), 0}; }
  static ScriptError runtime(std::string text) { return {Kind::Runtime, std::move(text), 0}; }
  static ScriptError steps(uint64_t limit) { return {Kind::StepLimit, {}, limit}; }
  static ScriptError memory() { return {Kind::Memory, {}, 0}; }
  static ScriptError create() { return {Kind::Create, {}, 0}; }

  std::string message() const;
  bool operator==(const ScriptError&) const = default;
};

}  // namespace vexa_script
