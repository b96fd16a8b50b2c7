#pragma once
// The API of the client scripts. They change nothing in the game: they read
// the View of the current update and write outputs for the client game view
// (screen texts, labels, buttons, effects) and up to four action requests.

#include <cstdint>
#include <expected>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "vexa_script/host/host_api.hpp"
#include "vexa_script/host/value.hpp"
#include "vexa_sim/scripting/client_event.hpp"
#include "vexa_sim/client_scripts/client_view.hpp"

namespace vexa_sim::client_scripts {

using vexa_script::Value;
using Args = std::span<const Value>;
using Answer = std::expected<Value, std::string>;
using Send = std::pair<std::string, std::vector<Scalar>>;

// The limits of the outputs.
inline constexpr std::size_t max_sends = 4;  // per update
inline constexpr std::size_t max_effects = 16;
inline constexpr std::size_t max_buttons = 6;
inline constexpr std::size_t max_labels = 32;
inline constexpr std::size_t screen_text_characters = 120;
inline constexpr std::size_t label_characters = 60;
inline constexpr std::size_t caption_characters = 40;
inline constexpr std::size_t button_id_characters = 32;
// Client scripts come from game servers: what they log is held to this many
// records (and print lines) per update, each cut to this many characters.
inline constexpr std::uint32_t max_log_records = 20;
inline constexpr std::size_t log_record_characters = 500;

class ClientApi final : public vexa_script::HostApi {
 public:
  View view;
  std::vector<Send> sends;
  std::vector<std::pair<std::string, std::string>> buttons;  // (id, caption) in creation order
  std::vector<ClientEffect> effects;
  std::map<std::string, ScreenText> texts;  // by slot
  std::map<std::string, std::string> labels;  // by object name
  std::uint32_t log_records_left = max_log_records;
  std::string name_scratch;  // an object name looked up in the maps; its storage is reused

  // Queues an effect; with 16 queued it is dropped.
  void effect(ClientEffect effect);

  std::vector<std::string> functions() const override;
  // Runs the manifest's client function at that index.
  Answer call(std::uint32_t function_index, Args arguments) override;
  void recycle(Value&& answer) override;
};

}  // namespace vexa_sim::client_scripts
