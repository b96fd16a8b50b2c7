#pragma once
// The API of the server scripts. It reads the world only through its View and
// changes it only by queueing Commands, which the runner applies after the
// script has returned.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vexa_script/host/host_api.hpp"
#include "vexa_script/host/value.hpp"
#include "vexa_sim/scripting/command.hpp"
#include "vexa_sim/scripting/view.hpp"

namespace vexa_sim::scripting {

using vexa_script::Value;
using Args = std::span<const Value>;
using Answer = std::expected<Value, std::string>;

class GameApi final : public vexa_script::HostApi {
 public:
  View view;
  std::vector<Queued> commands;

  // Queues a command in the name of the function being answered.
  void queue(Command command) { commands.push_back({answering_, std::move(command)}); }
  // The name of the function being answered, as the manifest spells it.
  std::string_view function_name() const;

  // The name of an object a script creates: the given name when it is a
  // non-blank text, else "<template> #<n>" with the next free number. The
  // name is entered into the view's objects, so it counts as taken at once.
  static std::expected<std::string, std::string> fresh_name(View& view, std::string_view template_name,
                                                            const Value* name);

  std::vector<std::string> functions() const override;
  // Runs the manifest's server function at that index.
  Answer call(std::uint32_t function_index, Args arguments) override;
  void recycle(Value&& answer) override;

 private:
  const api::Function* answering_ = nullptr;
};

// A number that is a player id (finite, at least 0 and whole) as one; numbers
// past the largest id are held to it.
std::optional<PlayerId> player_id_of(double number);

// Argument readers; positions count from 0, messages from 1.
std::expected<double, std::string> read_number(Args arguments, std::size_t position);
std::expected<std::string, std::string> read_string(Args arguments, std::size_t position);
// The same without a copy: valid while the arguments are.
std::expected<std::string_view, std::string> read_text(Args arguments, std::size_t position);
std::expected<Vec3, std::string> read_vector(Args arguments, std::size_t position);
std::expected<PlayerId, std::string> read_player_id(Args arguments, std::size_t position);
std::expected<PlayerId, std::string> read_player(Args arguments, std::size_t position,
                                                 const std::map<PlayerId, PlayerView>& players);
std::expected<std::uint32_t, std::string> read_count(Args arguments, std::size_t position);
std::expected<std::uint32_t, std::string> read_match_number(Args arguments, std::size_t position);

// Absent or Nil.
inline bool absent(Args arguments, std::size_t position) {
  return position >= arguments.size() || arguments[position].is_nil();
}

// The argument at `position`, or null when the script gave fewer.
inline const Value* argument(Args arguments, std::size_t position) {
  return position < arguments.size() ? &arguments[position] : nullptr;
}

// A flag by the script language's truth rule: no argument means true, nil
// false, a boolean its value, anything else true.
inline bool truth(Args arguments, std::size_t position) {
  const Value* value = argument(arguments, position);
  if (value == nullptr) return true;
  if (value->is_nil()) return false;
  if (const bool* flag = value->boolean()) return *flag;
  return true;
}

// Seconds as ticks at 60 per second; halves round away from zero.
std::uint64_t ticks_of(double seconds);

// Positions scripts may give: finite and at most 10 km from the origin per axis.
bool within_position_limit(Vec3 position);

// One step of the script random generator: u in [0, 1).
double next_random(std::uint64_t& state);

}  // namespace vexa_sim::scripting
