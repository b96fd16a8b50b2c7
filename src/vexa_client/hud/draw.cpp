// The HUD's painting steps, one function each, in painting order. Lengths are
// pixels in multiples of the HUD scale s: each step's values below are in
// units of s, and a length is always one such value times s. Texts are drawn
// at whole pixel sizes and measured at the unrounded size. Every text from a
// game, a server or a script is cut to what its place can show before it is
// measured, so that no one text spends the frame's glyphs and a long text
// costs no more than its place holds.

#include "vexa_client/hud/draw.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/vec4.hpp>
#include <string>

#include "vexa_client/hud/colours.hpp"
#include "vexa_client/input/key_table.hpp"
#include "vexa_core/math/glm_convert.hpp"
#include "vexa_core/text/code_points.hpp"

namespace vexa_client::hud {
namespace {

using game::Hud;
using input::ButtonId;
using input::ScreenButton;
using vexa_render::ui::align_centre;
using vexa_render::ui::align_end;
using vexa_render::ui::align_start;
using vexa_render::ui::UiPainter;

constexpr std::array<std::string_view, 4> phase_words{"ждут", "старт", "идёт", "конец"};
constexpr std::array<std::string_view, 3> drawn_slots{"top", "center", "bottom"};
constexpr std::size_t shown_name_characters = 7;

// Panels, columns, bars and buttons keep this far from the screen's edges.
constexpr float edge_margin = 14.0F;
// Between stacked buttons, and between a pill or board and what goes below it.
constexpr float stack_gap = 8.0F;

// A captioned button: its caption at caption_size, inset by (caption_inset_x,
// caption_inset_y), so the button is the caption's size plus twice the insets.
constexpr float caption_size = 16.0F;
constexpr float caption_inset_x = 18.0F;
constexpr float caption_inset_y = 12.0F;
constexpr float button_extra_width = 2.0F * caption_inset_x;
constexpr float button_extra_height = 2.0F * caption_inset_y;
constexpr float button_radius = 12.0F;

// World labels. A label is skipped behind the camera (clip w at most
// nearest_label_w) and off screen by more than a fifth of the half-screen.
constexpr float nearest_label_w = 0.05F;
constexpr float label_overhang = 1.2F;  // normalised device coordinates
// Labels fade out over the last quarter of their range, in metres.
constexpr float name_tag_range = 45.0F;
constexpr float script_label_range = 32.0F;
constexpr float label_fade_share = 0.25F;
constexpr float name_tag_size = 14.0F;
constexpr float script_label_size = 15.0F;
constexpr float label_margin = 12.0F;  // from the screen's edges
// A script label sits on a plate reaching this far past its text; the text is
// raised by plate_inset_y, so that the plate ends where a name tag's text would.
constexpr float plate_inset_x = 9.0F;
constexpr float plate_inset_y = 5.0F;
constexpr float plate_radius = 8.0F;
constexpr float plate_alpha = 0.55F;

// Scoreboard: a panel at the top right with padding board_padding, rows
// board_row_gap apart. A row is a swatch, its name after swatch_gap, and its
// value at least name_value_gap further, right-aligned.
constexpr float team_row_size = 16.0F;
constexpr float player_row_size = 13.5F;  // players and matches
constexpr float absent_alpha = 0.55F;
// Below this screen width (in units of s) the board shows only the teams.
constexpr float narrowest_roster_screen = 560.0F;
constexpr float board_padding = 10.0F;
constexpr float board_row_gap = 3.0F;
constexpr float board_radius = 10.0F;
constexpr float narrowest_board = 140.0F;
constexpr float swatch_size = 11.0F;
constexpr float swatch_radius = 3.0F;
constexpr float swatch_gap = 7.0F;
constexpr float name_value_gap = 18.0F;
constexpr float board_top = edge_margin;
constexpr float first_row_top = board_top + board_padding;
constexpr float row_name_inset = board_padding + swatch_size + swatch_gap;

// Top text: a pill reaching pill_inset past its text, centred at the top.
constexpr float top_text_size = 19.0F;
constexpr float pill_inset_x = 16.0F;
constexpr float pill_inset_y = 8.0F;
constexpr float below_pill_gap = 10.0F;
constexpr float line_after_pill = 2.0F * pill_inset_y + below_pill_gap;  // from the text's bottom
constexpr float first_free_line = 60.0F;                                 // without a top text

// Client-script buttons: a column at the left edge that moves below the top
// pill when the pill comes within a stack gap of it.
constexpr float column_clearance = edge_margin + stack_gap;
constexpr float column_caption_left = edge_margin + caption_inset_x;
constexpr float column_step_extra = button_extra_height + stack_gap;

constexpr float announcement_size = 17.0F;
constexpr float announcement_gap = 2.0F;

// Centre and bottom texts; the centre text's top is this share of the screen height down.
constexpr float centre_text_size = 30.0F;
constexpr float centre_text_height = 0.33F;
constexpr float bottom_text_size = 18.0F;
constexpr float bottom_text_rise = 176.0F;  // its top above the screen's bottom

// Use prompt: a pill above the inventory row, or lower without one. The action
// buttons stack up from just above it, or from action_column_rise without it.
constexpr float prompt_size = 18.0F;
constexpr float prompt_inset_x = 22.0F;
constexpr float prompt_rise = 128.0F;                 // its top above the screen's bottom
constexpr float prompt_rise_over_inventory = 210.0F;  // likewise, with an inventory
constexpr float action_column_rise = 136.0F;

// Crosshair: four arms from arm_start to arm_start + arm_length from the
// centre and a centre dot, over shadows reaching shadow_border past them.
constexpr float arm_start = 7.0F;
constexpr float arm_length = 9.0F;
constexpr float arm_thickness = 2.0F;
constexpr float dot_size = 2.0F;
constexpr float shadow_border = 1.0F;
constexpr glm::vec4 crosshair_ink{1.0F, 1.0F, 1.0F, 0.9F};

// Bars: a back bar_border larger on every side, and a fill of at least a sliver.
constexpr float bar_border = 1.0F;
constexpr float bar_sliver = 0.02F;  // of the full width
constexpr float charge_bar_width = 120.0F;
constexpr float charge_bar_height = 8.0F;
constexpr float charge_bar_drop = 28.0F;  // below the cursor or the screen's centre
constexpr glm::vec4 charge_fill{1.0F, 0.86F, 0.35F, 0.95F};
// Health and breath: centred bars at the top, in a warning colour below low_fraction.
constexpr float vital_bar_width = 180.0F;
constexpr float vital_bar_height = 10.0F;
constexpr float health_bar_top = 40.0F;
constexpr float breath_bar_top = 56.0F;
constexpr float smallest_maximum = 0.01F;
constexpr float low_fraction = 0.3F;
constexpr glm::vec4 health_fill{0.9F, 0.35F, 0.3F, 0.95F};
constexpr glm::vec4 health_low_fill{0.85F, 0.15F, 0.1F, 0.95F};
constexpr glm::vec4 breath_fill{0.45F, 0.75F, 1.0F, 0.95F};
constexpr glm::vec4 breath_low_fill{1.0F, 0.4F, 0.3F, 0.95F};

// `toggle` with this top places the toggle at the middle of the right edge.
constexpr float mid_screen_toggle = -1.0F;

// Inventory: a row of cells at the bottom left, their tops inventory_rise
// above the screen's bottom, and a hint line below them.
constexpr float cell_size = 58.0F;
constexpr float cell_gap = 6.0F;
constexpr float cell_pitch = cell_size + cell_gap;
constexpr float cell_radius = 8.0F;
constexpr float below_cells = 30.0F;
constexpr float inventory_rise = edge_margin + cell_size + below_cells;
constexpr float selected_cell_alpha = 0.85F;
constexpr float item_name_size = 12.0F;
constexpr float item_name_top = 8.0F;  // centred in the cell
constexpr float item_count_size = 13.0F;
constexpr glm::vec2 item_count_end{52.0F, 38.0F};  // right-aligned, from the cell's corner
constexpr float slot_number_size = 11.0F;
constexpr glm::vec2 slot_number_at{5.0F, 41.0F};
constexpr float inventory_hint_size = 12.0F;
constexpr glm::vec4 missing_colour{1.0F, 0.55F, 0.45F, 1.0F};

// Control hints: one line at the bottom left.
constexpr float hint_line_size = 12.0F;
constexpr float hint_line_rise = 28.0F;

// ui_scale: the base scale fits an 800-pixel screen.
constexpr float base_screen_pixels = 800.0F;
constexpr float smallest_scale = 1.0F;
constexpr float largest_scale = 4.0F;

const vexa_sim::client_scripts::ScreenText* slot_text(const Hud& hud, std::string_view slot) {
  for (const auto& [name, text] : hud.texts) {
    if (name == slot) return &text;
  }
  return nullptr;
}

glm::vec4 opaque(const vexa_core::Rgb& colour) { return with_alpha(colour, 1.0F); }

// One frame's layout: the painter, the view and what earlier steps leave for
// later ones.
struct Layout {
  UiPainter& painter;
  const HudView& view;
  const Hud& hud;
  std::vector<ScreenButton>& buttons;
  DrawScratch& scratch;
  float s = 1.0F;  // the HUD scale
  float width = 1.0F;
  float height = 1.0F;

