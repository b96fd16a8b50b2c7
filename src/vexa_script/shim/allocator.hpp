#pragma once
// The machine's allocator: every byte the Lua state holds is counted against
// the record's memory limit.

#include <cstddef>

struct VexaScript;

namespace vexa_script::shim {

// lua_Alloc with the script record as user data. A refused growth answers null,
// which the VM turns into its "not enough memory" error.
void* allocate(void* record, void* block, size_t old_size, size_t new_size);

// Inside compiled code, sets the running thread's base to the compiled frame
// (see allocator.cpp), so that an error raised from there finds its frames.
void point_base_at_compiled_frame(const VexaScript& record);

}  // namespace vexa_script::shim
