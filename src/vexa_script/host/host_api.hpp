#pragma once
// The interface a script API implements: the names of its functions and the
// call that serves them. Function index = position of the name in `functions`.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "vexa_script/host/value.hpp"

namespace vexa_script {

class HostApi {
 public:
  virtual ~HostApi() = default;
  virtual std::vector<std::string> functions() const = 0;
  // An error text becomes a Luau error raised in the calling script.
  virtual std::expected<Value, std::string> call(uint32_t function_index, std::span<const Value> arguments) = 0;
  // Takes an answer back once the script has it, so that the API may keep its
  // storage (a list's) for the next answers.
  virtual void recycle(Value&& answer) { (void)answer; }
};

}  // namespace vexa_script
