// Client scripts come from game servers, so every argument the client script
// API gets is outside input. The bytes become a run of calls with arbitrary
// arguments on an API with a small view; whatever they are, no call may crash
// and the outputs keep their limits: at most 4 sends, 16 effects, 6 buttons,
// 32 labels and 3 screen texts, every kept text well-formed UTF-8 within its
// number of characters.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/fuzz_input.hpp"
#include "vexa_core/text/utf8.hpp"
#include "vexa_script/host/utf8_lossy.hpp"
#include "vexa_sim/api/manifest.hpp"
#include "vexa_sim/client_scripts/client_api.hpp"

namespace {

using namespace vexa_sim::client_scripts;
using vexa_script::Value;

struct Reader : vexa_fuzz::FuzzInput {
  // Texts reach the API as the host hands them over: lossy UTF-8.
  std::string text() {
    const std::size_t length = byte() % 200;
    std::string raw;
    for (std::size_t n = 0; n < length && !empty(); ++n) raw.push_back(static_cast<char>(byte()));
    return vexa_script::utf8_lossy(raw);
  }
  Value value(int depth = 0) {
    switch (byte() % 7) {
      case 0: return Value();
      case 1: return Value(scalar<double>());
      case 2: return Value(static_cast<double>(byte() % 40));  // small whole numbers hit real players and limits
      case 3: return Value((byte() & 1) != 0);
      case 4: return Value(text());
      case 5: return Value(vexa_script::Vector{scalar<float>(), scalar<float>(), scalar<float>()});
      default: {
        vexa_script::List list;
        if (depth < 2) {
          for (int n = byte() % 4; n > 0; --n) list.push_back(value(depth + 1));
        }
        return Value(std::move(list));
      }
    }
  }
};

bool within(const std::string& text, std::size_t characters) {
  const auto length = vexa_core::text::utf8_length(text);
  return length && *length <= characters;
}

ClientApi make_api() {
  ClientApi api;
  View& client = api.view;
  vexa_sim::scripting::View& view = client.shared;
  client.actions = {{"buy", {vexa_game::file::ArgType::number, vexa_game::file::ArgType::string}}, {"cheer", {}}};
  client.me = PlayerId{1};
  enter_player(view,
               ClientPlayer{PlayerId{1}, "Аня", Scope::lobby(), "красные", 3, {{"k", Scalar::number(1)}}, {{"лук", 1}}, 0},
               true);
  enter_player(view, ClientPlayer{PlayerId{2}, "Боря", Scope::arena(0), std::nullopt, 0, {}, {}, std::nullopt}, false);
  view.matches()[1] = vexa_sim::scripting::MatchView{"поле", "playing", {PlayerId{1}}};
  view.match_of()[PlayerId{1}] = 1;
  view.launchers() = {{"a", {30}}, {"b", {std::nullopt}}};
  view.tick = 10;
  view.state() = {{"left", Scalar::number(2)}};
  for (int n = 0; n < 40; ++n) {
    if (n % 7 == 0) continue;  // removed: not in the view
    const std::string name = std::to_string(n);
    view.objects()[name] = vexa_sim::scripting::ObjectView{{0, 0, 0}, {"t"}, {}};
    if (n % 5 == 0) view.doors()[name] = true;
    client.distances[name] = 1.0F;
  }
  return api;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::size_t function_count = vexa_sim::api::client_functions().size();
  ClientApi api = make_api();
  Reader reader{{data, size}};
  std::vector<Value> arguments;
  while (!reader.empty()) {
    const std::uint32_t function = reader.byte() % (function_count + 1);  // one past the end as well
    arguments.clear();
    for (int n = reader.byte() % 5; n > 0; --n) arguments.push_back(reader.value());
    // Object names are mostly the view's own, so the checks past the lookup run.
    if (!arguments.empty() && (reader.byte() & 1) != 0) arguments[0] = Value(std::to_string(reader.byte() % 45));
    (void)api.call(function, arguments);
  }
  if (api.sends.size() > max_sends || api.effects.size() > max_effects || api.buttons.size() > max_buttons ||
      api.labels.size() > max_labels || api.texts.size() > 3) {
    __builtin_trap();
  }
  for (const auto& [slot, text] : api.texts) {
    if (!within(text.text, screen_text_characters)) __builtin_trap();
  }
  for (const auto& [object, text] : api.labels) {
    if (!within(text, label_characters)) __builtin_trap();
  }
  for (const auto& [id, caption] : api.buttons) {
    if (!within(caption, caption_characters) || !within(id, button_id_characters)) __builtin_trap();
  }
  return 0;
}