  bool scoreboard_shown = false;
  float scoreboard_left = 0.0F;
  float scoreboard_height = 0.0F;
  std::optional<float> pill_left;  // the top text's pill
  float next_line = 0.0F;
  float button_column_end = 0.0F;
  bool column_below_pill = false;
  float action_bottom = 0.0F;

  // `text` cut to what the screen can show at `size`.
  std::string_view fit(std::string_view text, float size) {
    return painter.fitted(text, size, painter.screen_place(size));
  }
  // `text` cut to one line as wide as the screen: a name, which its tag or
  // board row shows on one line.
  std::string_view fit_line(std::string_view text, float size) {
    return painter.fitted(text, size, {painter.screen_place(size).width, 1});
  }

  void text(glm::vec2 at, float size, glm::vec4 colour, vexa_render::ui::Align align, std::string_view text) {
    painter.text_pass(at, vexa_render::ui::text_pixel_size(size), colour, align, text);
  }
  void shadowed(glm::vec2 at, float size, glm::vec4 colour, vexa_render::ui::Align align, std::string_view text) {
    if (colour.a <= 0.0F) return;
    painter.text(at, size, colour, align, vexa_render::ui::TextStyle::Shadowed, text);
  }
  void button(ButtonId id, glm::vec2 at, glm::vec2 size) {
    buttons.push_back(ScreenButton{id, at.x, at.y, size.x, size.y});
  }

