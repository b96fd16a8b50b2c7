// The HUD's painting steps, one function each, in painting order. Lengths are
// pixels in multiples of the HUD scale s; texts are drawn at whole pixel sizes
// and measured at the unrounded size.

#include "vexa_client/hud/draw.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/vec4.hpp>
#include <string>

#include "vexa_client/hud/colours.hpp"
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
  float s = 1.0F;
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

  void text(glm::vec2 at, float size, glm::vec4 colour, vexa_render::ui::Align align, std::string_view text) {
    painter.text_pass(at, vexa_render::ui::text_pixel_size(size), colour, align, text);
  }
  void shadowed(glm::vec2 at, float size, glm::vec4 colour, vexa_render::ui::Align align, std::string_view text) {
    if (colour.a <= 0.0F) return;
    painter.text(at, size, colour, align, vexa_render::ui::TextStyle::Shadowed, text);
  }
  void button(ButtonId id, glm::vec2 at, glm::vec2 size) { buttons.push_back(ScreenButton{id, at.x, at.y, size.x, size.y}); }

  // A captioned button of size (w + 36s) × (h + 24s) whose caption starts 18s in.
  void captioned(ButtonId id, glm::vec2 at, glm::vec2 text_size, glm::vec4 fill, glm::vec4 ink, std::string_view caption) {
    const glm::vec2 size{text_size.x + 36.0F * s, text_size.y + 24.0F * s};
    painter.rect(at, size, 12.0F * s, fill);
    text({at.x + 18.0F * s, at.y + 12.0F * s}, 16.0F * s, ink, align_start, caption);
    button(id, at, size);
  }
};

