/* Where Debian's x86-64 LuaJIT archive keeps the few fields of its states that
   the machine's allocator reads and writes (shim/allocator.cpp says why).
   string_ids.c and vm_hooks/text_order_hook.c refuse, at build time, an
   archive whose code places them elsewhere. */
#pragma once

enum {
  vexa_lj_state_global = 0x10,      /* lua_State.glref: the global_State */
  vexa_lj_state_base = 0x20,        /* lua_State.base: the running frame's base */
  vexa_lj_state_top = 0x28,         /* lua_State.top */
  vexa_lj_state_maxstack = 0x30,    /* lua_State.maxstack: above it, slots kept free for errors */
  vexa_lj_global_running = 0x170,   /* global_State.cur_L: the running thread */
  vexa_lj_global_jit_base = 0x178,  /* global_State.jit_base: set while compiled code runs */
  /* g->cur_L as the VM and compiled code reach it: from the dispatch table,
     which they keep in %r14 */
  vexa_lj_dispatch_running = -0xe38,
};
