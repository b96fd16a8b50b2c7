#pragma once
// The client has no sound files: every effect is a short run of synthesised
// tones, one after the other. The recipes are constant tables.

#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace vexa_client::audio {

struct Tone {
  float frequency = 0;  // Hz
  float duration = 0;   // seconds
  float volume = 0;     // linear amplitude
  bool square = false;  // square wave instead of sine
};

inline constexpr Tone click_tones[] = {{1200, 0.04F, 0.25F, true}};
inline constexpr Tone tick_tones[] = {{880, 0.05F, 0.3F, true}};
inline constexpr Tone pickup_tones[] = {{660, 0.07F, 0.35F, false}, {990, 0.1F, 0.35F, false}};
inline constexpr Tone hit_tones[] = {{220, 0.06F, 0.5F, true}, {140, 0.12F, 0.4F, true}};
inline constexpr Tone success_tones[] = {
    {523, 0.1F, 0.35F, false}, {659, 0.1F, 0.35F, false}, {784, 0.22F, 0.4F, false}};
inline constexpr Tone fail_tones[] = {{392, 0.14F, 0.35F, false}, {311, 0.26F, 0.35F, false}};
inline constexpr Tone splash_tones[] = {
    {180, 0.05F, 0.4F, false}, {90, 0.12F, 0.35F, false}, {260, 0.08F, 0.2F, false}};
inline constexpr Tone bubbles_tones[] = {
    {520, 0.05F, 0.12F, false}, {700, 0.06F, 0.1F, false}, {880, 0.07F, 0.08F, false}};

struct Recipe {
  std::string_view name;
  std::span<const Tone> tones;
};

inline constexpr std::array<Recipe, 8> recipes = {{
    {"click", click_tones},
    {"tick", tick_tones},
    {"pickup", pickup_tones},
    {"hit", hit_tones},
    {"success", success_tones},
    {"fail", fail_tones},
    {"splash", splash_tones},
    {"bubbles", bubbles_tones},
}};

// The tones of the sound of exactly that name (case-sensitive), or none.
constexpr std::optional<std::span<const Tone>> find_recipe(std::string_view name) {
  for (const auto& recipe : recipes)
    if (recipe.name == name) return recipe.tones;
  return std::nullopt;
}

}  // namespace vexa_client::audio
