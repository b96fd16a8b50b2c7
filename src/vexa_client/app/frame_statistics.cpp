// Frame time and its statistics: the five-second debug record and the
// half-second overlay text, which is logged and never drawn.

#include <algorithm>
#include <cmath>

#include "vexa_client/app/app.hpp"
#include "vexa_client/app/app_internal.hpp"
#include "vexa_render/renderer/renderer.hpp"

namespace vexa_client {
namespace {

// The debug record is written once the raw frame times summed since the last record reach five
// seconds, so at 60 frames a second about 300 frames go into each record.
constexpr float stats_period = 5.0F;
// The overlay text is rebuilt once raw frame time summed reaches half a second; its
// frames-per-second figure is the count divided by that sum, e.g. 30 frames over 0.5 s give 60.
constexpr float overlay_period = 0.5F;

// Every status other than the three checked, offline included, gets the last word.
std::string_view network_word(const game::Status& status) {
  if (status.is<game::Status::Connecting>()) return "подключение";
  if (status.is<game::Status::Online>()) return "в игре";
  if (status.is<game::Status::Reconnecting>()) return "переподключение";
  return "без сервера";
}


}  // namespace

// Both statistics add up `raw`, not `smooth`; `smooth` is what the caller uses as the game's time
// step.
void App::take_frame_time(AppClock::time_point now, float& raw, float& smooth) {
  // A clock that went backwards gives 0; a stall counts as at most 0.25 s.
  raw = std::clamp(std::chrono::duration<float>(now - last_frame).count(), 0.0F, max_frame_seconds);
  last_frame = now;
  smooth = clock.smooth(raw);

  stats.count += 1;
  stats.sum += raw;
  const float mean = stats.sum / static_cast<float>(stats.count);
  // Each frame is compared with the running mean of the period so far, not with the period's final
  // mean; e.g. raw 0.016 then 0.020 add 0 and then (0.020 − 0.018)² = 4e-6.
  stats.raw_deviation += (raw - mean) * (raw - mean);
  stats.smooth_deviation += (smooth - mean) * (smooth - mean);
  if (stats.sum >= stats_period) {
    const auto log = app_log();
    // The message is only built when debug logging is on.
    if (log->should_log(spdlog::level::debug)) {
      const float count = static_cast<float>(stats.count);
      // With no renderer, or no GPU timing from it, the GPU field reads as no data.
      const auto gpu = renderer ? renderer->gpu_frame_ms() : std::nullopt;
      log->debug(
          "кадр в среднем {:.2f} мс, {:.0f} в секунду, на GPU {}, разброс времени кадра {:.2f} мс, после сглаживания "
          "{:.2f} мс; фазы: симуляция {:.2f}, картинка {:.2f}, список {:.2f}, рендер {:.2f} мс, инстансов {} и в тенях {}, "
          "ландшафт в кэше {}",
          mean * 1000.0F, count / stats.sum, gpu ? fmt::format("{:.2f} мс", *gpu) : std::string("нет данных"),
          std::sqrt(stats.raw_deviation / count) * 1000.0F, std::sqrt(stats.smooth_deviation / count) * 1000.0F,
          stats.phases[0] / count * 1000.0F, stats.phases[1] / count * 1000.0F, stats.phases[2] / count * 1000.0F,
          stats.phases[3] / count * 1000.0F, draw_list.len(), draw_list.shadow_len(), world.landscape_cache.size());
    }
    // The reset also zeroes `phases`, which frame_at and render_game add to, so each record's
    // phase means cover the same frames as `count`.
    stats = {};
  }

  overlay.count += 1;
  overlay.sum += raw;
  // A NaN `worst` is replaced by the first raw time instead of being compared.
  overlay.worst = std::isnan(overlay.worst) ? raw : std::max(overlay.worst, raw);
  if (overlay.sum >= overlay_period) {
    // The overlay is copied and reset before the renderer check, so a period without a renderer
    // still starts a fresh half-second.
    const OverlayStats done = overlay;
    overlay = {};
    if (!renderer) return;
    const auto figures = renderer->stats();
    const auto position = game.my_position();
    const std::string text = fmt::format(
        "{:.0f} к/с, кадр {:.1f} мс, худший {:.1f} мс, GPU {}\n{}, уровень {}{}\nэкран {}x{}, рендер {}x{}, масштаб "
        "{:.2f}\nсеть: {}, неподтверждённых вводов {}\nпозиция {}",
        static_cast<float>(done.count) / done.sum, done.sum / static_cast<float>(done.count) * 1000.0F,
        done.worst * 1000.0F, figures.gpu_ms ? fmt::format("{:.1f} мс", *figures.gpu_ms) : std::string("нет замера"),
        vexa_render::gpu::backend_name(figures.backend), vexa_render::profile::tier_name(figures.tier),
        figures.float_targets ? "" : ", БЕЗ HDR", figures.window_size.x, figures.window_size.y,
        figures.target_size.x, figures.target_size.y, figures.render_scale, network_word(game.status),
        game.pending_inputs.size(),
        position ? fmt::format("{:.1f} {:.1f} {:.1f}", position->x, position->y, position->z) : std::string("нет"));
    const auto log = app_log();
    if (log->should_log(spdlog::level::debug)) {
      std::string flat = text;
      // Each newline becomes " | " to make one log line; the search goes on from the replaced
      // position, which holds no newline.
      for (std::size_t at = flat.find('\n'); at != std::string::npos; at = flat.find('\n', at))
        flat.replace(at, 1, " | ");
      // The backlog is rounded to one decimal, e.g. 1.26 → 12.6 → 13 → 1.3.
      const auto backlog = game.backlog ? std::optional(std::round(*game.backlog * 10.0F) / 10.0F) : std::nullopt;
      log->debug("{} | запас вводов на сервере {}", flat,
                 backlog ? fmt::format("Some({})", *backlog) : std::string("None"));
      log->trace("{}", flat);
    }
  }
}

}  // namespace vexa_client
