#pragma once
// Painting the head-up display over the rendered world: labels in the world,
// the scoreboard, screen texts, announcements, the use prompt, crosshair and
// bars, the down toggle, the inventory and the action buttons. The layout is
// immediate: every frame recomputes it from the screen size and the HUD scale,
// and returns the on-screen buttons it laid out.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "vexa_client/hud/hud.hpp"
#include "vexa_client/input/screen_button.hpp"
#include "vexa_game/validate/game_records.hpp"
#include "vexa_render/ui/painter.hpp"

namespace vexa_client::hud {

// The down toggle's states.
inline constexpr std::uint8_t down_off = 0;
inline constexpr std::uint8_t down_on = 1;
inline constexpr std::uint8_t down_hidden = 2;

// The per-frame input of `draw`, filled by the frame driver.
struct HudView {
  const game::Hud& hud;
  std::span<const vexa_game::validate::Action> actions;  // the game's actions in game order
  std::string_view hint;                                 // control hint line (keyboard mode)
  glm::mat4 view_proj{1.0F};                             // for positions relative to render_origin
  std::optional<glm::vec2> cursor;                       // pixels, cursor scheme only
  glm::vec3 render_origin{0.0F};
  glm::vec3 eye{0.0F};
  float scale = 1.0F;  // from ui_scale
  float charge = 0.0F;
  bool charging = false;
  bool key_hints = false;  // keyboard mode: key hints on, touch-only buttons off
  bool aim_on = false;
  bool crosshair = false;
  std::uint8_t down_toggle = down_hidden;
};

// One scoreboard row as laid out: its texts, colour, swatch and text size.
struct ScoreRow {
  std::string name;
  std::string value;
  glm::vec4 colour{1.0F};
  std::optional<vexa_core::Rgb> swatch;  // sRGB
  float size = 0.0F;
  glm::vec3 measured{0.0F};  // name width, line height, value width
};

// Lists and texts `draw` composes each frame, kept by the caller so that a
// steady frame reuses them instead of allocating.
struct DrawScratch {
  std::vector<ScoreRow> rows;
  std::string caption;
};

// The HUD scale: the window's scale factor or min(width, height) / 800,
// whichever is larger, within 1..4.
float ui_scale(double scale_factor, std::uint32_t width, std::uint32_t height);

// Paints one frame of the HUD with the painter's current screen size and
// appends the buttons it laid out, in layout order, to `buttons` (cleared first).
void draw(vexa_render::ui::UiPainter& painter, const HudView& view, std::vector<input::ScreenButton>& buttons,
          DrawScratch& scratch);
void draw(vexa_render::ui::UiPainter& painter, const HudView& view, std::vector<input::ScreenButton>& buttons);
std::vector<input::ScreenButton> draw(vexa_render::ui::UiPainter& painter, const HudView& view);

}  // namespace vexa_client::hud
