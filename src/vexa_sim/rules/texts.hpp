#pragma once
// The texts of the match, launch-zone and round rules, once. "{}" marks a
// placeholder.

#include <string_view>

namespace vexa_sim::rules::texts {

inline constexpr std::string_view no_area = "такой области нет";

// Matches.
inline constexpr std::string_view no_instance = "экземпляра {} нет";
inline constexpr std::string_view match_running = "на этой арене уже идёт матч";
inline constexpr std::string_view match_full = "в матче нет места";
inline constexpr std::string_view too_many_players = "игроков {}, а арена вмещает {}";
inline constexpr std::string_view no_match = "матч не идёт";
inline constexpr std::string_view already_in_lobby = "игрок и так в лобби";

// Launch zones.
inline constexpr std::string_view players_needed = "Для старта нужно ещё {}";
inline constexpr std::string_view arenas_busy = "Все арены заняты, подождите";
inline constexpr std::string_view start_refused = "зона запуска {}: {}";

// Finish reasons of rounds and matches.
inline constexpr std::string_view reason_time = "time";
inline constexpr std::string_view reason_score = "score";
inline constexpr std::string_view reason_players = "players";
inline constexpr std::string_view reason_round = "round";

}  // namespace vexa_sim::rules::texts
