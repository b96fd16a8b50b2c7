// The machine's side of the VM's text orderings (text_orderings.hpp).
//
// Both entries may raise the step-limit error. The interpreter calls
// lj_meta_comp with its frame saved, so raising there is ordinary. Compiled
// code calls its text comparison with the frame's base only in
// global_State.jit_base and lua_State.top anywhere: the base is set as the
// allocator sets it before a refusal, the error value is written into the
// slots the VM keeps free above maxstack (no allocation, nothing live there),
// and lj_err_throw unwinds the compiled code through its exit, which restores
// the interpreter's frames and raises the error again from there. Until the
// run is over its limit, compiled code only adds to the run's steps.
#include "vexa_script/shim/text_orderings.hpp"

#include <algorithm>
#include <cstring>

#include "vexa_script/fixed_seed/vm_layout.h"
#include "vexa_script/shim/allocator.hpp"
#include "vexa_script/shim/classify.hpp"
#include "vexa_script/shim/common_prefix.hpp"
#include "vexa_script/shim/script_record.hpp"

extern "C" {
// The archive's own: orderings of anything but two texts, and raising.
void* lj_meta_comp(lua_State* L, const void* a, const void* b, int op);
[[noreturn]] void lj_err_throw(lua_State* L, int status);

void* vexa_luajit_meta_comp(lua_State* L, const void* a, const void* b, int op);
int32_t vexa_luajit_long_text_order(lua_State* L, const void* a, const void* b);
}

