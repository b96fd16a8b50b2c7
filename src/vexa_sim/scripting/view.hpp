#pragma once
// What a server script can read of the world during one call: a snapshot of
// its area and of the players, filled by the runner before the call. The cheap
// fields are set at once; each group of maps is filled from the simulation
// the first time the API reads it, so that a handler that reads nothing costs
// nothing, however large the world. Change functions correct the maps so
// that later reads of the same call see their effect.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "vexa_core/math/vec.hpp"
#include "vexa_core/world/ids.hpp"
#include "vexa_core/world/scalar.hpp"
#include "vexa_core/world/scope.hpp"
#include "vexa_game/landscape/landscape.hpp"
#include "vexa_script/host/value.hpp"
#include "vexa_sim/game/player_info.hpp"

namespace vexa_sim {
class Simulation;
}

namespace vexa_sim::scripting {

using vexa_core::Vec3;
using vexa_core::world::PlayerId;
using vexa_core::world::Scalar;
using vexa_core::world::Scope;

struct PlayerView {
  std::string name;
  std::optional<std::string> team;
  std::int32_t score = 0;
  friend bool operator==(const PlayerView&, const PlayerView&) = default;
};

struct MatchView {
  std::string arena;
  std::string phase;
  std::vector<PlayerId> players;
};

struct InventoryView {
  std::vector<std::pair<std::string, std::uint32_t>> slots;
  std::optional<std::size_t> selected;
};

struct ObjectView {
  Vec3 position;
  std::vector<std::string> tags;
  std::optional<PlayerId> owner;
};

struct LauncherView {
  std::optional<std::uint64_t> tick;
  std::uint32_t waiting = 0;
};

// Where the lazily filled maps come from during one call.
struct ViewSource {
  const Simulation* simulation = nullptr;
  const std::pair<PlayerId, game::PlayerInfo>* departing = nullptr;
};

class View {
 public:
  Scope scope = Scope::lobby();
  std::string prefix;
  std::uint64_t tick = 0;
  double time = 0;
  std::optional<double> time_left;
  std::string phase;
  std::uint32_t round = 0;
  std::shared_ptr<const vexa_game::landscape::Landscape> landscape =
      std::make_shared<const vexa_game::landscape::Landscape>();
  std::uint64_t rng = 0;
  float gravity = 0;
  std::optional<float> max_health;  // none in a game without health
  std::uint32_t name_counter = 0;  // kept by the API for the whole run
  // The storage of list answers, taken back after each call (see take_list).
  vexa_script::List spare_list;

  // Groups of maps, each filled on first use.
  std::map<PlayerId, PlayerView>& players() { return fill(players_group).players_; }
  std::map<PlayerId, std::string>& names() { return fill(players_group).names_; }
  std::map<std::uint32_t, MatchView>& matches() { return fill(matches_group).matches_; }
  std::map<PlayerId, std::uint32_t>& match_of() { return fill(matches_group).match_of_; }
  std::set<std::string>& arenas() { return fill(game_group).arenas_; }
  std::set<std::string>& templates() { return fill(game_group).templates_; }
  std::set<std::string>& bodies() { return fill(game_group).bodies_; }
  std::map<std::string, std::int32_t>& teams() { return fill(area_group).teams_; }
  std::map<std::string, Scalar>& state() { return fill(area_group).state_; }
  std::map<PlayerId, std::map<std::string, Scalar>>& player_data() { return fill(data_group).player_data_; }
  std::map<PlayerId, InventoryView>& inventory() { return fill(data_group).inventory_; }
  std::map<PlayerId, Vec3>& positions() { return fill(characters_group).positions_; }
  std::map<PlayerId, std::string>& body_of() { return fill(characters_group).body_of_; }
  std::map<PlayerId, std::string>& vehicle_of() { return fill(characters_group).vehicle_of_; }
  std::map<PlayerId, std::string>& liquid_of() { return fill(characters_group).liquid_of_; }
  std::map<PlayerId, float>& breath_of() { return fill(characters_group).breath_of_; }
  std::map<PlayerId, float>& health_of() { return fill(characters_group).health_of_; }
  std::map<std::string, ObjectView>& objects() { return fill(objects_group).objects_; }
  std::map<std::string, bool>& doors() { return fill(objects_group).doors_; }
  std::map<std::string, LauncherView>& launchers() { return fill(objects_group).launchers_; }
  std::map<std::string, std::vector<PlayerId>>& zones() { return fill(objects_group).zones_; }
  std::map<std::string, PlayerId>& driver_of() { return fill(objects_group).driver_of_; }

