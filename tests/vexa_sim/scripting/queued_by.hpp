#pragma once
// Commands as a script queues them: each with the function that queued it,
// named as in the manifest.

#include <gtest/gtest.h>

#include <string_view>
#include <utility>
#include <vector>

#include "vexa_sim/api/manifest.hpp"
#include "vexa_sim/scripting/command.hpp"

namespace vexa_sim::testing {

using FunctionCommands = std::vector<std::pair<std::string_view, scripting::Command>>;

inline std::vector<scripting::Queued> queued_by(FunctionCommands commands) {
  std::vector<scripting::Queued> queue;
  for (auto& [function, command] : commands) {
    const api::Function* row = api::find(function);
    if (row == nullptr) {
      ADD_FAILURE() << "no function " << function;
      continue;
    }
    queue.push_back({row, std::move(command)});
  }
  return queue;
}

}  // namespace vexa_sim::testing
