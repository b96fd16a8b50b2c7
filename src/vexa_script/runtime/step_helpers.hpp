#pragma once
// Installing the step helpers; called by `install` (helpers.hpp).

#include <lua.hpp>

#include "vexa_script/runtime/helper_names.hpp"
#include "vexa_script/runtime/steps.hpp"

namespace vexa_script::runtime {

// Makes the bound-counter table and adds the refill and bind helpers to the
// runtime table at the top of L's stack.
void install_step_counting(lua_State* L, const StepCounting* steps);

}  // namespace vexa_script::runtime
