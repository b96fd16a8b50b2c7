#pragma once
// Formatting the game view's texts and its log records (not included by
// other areas: it brings spdlog's formatting along).

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include <spdlog/spdlog.h>

#include "vexa_client/game/texts.hpp"
#include "vexa_core/log.hpp"

namespace vexa_client::game {

template <class... Args>
std::string say(std::string_view pattern, Args&&... args) {
  return fmt::vformat(fmt::string_view(pattern.data(), pattern.size()), fmt::make_format_args(args...));
}

inline std::shared_ptr<spdlog::logger> game_log() { return vexa_core::log::logger(texts::log_target); }

}  // namespace vexa_client::game
