#pragma once
// Names shared by the front end, which emits calls to the runtime helpers, and
// the runtime, which installs them. Author code may not use names with the
// reserved prefix, so emitted names never clash with the author's.

#include <string_view>

namespace vexa_script::runtime {

inline constexpr std::string_view reserved_prefix = "__vx_";

// The global through which a chunk's first line fetches the helpers into locals.
inline constexpr const char* runtime_global = "__vx_rt";

enum class Helper {
  concat,        // a .. b .. c with Luau's number texts and __concat
  interpolate,   // `text {value}`: every argument as tostring would write it
  length,        // # honouring __len and frozen tables
  floor_divide,  // a // b on numbers, vectors and __idiv
  iterate,       // for ... in: functions, __iter, tables
  sized_list,    // a constructor whose length may differ from Luau's (see helpers.cpp)
  count_values,  // a constructor's trailing call or `...`, its values counted
  sized_multret, // sized_list for a constructor ending in a call or `...`
  vector_round,  // a number rounded to a vector component (float)
  vector_new,    // the vector of three numbers, for a vector kept as numbers
  count
};

struct HelperInfo {
  std::string_view field;  // field of the runtime table
  std::string_view local;  // local name in emitted code
};

inline constexpr HelperInfo helper_info[] = {
    {"concat", "__vx_cat"},        {"interpolate", "__vx_str"}, {"length", "__vx_len"},
    {"floor_divide", "__vx_idiv"}, {"iterate", "__vx_iter"},  {"sized_list", "__vx_sized"},
    {"count_values", "__vx_count"}, {"sized_multret", "__vx_sizedm"}, {"vector_round", "__vx_f32"},
    {"vector_new", "__vx_vnew"},
};
static_assert(std::size(helper_info) == static_cast<std::size_t>(Helper::count));

inline constexpr HelperInfo info(Helper helper) { return helper_info[static_cast<int>(helper)]; }

// The step counter (see steps.hpp): the chunk's counter local, the local holding
// the refill helper, and the runtime table's fields of the refill and the binder.
inline constexpr std::string_view step_counter_local = "__vx_n";
inline constexpr std::string_view step_refill_local = "__vx_step";
inline constexpr std::string_view step_refill_field = "step";
inline constexpr std::string_view step_bind_field = "bind";

}  // namespace vexa_script::runtime