  // Starts a call: every lazily filled group is dropped and will be read
  // from `source` again. A view without a source keeps what was put in it.
  void reset(ViewSource source);

 private:
  static constexpr unsigned players_group = 1u << 0;
  static constexpr unsigned matches_group = 1u << 1;
  static constexpr unsigned game_group = 1u << 2;
  static constexpr unsigned area_group = 1u << 3;
  static constexpr unsigned data_group = 1u << 4;
  static constexpr unsigned characters_group = 1u << 5;
  static constexpr unsigned objects_group = 1u << 6;

  View& fill(unsigned group) {
    if ((filled_ & group) == 0) {
      filled_ |= group;
      if (source_.simulation != nullptr) load(group);
    }
    return *this;
  }
  // Fills one group from the source, each by its own loader below.
  void load(unsigned group);
  void load_players(const Simulation& simulation);
  void load_matches(const Simulation& simulation);
  void load_game(const Simulation& simulation);
  void load_area(const Simulation& simulation);
  void load_data(const Simulation& simulation);
  void load_characters(const Simulation& simulation);
  void load_objects(const Simulation& simulation);

  ViewSource source_;
  unsigned filled_ = 0;

  std::map<PlayerId, PlayerView> players_;
  std::map<PlayerId, std::string> names_;
  std::map<std::uint32_t, MatchView> matches_;
  std::map<PlayerId, std::uint32_t> match_of_;
  std::set<std::string> arenas_;
  std::set<std::string> templates_;
  std::set<std::string> bodies_;
  std::map<std::string, std::int32_t> teams_;
  std::map<std::string, Scalar> state_;
  std::map<PlayerId, std::map<std::string, Scalar>> player_data_;
  std::map<PlayerId, InventoryView> inventory_;
  std::map<PlayerId, Vec3> positions_;
  std::map<PlayerId, std::string> body_of_;
  std::map<PlayerId, std::string> vehicle_of_;
  std::map<PlayerId, std::string> liquid_of_;
  std::map<PlayerId, float> breath_of_;
  std::map<PlayerId, float> health_of_;
  std::map<std::string, ObjectView> objects_;
  std::map<std::string, bool> doors_;
  std::map<std::string, LauncherView> launchers_;
  std::map<std::string, std::vector<PlayerId>> zones_;
  std::map<std::string, PlayerId> driver_of_;
};

// Where the client's answers to the readings both sides share differ from the
// server's, because the client knows less than the server.
struct ReadingRules {
  // A number that is no player id: the server refuses it with the player-id
  // message; the client finds no player in it ("no such player", or nil from
  // player_name), and match_of reads it truncated like a match number.
  bool strict_player_ids = true;
  // position_of also answers the placed position of the area's static scenery.
  bool scenery_positions = true;
  // is_open tells an object without a door ("this object is not a door") from
  // a missing one ("no such door").
  bool names_non_doors = false;
};
inline constexpr ReadingRules server_reading{};
inline constexpr ReadingRules client_reading{.strict_player_ids = false, .scenery_positions = false, .names_non_doors = true};

// An empty list for an answer, on the storage of an earlier answer's list.
inline vexa_script::List take_list(View& view) {
  vexa_script::List list = std::move(view.spare_list);
  list.clear();
  return list;
}

// The part of a view both sides fill alike: the scope, its object prefix and
// its round clock.
void fill_area_header(View& view, const Simulation& simulation, Scope scope);

// The cheap part of the view of one server call: everything but the lazy maps.
void fill_view_header(View& view, const Simulation& simulation, Scope scope);

}  // namespace vexa_sim::scripting