namespace vexa_script::shim {
namespace {

// A value of the VM (64-bit tagged): a text's tag, and where a text keeps its
// length and bytes (checked at build time by vm_hooks/text_order_hook.c).
constexpr int64_t text_tag = -5;  // ~LJ_TSTR, in the top 17 bits
constexpr uint64_t pointer_bits = (uint64_t{1} << 47) - 1;
constexpr int text_length_offset = 0x14;
constexpr int text_bytes_offset = 0x18;

// Compared between two looks at the budget, so that a run over its budget
// stops within this many bytes of a huge comparison. A multiple of
// compare_bytes_per_step, so that paying block by block pays for the bytes in all.
constexpr uint32_t compare_block = 64 * 1024;

template <typename T>
T read(const void* object, int offset) {
  T value;
  std::memcpy(&value, static_cast<const char*>(object) + offset, sizeof value);
  return value;
}

struct Text {
  const unsigned char* bytes;
  uint32_t length;
};

Text text_at(const void* text) {
  return {static_cast<const unsigned char*>(text) + text_bytes_offset, read<uint32_t>(text, text_length_offset)};
}

// The text a value of the VM holds, or null.
const void* text_of_value(const void* value) {
  const auto bits = read<uint64_t>(value, 0);
  if (static_cast<int64_t>(bits) >> 47 != text_tag) return nullptr;
  return reinterpret_cast<const void*>(bits & pointer_bits);
}

// The machine's record when `L` is one of its states (others, such as plain
// states of tests, compare without charge).
VexaScript* machine_of(lua_State* L) {
  void* user_data = nullptr;
  return lua_getallocf(L, &user_data) == allocate ? static_cast<VexaScript*>(user_data) : nullptr;
}

// The error value: a number, which the VM keeps as its bits and which needs no
// allocation. No script sees it: pcall and xpcall pass the step error on, and
// the host tells the step limit by the machine's record (classify_run).
constexpr double step_error_value = 0;

[[noreturn]] void raise_step_limit(lua_State* L, const VexaScript& record) {
  point_base_at_compiled_frame(record);
  auto* const free_slot = read<char*>(L, vexa_lj_state_maxstack);
  std::memcpy(free_slot, &step_error_value, sizeof step_error_value);
  char* const top = free_slot + sizeof step_error_value;
  std::memcpy(reinterpret_cast<char*>(L) + vexa_lj_state_top, &top, sizeof top);
  lj_err_throw(L, LUA_ERRRUN);
}

// Adds `steps` to the running call's, when `L` is one of the machine's states.
void pay(lua_State* L, uint32_t steps) {
  VexaScript* const record = machine_of(L);
  if (record == nullptr) return;
  record->steps += steps;
  if (record->steps > record->step_limit) raise_step_limit(L, *record);
}

using Scan = uint32_t (*)(const unsigned char*, const unsigned char*, uint32_t);

// The order of two texts whose bytes agree up to `same` of the `shorter`
// compared: the bytes' difference rather than a branch on it, since which text
// is first is as good as random and a mispredicted branch costs more than the
// comparison; the shorter first where all agree.
int32_t order_from(const Text& a, const Text& b, uint32_t same, uint32_t shorter) {
  if (same < shorter) return int32_t{a.bytes[same]} - int32_t{b.bytes[same]};
  return a.length < b.length ? -1 : (a.length > b.length ? 1 : 0);
}

// Texts whose first block agrees and which go on past it: paid block by
// block, so that a run over its budget stops within a block of a huge
// comparison.
template <Scan common_prefix>
int32_t order_long(lua_State* L, Text a, Text b, uint32_t shorter) {
  for (uint32_t done = compare_block;; done += compare_block) {
    pay(L, compare_block / compare_bytes_per_step);  // for the block before `done`, which agrees
    const uint32_t block = std::min(compare_block, shorter - done);
    const uint32_t same = common_prefix(a.bytes + done, b.bytes + done, block);
    if (same < block || done + block == shorter) {
      const uint32_t compared = same < block ? same + 1 : block;
      if (compared >= compare_bytes_per_step) pay(L, compared / compare_bytes_per_step);
      return order_from(a, b, done + same, shorter);
    }
  }
}

using LongOrder = int32_t (*)(lua_State*, Text, Text, uint32_t);

// The VM's order of two texts: bytes as unsigned, then the shorter first.
// Two long texts pay for the bytes compared up to the first that differs (that
// one included). Fewer than compare_bytes_per_step bytes cost nothing, so
// texts that differ early never look up the machine's record. The first
// block, all of nearly every comparison, is scanned and paid for here with
// nothing but the answer kept across the payment; texts that agree past it go
// on in `order_long`.
template <Scan common_prefix, LongOrder order_long>
int32_t order_by(lua_State* L, const void* a_text, const void* b_text) {
  if (a_text == b_text) return 0;
  const Text a = text_at(a_text);
  const Text b = text_at(b_text);
  const uint32_t shorter = std::min(a.length, b.length);
  const uint32_t same = common_prefix(a.bytes, b.bytes, std::min(shorter, compare_block));
  if (same == compare_block && shorter > compare_block) [[unlikely]] return order_long(L, a, b, shorter);
  const int32_t order = order_from(a, b, same, shorter);
  const uint32_t compared = same < shorter ? same + 1 : shorter;
  if (shorter > compare_bytes_per_step && compared >= compare_bytes_per_step) {
    pay(L, compared / compare_bytes_per_step);
  }
  return order;
}

// The orders with their scans inlined (flatten), once for machines with AVX2
// and once for the rest; kept apart (noinline) so that choosing between them
// is only a test and a jump, and so that the long texts' loop keeps its state
// out of the usual comparison's way.
[[gnu::target("avx2"), gnu::flatten, gnu::noinline]] int32_t order_long_avx2(lua_State* L, Text a, Text b,
                                                                             uint32_t shorter) {
  return order_long<common_prefix_avx2>(L, a, b, shorter);
}

[[gnu::target("avx2"), gnu::flatten, gnu::noinline]] int32_t order_avx2(lua_State* L, const void* a_text,
                                                                        const void* b_text) {
  return order_by<common_prefix_avx2, order_long_avx2>(L, a_text, b_text);
}

[[gnu::flatten, gnu::noinline]] int32_t order_long_sse2(lua_State* L, Text a, Text b, uint32_t shorter) {
  return order_long<common_prefix_sse2>(L, a, b, shorter);
}

[[gnu::flatten, gnu::noinline]] int32_t order_sse2(lua_State* L, const void* a_text, const void* b_text) {
  return order_by<common_prefix_sse2, order_long_sse2>(L, a_text, b_text);
}

int32_t order(lua_State* L, const void* a_text, const void* b_text) {
  return __builtin_cpu_supports("avx2") ? order_avx2(L, a_text, b_text) : order_sse2(L, a_text, b_text);
}

}  // namespace

bool texts_laid_out_as_expected(lua_State* state) {
  lua_pushstring(state, step_limit_message);
  const auto* const top = read<const char*>(state, vexa_lj_state_top);
  const void* const text = text_of_value(top - sizeof(uint64_t));
  const bool laid_out = text != nullptr && text == lua_topointer(state, -1) &&
                        text_at(text).length == std::strlen(step_limit_message) &&
                        std::memcmp(text_at(text).bytes, step_limit_message, text_at(text).length) == 0;
  lua_pop(state, 1);
  return laid_out;
}

// A text's value on the stack points at the text itself (checked above).
int32_t order_texts(lua_State* state, int a, int b) {
  return order(state, lua_topointer(state, a), lua_topointer(state, b));
}

}  // namespace vexa_script::shim