void world_labels(Layout& l) {
  const float s = l.s;
  for (const game::WorldLabel& label : l.hud.labels) {
    const glm::vec3 point{label.position.x, label.position.y, label.position.z};
    const glm::vec4 clip = l.view.view_proj * glm::vec4(point - l.view.render_origin, 1.0F);
    if (!(clip.w > 0.05F)) continue;
    const glm::vec2 n = glm::vec2(clip) / clip.w;
    if (!(std::abs(n.x) <= 1.2F && std::abs(n.y) <= 1.2F)) continue;
    const float range = label.name_tag ? 45.0F : 32.0F;
    const float alpha = std::clamp((range - glm::distance(l.view.eye, point)) / (range * 0.25F), 0.0F, 1.0F);
    if (!(alpha > 0.0F)) continue;
    const float size = (label.name_tag ? 14.0F : 15.0F) * s;
    const glm::vec2 measured = l.painter.measure(label.text, size);
    const float w = measured.x;
    const float h = measured.y;
    const float x = std::clamp(l.width * (n.x * 0.5F + 0.5F), std::min(12.0F * s + w / 2.0F, l.width / 2.0F),
                               std::max(l.width - 12.0F * s - w / 2.0F, l.width / 2.0F));
    const float y = std::max(l.height * (0.5F - n.y * 0.5F), 12.0F * s + h) - h;
    const vexa_core::Rgb colour = label.colour ? brighten(to_srgb(*label.colour)) : vexa_core::Rgb{1.0F, 1.0F, 1.0F};
    if (label.name_tag) {
      l.shadowed({x, y}, size, with_alpha(colour, alpha), align_centre, label.text);
    } else {
      l.painter.rect({x - w / 2.0F - 9.0F * s, y - 10.0F * s}, {w + 18.0F * s, h + 10.0F * s}, 8.0F * s,
                     with_alpha(panel_colour, 0.55F * alpha));
      l.text({x, y - 5.0F * s}, size, with_alpha(colour, alpha), align_centre, label.text);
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

void scoreboard(Layout& l) {
  const Hud& hud = l.hud;
  if (hud.teams.empty() && hud.roster.empty() && hud.matches.empty()) return;
  const float s = l.s;
  std::vector<ScoreRow>& rows = l.scratch.rows;
  std::size_t count = 0;
  for (const auto& team : hud.teams) {
    ScoreRow& row = next_row(rows, count);
    row.name.assign(team.name);
    assign_number(row.value, team.score);
    row.colour = white;
    row.swatch = to_srgb(team.colour);
    row.size = 16.0F * s;
  }
  // A narrow window keeps only the teams, so the board does not cover the view.
  if (l.width / s >= 560.0F || hud.teams.empty()) {
    for (const auto& player : hud.roster) {
      ScoreRow& row = next_row(rows, count);
      row.name.clear();
      if (player.me) row.name.append("▶ ");
      row.name.append(player.name);
      if (!player.present) row.name.append(" (отошёл)");
      assign_number(row.value, player.score);
      row.colour = player.me ? gold : (player.present ? soft_text : with_alpha(soft_text, 0.55F));
      row.swatch.reset();
      if (player.team && *player.team < hud.teams.size()) row.swatch = to_srgb(hud.teams[*player.team].colour);
      row.size = 13.5F * s;
    }
  }
  if (!hud.in_arena) {
    for (const auto& match : hud.matches) {
      const std::string_view phase = phase_words[std::min<std::size_t>(static_cast<std::size_t>(match.phase), 3)];
      ScoreRow& row = next_row(rows, count);
      row.name.assign("матч: ").append(match.name).append(" · ").append(phase);
      assign_number(row.value, match.players);
      row.colour = soft_text;
      row.swatch.reset();
      row.size = 13.5F * s;
    }
  }
  const std::span<ScoreRow> shown(rows.data(), count);

  float widest = 0.0F;
  float height = 20.0F * s - 3.0F * s;
  for (ScoreRow& row : shown) {
    const glm::vec2 name = l.painter.measure(row.name, row.size);
    const float value = l.painter.measure(row.value, row.size).x;
    row.measured = {name.x, name.y, value};
    widest = std::max(widest, name.x + value + 7.0F * s + 11.0F * s + 18.0F * s);
    height += name.y + 3.0F * s;
  }
  const float panel_width = std::max(widest, 140.0F * s) + 20.0F * s;
  const float left = l.width - 14.0F * s - panel_width;
  l.painter.rect({left, 14.0F * s}, {panel_width, height}, 10.0F * s, panel_colour);
  float top = 24.0F * s;
  for (const ScoreRow& row : shown) {
    const float h = row.measured.y;
    if (row.swatch) l.painter.rect({left + 10.0F * s, top + (h - 11.0F * s) / 2.0F}, {11.0F * s, 11.0F * s}, 3.0F * s, opaque(*row.swatch));
    if (row.colour.a > 0.0F) {
      l.text({left + 28.0F * s, top}, row.size, row.colour, align_start, row.name);
      l.text({left + panel_width - 10.0F * s, top}, row.size, row.colour, align_end, row.value);
    }
    top += h + 3.0F * s;
  }
  l.scoreboard_shown = true;
  l.scoreboard_left = left;
  l.scoreboard_height = height;
}

void top_text(Layout& l) {
  const float s = l.s;
  l.next_line = 60.0F * s;
  const auto* top = slot_text(l.hud, "top");
  if (top == nullptr) return;
  const float size = 19.0F * s;
  const glm::vec2 m = l.painter.measure(top->text, size);
  float y0 = 14.0F * s;
  if (l.scoreboard_shown && l.scoreboard_left < l.width / 2.0F + m.x / 2.0F + 16.0F * s) {
    y0 = 14.0F * s + l.scoreboard_height + 8.0F * s;
  }
  const float left = l.width / 2.0F - m.x / 2.0F - 16.0F * s;
  l.painter.rect({left, y0}, {m.x + 32.0F * s, m.y + 16.0F * s}, m.y / 2.0F + 8.0F * s, panel_colour);
  l.shadowed({l.width / 2.0F, y0 + 8.0F * s}, size, opaque(top->color), align_centre, top->text);
  l.pill_left = left;
  l.next_line = y0 + m.y + 26.0F * s;
}

void script_buttons(Layout& l) {
  const float s = l.s;
  const float size = 16.0F * s;
  float widest = 0.0F;
  for (const auto& [id, caption] : l.hud.buttons) widest = std::max(widest, l.painter.measure(caption, size).x + 36.0F * s);
  l.column_below_pill = l.pill_left && *l.pill_left < widest + 22.0F * s;
  float y = l.column_below_pill ? l.next_line : 14.0F * s;
  for (std::size_t i = 0; i < l.hud.buttons.size(); ++i) {
    const std::string& caption = l.hud.buttons[i].second;
    const glm::vec2 m = l.painter.measure(caption, size);
    const glm::vec2 box{m.x + 36.0F * s, m.y + 24.0F * s};
    l.painter.rect({14.0F * s, y}, box, 12.0F * s, button_colour);
    l.text({32.0F * s, y + 12.0F * s}, size, white, align_start, caption);
    l.button(ButtonId::script(i), {14.0F * s, y}, box);
    y += m.y + 32.0F * s;
  }
  l.button_column_end = y;
}

void announcements(Layout& l) {
  const float s = l.s;
  float y = l.column_below_pill && !l.hud.buttons.empty() ? l.button_column_end : l.next_line;
  for (const auto& [text, alpha] : l.hud.announcements) {
    const float size = 17.0F * s;
    const glm::vec2 m = l.painter.measure(text, size);
    if (alpha > 0.0F) l.shadowed({l.width / 2.0F, y}, size, with_alpha(white, alpha), align_centre, text);
    y += m.y + 2.0F * s;
  }
}

void centre_and_bottom_texts(Layout& l) {
  const float s = l.s;
  if (const auto* centre = slot_text(l.hud, drawn_slots[1])) {
    l.shadowed({l.width / 2.0F, l.height * 0.33F}, 30.0F * s, opaque(centre->color), align_centre, centre->text);
  }
  if (const auto* bottom = slot_text(l.hud, drawn_slots[2])) {
    l.shadowed({l.width / 2.0F, l.height - 176.0F * s}, 18.0F * s, opaque(bottom->color), align_centre, bottom->text);
  }
}

void use_prompt(Layout& l) {
  const float s = l.s;
  l.action_bottom = l.height - 136.0F * s;
  if (!l.hud.prompt) return;
  std::string& caption = l.scratch.caption;
  caption.clear();
  if (l.view.key_hints) caption.append("[F]  ");
  caption.append(*l.hud.prompt);
  const float size = 18.0F * s;
  const glm::vec2 m = l.painter.measure(caption, size);
  const float y = l.hud.inventory.empty() ? l.height - 128.0F * s : l.height - 210.0F * s;
  const glm::vec2 at{l.width / 2.0F - m.x / 2.0F - 22.0F * s, y};
  const glm::vec2 box{m.x + 44.0F * s, m.y + 24.0F * s};
  l.painter.rect(at, box, box.y / 2.0F, button_colour);
  l.text({l.width / 2.0F, y + 12.0F * s}, size, gold, align_centre, caption);
  l.button(ButtonId::use(), at, box);
  l.action_bottom = std::min(l.height - 136.0F * s, y - 8.0F * s);
}

void crosshair(Layout& l) {
  if (!l.view.crosshair) return;
  const float s = l.s;
  const glm::vec2 c{l.width / 2.0F, l.height / 2.0F};
  // The arms run from 7s to 16s out; each shadow reaches 1s past its arm on every side.
  const auto arms = [&](float from, float length, float thickness, float radius, glm::vec4 colour) {
    const float half = thickness / 2.0F;
    l.painter.rect({c.x + from, c.y - half}, {length, thickness}, radius, colour);
    l.painter.rect({c.x - from - length, c.y - half}, {length, thickness}, radius, colour);
    l.painter.rect({c.x - half, c.y + from}, {thickness, length}, radius, colour);
    l.painter.rect({c.x - half, c.y - from - length}, {thickness, length}, radius, colour);
  };
  arms(6.0F * s, 11.0F * s, 4.0F * s, 0.0F, bar_back);
  l.painter.rect(c - 2.0F * s, {4.0F * s, 4.0F * s}, 2.0F * s, bar_back);
  const glm::vec4 ink{1.0F, 1.0F, 1.0F, 0.9F};
  arms(7.0F * s, 9.0F * s, 2.0F * s, 0.0F, ink);
  l.painter.rect(c - s, {2.0F * s, 2.0F * s}, s, ink);
}

// A bar with a back 1s larger on every side and a fill of at least a sliver.
void bar(Layout& l, glm::vec2 at, glm::vec2 size, float fraction, float radius, glm::vec4 fill) {
  const float s = l.s;
  l.painter.rect(at - s, size + 2.0F * s, radius + s, bar_back);
  l.painter.rect(at, {size.x * fraction, size.y}, radius, fill);
}

void charge_bar(Layout& l) {
  if (!l.view.charging) return;
  const float s = l.s;
  const glm::vec2 anchor = l.view.cursor.value_or(glm::vec2(l.width / 2.0F, l.height / 2.0F));
  bar(l, {anchor.x - 60.0F * s, anchor.y + 28.0F * s}, {120.0F * s, 8.0F * s}, std::clamp(l.view.charge, 0.02F, 1.0F),
      4.0F * s, {1.0F, 0.86F, 0.35F, 0.95F});
}

void health_and_breath(Layout& l) {
  const float s = l.s;
  const auto fraction = [](const std::pair<float, float>& pair) {
    return std::clamp(pair.first / std::max(pair.second, 0.01F), 0.0F, 1.0F);
  };
  const glm::vec2 size{180.0F * s, 10.0F * s};
  if (l.hud.health) {
    const float f = fraction(*l.hud.health);
    bar(l, {l.width / 2.0F - 90.0F * s, 40.0F * s}, size, std::max(f, 0.02F), 5.0F * s,
        f < 0.3F ? glm::vec4{0.85F, 0.15F, 0.1F, 0.95F} : glm::vec4{0.9F, 0.35F, 0.3F, 0.95F});
  }
  if (l.hud.breath) {
    const float f = fraction(*l.hud.breath);
    bar(l, {l.width / 2.0F - 90.0F * s, 56.0F * s}, size, std::max(f, 0.02F), 5.0F * s,
        f < 0.3F ? glm::vec4{1.0F, 0.4F, 0.3F, 0.95F} : glm::vec4{0.45F, 0.75F, 1.0F, 0.95F});
  }
}

// A toggle at the right edge: gold with dark text when on.
void toggle(Layout& l, ButtonId id, std::string_view caption, bool on, float top_of) {
  const float s = l.s;
  const glm::vec2 m = l.painter.measure(caption, 16.0F * s);
  const float x = l.width - 14.0F * s - m.x - 36.0F * s;
  const float y = top_of < 0.0F ? l.height / 2.0F - m.y : top_of - (m.y + 24.0F * s) - 8.0F * s;
  l.captioned(id, {x, y}, m, on ? gold : button_colour, on ? dark_text : white, caption);
}

void down_toggle(Layout& l) {
  if (l.view.down_toggle == down_hidden) return;
  const bool on = l.view.down_toggle == down_on;
  toggle(l, ButtonId::down(), on ? "Вниз ✓" : "Вниз", on, -1.0F);
}

void inventory(Layout& l) {
  const Hud& hud = l.hud;
  if (hud.slots == 0 || hud.inventory.empty()) return;
  const float s = l.s;
  const std::size_t cells = std::max<std::size_t>(hud.slots, hud.inventory.size());
  const float y = l.height - 102.0F * s;
  for (std::size_t i = 0; i < cells; ++i) {
    const float x = 14.0F * s + static_cast<float>(i) * 64.0F * s;
    const bool selected = hud.selected == i;
    l.painter.rect({x, y}, {58.0F * s, 58.0F * s}, 8.0F * s, selected ? with_alpha(gold, 0.85F) : button_colour);
    if (i < hud.inventory.size()) {
      const glm::vec4 ink = selected ? dark_text : white;
      const auto& [name, count] = hud.inventory[i];
      l.text({x + 29.0F * s, y + 8.0F * s}, 12.0F * s, ink, align_centre,
             vexa_core::text::first_characters(name, shown_name_characters));
      if (count > 1) l.text({x + 52.0F * s, y + 38.0F * s}, 13.0F * s, ink, align_end, std::to_string(count));
      if (l.view.key_hints) l.text({x + 5.0F * s, y + 41.0F * s}, 11.0F * s, soft_text, align_start, std::to_string(i + 1));
    }
    l.button(ButtonId::slot(static_cast<std::uint8_t>(std::min<std::size_t>(i, 0xFF))), {x, y}, {58.0F * s, 58.0F * s});
  }
  if (!hud.selected) return;

  const glm::vec2 hint_at{14.0F * s, y + 64.0F * s};
  if (hud.missing) {
    l.shadowed(hint_at, 12.0F * s, {1.0F, 0.55F, 0.45F, 1.0F}, align_start, "нет: " + *hud.missing);
  } else {
    std::string_view hint;
    if (hud.hold_release) {
      hint = l.view.key_hints ? "держать и отпустить: применить   G: бросить" : "держать кнопку и отпустить: применить";
    } else if (l.view.key_hints) {
      hint = "G: бросить";
    }
    l.shadowed(hint_at, 12.0F * s, soft_text, align_start, hint);
  }

  if (l.view.key_hints) return;
  toggle(l, ButtonId::aim(), l.view.aim_on ? "Прицел ✓" : "Прицел", l.view.aim_on, y);
  if (!hud.hold_release) return;
  constexpr std::string_view apply = "Применить";
  const glm::vec2 m = l.painter.measure(apply, 16.0F * s);
  const glm::vec2 box{m.x + 36.0F * s, m.y + 24.0F * s};
  glm::vec2 at{14.0F * s + static_cast<float>(cells) * 64.0F * s + 8.0F * s, y + 29.0F * s - box.y / 2.0F};
  if (at.x + box.x > l.width - 14.0F * s) at = {14.0F * s, y - box.y - 8.0F * s};
  l.captioned(ButtonId::apply(), at, m, gold, dark_text, apply);
}

void hint_line(Layout& l) {
  if (!l.view.key_hints || l.view.hint.empty()) return;
  l.shadowed({14.0F * l.s, l.height - 28.0F * l.s}, 12.0F * l.s, soft_text, align_start, l.view.hint);
}

std::string_view short_key(std::string_view key) {
  if (key.starts_with("Key")) return key.substr(3);
  if (key.starts_with("Digit")) return key.substr(5);
  return key;
}

void action_buttons(Layout& l) {
  const float s = l.s;
  float bottom = l.action_bottom;
  for (std::size_t index = 0; index < l.view.actions.size(); ++index) {
    const auto& action = l.view.actions[index];
    if (!action.label) continue;
    std::string& caption = l.scratch.caption;
    caption.clear();
    if (l.view.key_hints && action.key) caption.append("[").append(short_key(*action.key)).append("]  ");
    caption.append(*action.label);
    const glm::vec2 m = l.painter.measure(caption, 16.0F * s);
    const glm::vec2 at{l.width - 14.0F * s - m.x - 36.0F * s, bottom - m.y - 24.0F * s};
    l.captioned(ButtonId::action(index), at, m, button_colour, white, caption);
    bottom = at.y - 8.0F * s;
  }
}

}  // namespace

float ui_scale(double scale_factor, std::uint32_t width, std::uint32_t height) {
  const auto factor = static_cast<float>(scale_factor);
  float larger = std::max(factor, static_cast<float>(std::min(width, height)) / 800.0F);
  if (std::isnan(larger) || std::isnan(factor)) larger = factor;
  // A window that reports no usable factor draws at the base scale.
  return std::isnan(larger) ? 1.0F : std::clamp(larger, 1.0F, 4.0F);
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
