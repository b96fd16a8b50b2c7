/*
 * Fixed texts for what the game view shows and logs, kept as constexpr string views so that each
 * wording changes in one place. Most carry `{}` slots that the caller fills through say, as the
 * update loop does with bad_server_message and its decode error. The number of slots must match
 * the arguments passed, and the slots are filled in the order of those arguments.
 */
#pragma once
// The game view's texts, each in one place: status reasons shown to the
// player and the texts of its log records.

#include <string_view>

namespace vexa_client::game::texts {

inline constexpr std::string_view log_target = "vexa_client::game";

inline constexpr std::string_view chosen_offline = "игра без сервера";
inline constexpr std::string_view open_failed = "не удалось открыть соединение: {}";
inline constexpr std::string_view hub_failed = "хаб: {}";
inline constexpr std::string_view server_refused = "сервер отказал: {}";
inline constexpr std::string_view welcome_not_loaded = "сервер прислал игру, которую не удалось загрузить: {}";
inline constexpr std::string_view no_files_for_client = "клиенту не положено читать файл {}";

inline constexpr std::string_view connecting_to = "подключаюсь к {}";
inline constexpr std::string_view going_offline = "{}. Играем без сервера";
// Two slots, and the caller must supply both.
inline constexpr std::string_view trying_to_return = "{}. Пробую вернуться в мир {}";
inline constexpr std::string_view return_attempt = "попытка вернуться {}";
inline constexpr std::string_view scripts_not_started = "скрипты игры не запущены: {}";
inline constexpr std::string_view client_scripts_not_started = "клиентские скрипты игры не запущены: {}";
inline constexpr std::string_view bad_server_message = "непонятное сообщение сервера: {}";
// Two slots, in this order: the count of bad messages not yet told, then the text of the last one,
// as poll_network passes untold and last_bad_message_.
inline constexpr std::string_view bad_server_messages_repeated = "ещё непонятных сообщений сервера: {}, последнее: {}";
// One slot: the count of dropped texts that the closing event reports.
inline constexpr std::string_view server_texts_dropped_at_end =
    "пропущено сообщений сервера перед концом соединения: {} (самые старые тексты сверх сохраняемых)";
inline constexpr std::string_view returned_as = "вернулся в {} тем же игроком {}";
inline constexpr std::string_view joined_as = "в игре «{}», {}, как {}";
inline constexpr std::string_view script_failed = "скрипт игры: {}";
inline constexpr std::string_view client_script_failed = "клиентский скрипт игры: {}";
inline constexpr std::string_view announcement = "объявление: {}";
inline constexpr std::string_view announcements_repeated = "ещё объявлений: {}, последнее: {}";
inline constexpr std::string_view item_refused = "предмет: {}";

// These three have no slot, so they are used as plain values rather than as formats.
inline constexpr std::string_view lobby = "лобби";
inline constexpr std::string_view arena = "арена «{}»";
inline constexpr std::string_view local_player_name = "Игрок";

}  // namespace vexa_client::game::texts