// The interpreter's ordering of anything but two numbers. `op` is the
// instruction's offset from ISLT (ISLT, ISGE, ISLE, ISGT); two texts answer
// as the VM's own would, as a truth value in the pointer.
void* vexa_luajit_meta_comp(lua_State* L, const void* a, const void* b, int op) {
  const void* const a_text = vexa_script::shim::text_of_value(a);
  const void* const b_text = vexa_script::shim::text_of_value(b);
  if (a_text == nullptr || b_text == nullptr) return lj_meta_comp(L, a, b, op);
  const int32_t result = vexa_script::shim::order(L, a_text, b_text);
  const bool holds = ((op & 2) != 0 ? result <= 0 : result < 0) != ((op & 1) != 0);
  return reinterpret_cast<void*>(static_cast<intptr_t>(holds));
}

// Compiled code's ordering of two different texts longer than
// compare_bytes_per_step: below zero, zero or above.
int32_t vexa_luajit_long_text_order(lua_State* L, const void* a, const void* b) {
  return vexa_script::shim::order(L, a, b);
}

// Compiled code's entry, vexa_luajit_text_order(a, b), called as the VM's
// lj_str_cmp is: with no more arguments, and with the promise that the call
// leaves the floating-point registers alone, so that compiled code keeps its
// numbers in them across the call. The same text answers 0 at once, a short
// one goes on to lj_str_cmp (which uses none of them), and only two long
// texts reach the C++ above, with the registers kept around it and the
// running thread read from the dispatch table compiled code keeps in %r14.
// The unwind notes let the step error pass through.
static_assert(vexa_script::shim::compare_bytes_per_step == 64, "the entry below tests lengths against 64");
static_assert(vexa_lj_dispatch_running == -0xe38, "the entry below reads the running thread at -0xe38(%r14)");
asm(R"(
  .text
  .globl vexa_luajit_text_order
  .type vexa_luajit_text_order, @function
  .p2align 4
vexa_luajit_text_order:
  .cfi_startproc
  cmpq %rdi, %rsi
  je 1f
  cmpl $64, 0x14(%rdi)
  jbe 2f
  cmpl $64, 0x14(%rsi)
  jbe 2f
  movq %rsi, %rdx
  movq %rdi, %rsi
  movq -0xe38(%r14), %rdi
  subq $264, %rsp
  .cfi_adjust_cfa_offset 264
  movdqu %xmm0, 0(%rsp)
  movdqu %xmm1, 16(%rsp)
  movdqu %xmm2, 32(%rsp)
  movdqu %xmm3, 48(%rsp)
  movdqu %xmm4, 64(%rsp)
  movdqu %xmm5, 80(%rsp)
  movdqu %xmm6, 96(%rsp)
  movdqu %xmm7, 112(%rsp)
  movdqu %xmm8, 128(%rsp)
  movdqu %xmm9, 144(%rsp)
  movdqu %xmm10, 160(%rsp)
  movdqu %xmm11, 176(%rsp)
  movdqu %xmm12, 192(%rsp)
  movdqu %xmm13, 208(%rsp)
  movdqu %xmm14, 224(%rsp)
  movdqu %xmm15, 240(%rsp)
  call vexa_luajit_long_text_order
  movdqu 0(%rsp), %xmm0
  movdqu 16(%rsp), %xmm1
  movdqu 32(%rsp), %xmm2
  movdqu 48(%rsp), %xmm3
  movdqu 64(%rsp), %xmm4
  movdqu 80(%rsp), %xmm5
  movdqu 96(%rsp), %xmm6
  movdqu 112(%rsp), %xmm7
  movdqu 128(%rsp), %xmm8
  movdqu 144(%rsp), %xmm9
  movdqu 160(%rsp), %xmm10
  movdqu 176(%rsp), %xmm11
  movdqu 192(%rsp), %xmm12
  movdqu 208(%rsp), %xmm13
  movdqu 224(%rsp), %xmm14
  movdqu 240(%rsp), %xmm15
  addq $264, %rsp
  .cfi_adjust_cfa_offset -264
  ret
1:
  xorl %eax, %eax
  ret
2:
  jmp lj_str_cmp
  .cfi_endproc
  .size vexa_luajit_text_order, .-vexa_luajit_text_order
)");