  // A captioned button with its caption's measured size `text_size`.
  void captioned(ButtonId id, glm::vec2 at, glm::vec2 text_size, glm::vec4 fill, glm::vec4 ink,
                 std::string_view caption) {
    const glm::vec2 size{text_size.x + button_extra_width * s, text_size.y + button_extra_height * s};
    painter.rect(at, size, button_radius * s, fill);
    text({at.x + caption_inset_x * s, at.y + caption_inset_y * s}, caption_size * s, ink, align_start, caption);
    button(id, at, size);
  }
};

void world_labels(Layout& layout) {
  const float s = layout.s;
  for (const game::WorldLabel& label : layout.hud.labels) {
    const glm::vec3 point = vexa_core::to_glm(label.position);
    const glm::vec4 clip = layout.view.view_proj * glm::vec4(point - layout.view.render_origin, 1.0F);
    if (!(clip.w > nearest_label_w)) continue;
    const glm::vec2 n = glm::vec2(clip) / clip.w;
    if (!(std::abs(n.x) <= label_overhang && std::abs(n.y) <= label_overhang)) continue;
    const float range = label.name_tag ? name_tag_range : script_label_range;
    const float alpha =
        std::clamp((range - glm::distance(layout.view.eye, point)) / (range * label_fade_share), 0.0F, 1.0F);
    if (!(alpha > 0.0F)) continue;
    const float size = (label.name_tag ? name_tag_size : script_label_size) * s;
    const std::string_view shown = label.name_tag ? layout.fit_line(label.text, size) : layout.fit(label.text, size);
    const glm::vec2 measured = layout.painter.measure(shown, size);
    const float w = measured.x;
    const float h = measured.y;
    const float width = layout.width;
    const float x = std::clamp(width * (n.x * 0.5F + 0.5F), std::min(label_margin * s + w / 2.0F, width / 2.0F),
                               std::max(width - label_margin * s - w / 2.0F, width / 2.0F));
    const float y = std::max(layout.height * (0.5F - n.y * 0.5F), label_margin * s + h) - h;
    const vexa_core::Rgb colour = label.colour ? brighten(to_srgb(*label.colour)) : vexa_core::Rgb{1.0F, 1.0F, 1.0F};
    if (label.name_tag) {
      layout.shadowed({x, y}, size, with_alpha(colour, alpha), align_centre, shown);
    } else {
      layout.painter.rect({x - w / 2.0F - plate_inset_x * s, y - 2.0F * plate_inset_y * s},
                          {w + 2.0F * plate_inset_x * s, h + 2.0F * plate_inset_y * s}, plate_radius * s,
                          with_alpha(panel_colour, plate_alpha * alpha));
      layout.text({x, y - plate_inset_y * s}, size, with_alpha(colour, alpha), align_centre, shown);
    }
  }
}

// The decimal digits of `value`, written over `out`.
template <class Integer>
void assign_number(std::string& out, Integer value) {
  std::array<char, 24> digits{};
  const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  out.assign(digits.data(), written.ptr);
}

// The row at `count` of the scratch rows, then count + 1; rows are reused in
// place so that their texts keep their capacity.
ScoreRow& next_row(std::vector<ScoreRow>& rows, std::size_t& count) {
  if (count == rows.size()) rows.emplace_back();
  return rows[count++];
}

// The scoreboard's rows, in the scratch list: teams, then players unless the
// screen is narrow, then matches outside an arena. A row is one line: each
// name is cut to it before the row is composed, and the row once composed.
std::span<ScoreRow> score_rows(Layout& layout) {
  const Hud& hud = layout.hud;
  const float s = layout.s;
  std::vector<ScoreRow>& rows = layout.scratch.rows;
  std::size_t count = 0;
  for (const auto& team : hud.teams) {
    ScoreRow& row = next_row(rows, count);
    row.name.assign(layout.fit_line(team.name, team_row_size * s));
    assign_number(row.value, team.score);
    row.colour = white;
    row.swatch = to_srgb(team.colour);
    row.size = team_row_size * s;
  }
  // A narrow window keeps only the teams, so the board does not cover the view.
  if (layout.width / s >= narrowest_roster_screen || hud.teams.empty()) {
    for (const auto& player : hud.roster) {
      ScoreRow& row = next_row(rows, count);
      row.name.clear();
      if (player.me) row.name.append("▶ ");
      row.name.append(layout.fit_line(player.name, player_row_size * s));
      if (!player.present) row.name.append(" (отошёл)");
      assign_number(row.value, player.score);
      row.colour = player.me ? gold : (player.present ? soft_text : with_alpha(soft_text, absent_alpha));
      row.swatch.reset();
      if (player.team && *player.team < hud.teams.size()) row.swatch = to_srgb(hud.teams[*player.team].colour);
      row.size = player_row_size * s;
    }
  }
  if (!hud.in_arena) {
    for (const auto& match : hud.matches) {
      const std::string_view phase = phase_words[std::min<std::size_t>(static_cast<std::size_t>(match.phase), 3)];
      ScoreRow& row = next_row(rows, count);
      row.name.assign("матч: ").append(layout.fit_line(match.name, player_row_size * s)).append(" · ").append(phase);
      assign_number(row.value, match.players);
      row.colour = soft_text;
      row.swatch.reset();
      row.size = player_row_size * s;
    }
  }
  for (ScoreRow& row : std::span(rows.data(), count)) row.name.resize(layout.fit_line(row.name, row.size).size());
  return {rows.data(), count};
}

void scoreboard(Layout& layout) {
  const Hud& hud = layout.hud;
  if (hud.teams.empty() && hud.roster.empty() && hud.matches.empty()) return;
  const float s = layout.s;
  const std::span<ScoreRow> shown = score_rows(layout);

  float widest = 0.0F;
  float height = 2.0F * board_padding * s - board_row_gap * s;
  for (ScoreRow& row : shown) {
    const glm::vec2 name = layout.painter.measure(row.name, row.size);
    const float value = layout.painter.measure(row.value, row.size).x;
    row.measured = {name.x, name.y, value};
    widest = std::max(widest, name.x + value + swatch_gap * s + swatch_size * s + name_value_gap * s);
    height += name.y + board_row_gap * s;
  }
  const float panel_width = std::max(widest, narrowest_board * s) + 2.0F * board_padding * s;
  const float left = layout.width - edge_margin * s - panel_width;
  layout.painter.rect({left, board_top * s}, {panel_width, height}, board_radius * s, panel_colour);
  float top = first_row_top * s;
  for (const ScoreRow& row : shown) {
    const float h = row.measured.y;
    if (row.swatch) {
      layout.painter.rect({left + board_padding * s, top + (h - swatch_size * s) / 2.0F},
                          {swatch_size * s, swatch_size * s}, swatch_radius * s, opaque(*row.swatch));
    }
    if (row.colour.a > 0.0F) {
      layout.text({left + row_name_inset * s, top}, row.size, row.colour, align_start, row.name);
      layout.text({left + panel_width - board_padding * s, top}, row.size, row.colour, align_end, row.value);
    }
    top += h + board_row_gap * s;
  }
  layout.scoreboard_shown = true;
  layout.scoreboard_left = left;
  layout.scoreboard_height = height;
}

void top_text(Layout& layout) {
  const float s = layout.s;
  layout.next_line = first_free_line * s;
  const auto* top = slot_text(layout.hud, "top");
  if (top == nullptr) return;
  const float size = top_text_size * s;
  const std::string_view shown = layout.fit(top->text, size);
  const glm::vec2 m = layout.painter.measure(shown, size);
  const float centre = layout.width / 2.0F;
  float y0 = edge_margin * s;
  // A scoreboard reaching under the pill pushes it below the board.
  if (layout.scoreboard_shown && layout.scoreboard_left < centre + m.x / 2.0F + pill_inset_x * s) {
    y0 = edge_margin * s + layout.scoreboard_height + stack_gap * s;
  }
  const float left = centre - m.x / 2.0F - pill_inset_x * s;
  layout.painter.rect({left, y0}, {m.x + 2.0F * pill_inset_x * s, m.y + 2.0F * pill_inset_y * s},
                      m.y / 2.0F + pill_inset_y * s, panel_colour);
  layout.shadowed({centre, y0 + pill_inset_y * s}, size, opaque(top->color), align_centre, shown);
  layout.pill_left = left;
  layout.next_line = y0 + m.y + line_after_pill * s;
}

void script_buttons(Layout& layout) {
  const float s = layout.s;
  const float size = caption_size * s;
  float widest = 0.0F;
  for (const auto& [id, caption] : layout.hud.buttons) {
    widest = std::max(widest, layout.painter.measure(layout.fit(caption, size), size).x + button_extra_width * s);
  }
  layout.column_below_pill = layout.pill_left && *layout.pill_left < widest + column_clearance * s;
  float y = layout.column_below_pill ? layout.next_line : edge_margin * s;
  for (std::size_t i = 0; i < layout.hud.buttons.size(); ++i) {
    const std::string_view caption = layout.fit(layout.hud.buttons[i].second, size);
    const glm::vec2 m = layout.painter.measure(caption, size);
    const glm::vec2 box{m.x + button_extra_width * s, m.y + button_extra_height * s};
    layout.painter.rect({edge_margin * s, y}, box, button_radius * s, button_colour);
    layout.text({column_caption_left * s, y + caption_inset_y * s}, size, white, align_start, caption);
    layout.button(ButtonId::script(i), {edge_margin * s, y}, box);
    y += m.y + column_step_extra * s;
  }
  layout.button_column_end = y;
}

void announcements(Layout& layout) {
  const float s = layout.s;
  float y = layout.column_below_pill && !layout.hud.buttons.empty() ? layout.button_column_end : layout.next_line;
  for (const auto& [whole, alpha] : layout.hud.announcements) {
    const float size = announcement_size * s;
    const std::string_view text = layout.fit(whole, size);
    const glm::vec2 m = layout.painter.measure(text, size);
    if (alpha > 0.0F) layout.shadowed({layout.width / 2.0F, y}, size, with_alpha(white, alpha), align_centre, text);
    y += m.y + announcement_gap * s;
  }
}

void centre_and_bottom_texts(Layout& layout) {
  const float s = layout.s;
  if (const auto* centre = slot_text(layout.hud, drawn_slots[1])) {
    const float size = centre_text_size * s;
    layout.shadowed({layout.width / 2.0F, layout.height * centre_text_height}, size, opaque(centre->color),
                    align_centre, layout.fit(centre->text, size));
  }
  if (const auto* bottom = slot_text(layout.hud, drawn_slots[2])) {
    const float size = bottom_text_size * s;
    layout.shadowed({layout.width / 2.0F, layout.height - bottom_text_rise * s}, size, opaque(bottom->color),
                    align_centre, layout.fit(bottom->text, size));
  }
}

void use_prompt(Layout& layout) {
  const float s = layout.s;
  const float height = layout.height;
  layout.action_bottom = height - action_column_rise * s;
  if (!layout.hud.prompt) return;
  std::string& caption = layout.scratch.caption;
  caption.clear();
  const float size = prompt_size * s;
  if (layout.view.key_hints) caption.append("[").append(input::hint_name(input::use_key)).append("]  ");
  caption.append(layout.fit(*layout.hud.prompt, size));
  caption.resize(layout.fit(caption, size).size());
  const glm::vec2 m = layout.painter.measure(caption, size);
  const float y = layout.hud.inventory.empty() ? height - prompt_rise * s : height - prompt_rise_over_inventory * s;
  const glm::vec2 at{layout.width / 2.0F - m.x / 2.0F - prompt_inset_x * s, y};
  const glm::vec2 box{m.x + 2.0F * prompt_inset_x * s, m.y + button_extra_height * s};
  layout.painter.rect(at, box, box.y / 2.0F, button_colour);
  layout.text({layout.width / 2.0F, y + caption_inset_y * s}, size, gold, align_centre, caption);
  layout.button(ButtonId::use(), at, box);
  layout.action_bottom = std::min(height - action_column_rise * s, y - stack_gap * s);
}

void crosshair(Layout& layout) {
  if (!layout.view.crosshair) return;
  const float s = layout.s;
  UiPainter& painter = layout.painter;
  const glm::vec2 c{layout.width / 2.0F, layout.height / 2.0F};
  const auto arms = [&](float from, float length, float thickness, float radius, glm::vec4 colour) {
    const float half = thickness / 2.0F;
    painter.rect({c.x + from, c.y - half}, {length, thickness}, radius, colour);
    painter.rect({c.x - from - length, c.y - half}, {length, thickness}, radius, colour);
    painter.rect({c.x - half, c.y + from}, {thickness, length}, radius, colour);
    painter.rect({c.x - half, c.y - from - length}, {thickness, length}, radius, colour);
  };
  constexpr float shadow_dot = dot_size + 2.0F * shadow_border;
  arms((arm_start - shadow_border) * s, (arm_length + 2.0F * shadow_border) * s,
       (arm_thickness + 2.0F * shadow_border) * s, 0.0F, bar_back);
  painter.rect(c - shadow_dot / 2.0F * s, {shadow_dot * s, shadow_dot * s}, shadow_dot / 2.0F * s, bar_back);
  arms(arm_start * s, arm_length * s, arm_thickness * s, 0.0F, crosshair_ink);
  painter.rect(c - dot_size / 2.0F * s, {dot_size * s, dot_size * s}, dot_size / 2.0F * s, crosshair_ink);
}

void bar(Layout& layout, glm::vec2 at, glm::vec2 size, float fraction, float radius, glm::vec4 fill) {
  const float s = layout.s;
  layout.painter.rect(at - bar_border * s, size + 2.0F * bar_border * s, radius + bar_border * s, bar_back);
  layout.painter.rect(at, {size.x * fraction, size.y}, radius, fill);
}

void charge_bar(Layout& layout) {
  if (!layout.view.charging) return;
  const float s = layout.s;
  const glm::vec2 anchor = layout.view.cursor.value_or(glm::vec2(layout.width / 2.0F, layout.height / 2.0F));
  bar(layout, {anchor.x - charge_bar_width / 2.0F * s, anchor.y + charge_bar_drop * s},
      {charge_bar_width * s, charge_bar_height * s}, std::clamp(layout.view.charge, bar_sliver, 1.0F),
      charge_bar_height / 2.0F * s, charge_fill);
}

// One of the health and breath bars: (current, maximum), at `top`.
void vital_bar(Layout& layout, const std::pair<float, float>& value, float top, glm::vec4 fill, glm::vec4 low_fill) {
  const float s = layout.s;
  const float f = std::clamp(value.first / std::max(value.second, smallest_maximum), 0.0F, 1.0F);
  bar(layout, {layout.width / 2.0F - vital_bar_width / 2.0F * s, top * s}, {vital_bar_width * s, vital_bar_height * s},
      std::max(f, bar_sliver), vital_bar_height / 2.0F * s, f < low_fraction ? low_fill : fill);
}

void health_and_breath(Layout& layout) {
  if (layout.hud.health) vital_bar(layout, *layout.hud.health, health_bar_top, health_fill, health_low_fill);
  if (layout.hud.breath) vital_bar(layout, *layout.hud.breath, breath_bar_top, breath_fill, breath_low_fill);
}

// A toggle at the right edge, a stack gap above `top_of` (or mid_screen_toggle):
// gold with dark text when on.
void toggle(Layout& layout, ButtonId id, std::string_view caption, bool on, float top_of) {
  const float s = layout.s;
  const glm::vec2 m = layout.painter.measure(caption, caption_size * s);
  const float x = layout.width - edge_margin * s - m.x - button_extra_width * s;
  const float y = top_of < 0.0F ? layout.height / 2.0F - m.y : top_of - (m.y + button_extra_height * s) - stack_gap * s;
  layout.captioned(id, {x, y}, m, on ? gold : button_colour, on ? dark_text : white, caption);
}

void down_toggle(Layout& layout) {
  if (layout.view.down_toggle == down_hidden) return;
  const bool on = layout.view.down_toggle == down_on;
  toggle(layout, ButtonId::down(), on ? "Вниз ✓" : "Вниз", on, mid_screen_toggle);
}

// The hint line under the inventory: what the held item lacks, or how it is used.
void inventory_hint(Layout& layout, glm::vec2 at) {
  const Hud& hud = layout.hud;
  const float size = inventory_hint_size * layout.s;
  if (hud.missing) {
    std::string& caption = layout.scratch.caption;
    caption.assign("нет: ").append(layout.fit(*hud.missing, size));
    layout.shadowed(at, size, missing_colour, align_start, layout.fit(caption, size));
    return;
  }
  std::string& hint = layout.scratch.caption;
  hint.clear();
  if (hud.hold_release) hint = layout.view.key_hints ? "держать и отпустить: применить" : "держать кнопку и отпустить: применить";
  if (layout.view.key_hints) {
    if (!hint.empty()) hint.append("   ");
    hint.append(input::hint_name(input::drop_item_key)).append(": бросить");
  }
  layout.shadowed(at, size, soft_text, align_start, hint);
}

void inventory(Layout& layout) {
  const Hud& hud = layout.hud;
  if (hud.slots == 0 || hud.inventory.empty()) return;
  const float s = layout.s;
  const std::size_t cells = std::max<std::size_t>(hud.slots, hud.inventory.size());
  const float y = layout.height - inventory_rise * s;
  for (std::size_t i = 0; i < cells; ++i) {
    const float x = edge_margin * s + static_cast<float>(i) * cell_pitch * s;
    const bool selected = hud.selected == i;
    layout.painter.rect({x, y}, {cell_size * s, cell_size * s}, cell_radius * s,
                        selected ? with_alpha(gold, selected_cell_alpha) : button_colour);
    if (i < hud.inventory.size()) {
      const glm::vec4 ink = selected ? dark_text : white;
      const auto& [name, count] = hud.inventory[i];
      layout.text({x + cell_size / 2.0F * s, y + item_name_top * s}, item_name_size * s, ink, align_centre,
                  vexa_core::text::first_characters(name, shown_name_characters));
      if (count > 1) {
        layout.text({x + item_count_end.x * s, y + item_count_end.y * s}, item_count_size * s, ink, align_end,
                    std::to_string(count));
      }
      if (layout.view.key_hints) {
        layout.text({x + slot_number_at.x * s, y + slot_number_at.y * s}, slot_number_size * s, soft_text, align_start,
                    std::to_string(i + 1));
      }
    }
    layout.button(ButtonId::slot(static_cast<std::uint8_t>(std::min<std::size_t>(i, 0xFF))), {x, y},
                  {cell_size * s, cell_size * s});
  }
  if (!hud.selected) return;
  inventory_hint(layout, {edge_margin * s, y + cell_pitch * s});

  // Touch screens get the aim toggle and, for hold-and-release items, the apply button.
  if (layout.view.key_hints) return;
  toggle(layout, ButtonId::aim(), layout.view.aim_on ? "Прицел ✓" : "Прицел", layout.view.aim_on, y);
  if (!hud.hold_release) return;
  constexpr std::string_view apply = "Применить";
  const glm::vec2 m = layout.painter.measure(apply, caption_size * s);
  const glm::vec2 box{m.x + button_extra_width * s, m.y + button_extra_height * s};
  // After the last cell, centred on the row; above the row's start when that leaves the screen.
  glm::vec2 at{edge_margin * s + static_cast<float>(cells) * cell_pitch * s + stack_gap * s,
               y + cell_size / 2.0F * s - box.y / 2.0F};
  if (at.x + box.x > layout.width - edge_margin * s) at = {edge_margin * s, y - box.y - stack_gap * s};
  layout.captioned(ButtonId::apply(), at, m, gold, dark_text, apply);
}

void hint_line(Layout& layout) {
  if (!layout.view.key_hints || layout.view.hint.empty()) return;
  const float s = layout.s;
  const float size = hint_line_size * s;
  layout.shadowed({edge_margin * s, layout.height - hint_line_rise * s}, size, soft_text, align_start,
                  layout.fit(layout.view.hint, size));
}

// An action's key as its button names it: "[Q]" for "KeyQ".
std::string_view short_key(std::string_view key) {
  const auto code = input::action_key(key);
  return code ? input::hint_name(*code) : key;
}

void action_buttons(Layout& layout) {
  const float s = layout.s;
  float bottom = layout.action_bottom;
  for (std::size_t index = 0; index < layout.view.actions.size(); ++index) {
    const auto& action = layout.view.actions[index];
    if (!action.label) continue;
    std::string& caption = layout.scratch.caption;
    caption.clear();
    if (layout.view.key_hints && action.key) caption.append("[").append(short_key(*action.key)).append("]  ");
    caption.append(layout.fit(*action.label, caption_size * s));
    caption.resize(layout.fit(caption, caption_size * s).size());
    const glm::vec2 m = layout.painter.measure(caption, caption_size * s);
    const glm::vec2 at{layout.width - edge_margin * s - m.x - button_extra_width * s,
                       bottom - m.y - button_extra_height * s};
    layout.captioned(ButtonId::action(index), at, m, button_colour, white, caption);
    bottom = at.y - stack_gap * s;
  }
}

}  // namespace

float ui_scale(double scale_factor, std::uint32_t width, std::uint32_t height) {
  const auto factor = static_cast<float>(scale_factor);
  float larger = std::max(factor, static_cast<float>(std::min(width, height)) / base_screen_pixels);
  if (std::isnan(larger) || std::isnan(factor)) larger = factor;
  // A window that reports no usable factor draws at the base scale.
  return std::isnan(larger) ? 1.0F : std::clamp(larger, smallest_scale, largest_scale);
}

void draw(UiPainter& painter, const HudView& view, std::vector<ScreenButton>& buttons, DrawScratch& scratch) {
  buttons.clear();
  const glm::vec2 screen = painter.screen();
  Layout layout{painter, view, view.hud, buttons, scratch, view.scale, screen.x, screen.y};
  world_labels(layout);
  scoreboard(layout);
  top_text(layout);
  script_buttons(layout);
  announcements(layout);
  centre_and_bottom_texts(layout);
  use_prompt(layout);
  crosshair(layout);
  charge_bar(layout);
  health_and_breath(layout);
  down_toggle(layout);
  inventory(layout);
  hint_line(layout);
  action_buttons(layout);
}

void draw(UiPainter& painter, const HudView& view, std::vector<ScreenButton>& buttons) {
  DrawScratch scratch;
  draw(painter, view, buttons, scratch);
}

std::vector<ScreenButton> draw(UiPainter& painter, const HudView& view) {
  std::vector<ScreenButton> buttons;
  draw(painter, view, buttons);
  return buttons;
}

}  // namespace vexa_client::hud
