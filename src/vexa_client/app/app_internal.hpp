#pragma once
// What the App's own files share: their log target and the visitor made of
// one lambda per alternative.

#include "vexa_core/log.hpp"

namespace vexa_client {

inline auto app_log() { return vexa_core::log::logger("vexa_client"); }

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

}  // namespace vexa_client
