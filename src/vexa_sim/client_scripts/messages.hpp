#pragma once
// The messages of the client script API that the server side has not; the
// shared ones (argument readers, colours, doors, launchers) are in
// vexa_sim/scripting/messages.hpp. "{}" marks a placeholder.

#include <string_view>

namespace vexa_sim::client_scripts::messages {

inline constexpr std::string_view screen_slot = "there is no screen slot {}, available: {}";
inline constexpr std::string_view too_many_labels = "too many labels, the limit is {}";
inline constexpr std::string_view undeclared_action = "action {} is not declared in the game file";
inline constexpr std::string_view action_arguments = "arguments of action {} do not match its declaration";
inline constexpr std::string_view no_sound = "there is no sound {}, available: {}";
inline constexpr std::string_view shake_strength = "strength must be between 0 and 1";
inline constexpr std::string_view camera_distance = "distance must be between 3 and 20";
inline constexpr std::string_view camera_height = "height must be between 6 and 40";
inline constexpr std::string_view fixed_camera = "fixed camera needs a finite point as a vector";
inline constexpr std::string_view camera_mode = "there is no camera mode {}: third, top or fixed";
inline constexpr std::string_view controls_scheme = "there is no controls scheme {}: action or cursor";
inline constexpr std::string_view button_id = "button id must be a word of up to 32 characters";
inline constexpr std::string_view too_many_buttons = "too many buttons, the limit is {}";

// Log records and warnings of the client game view.
inline constexpr std::string_view log_record = "[клиентский скрипт] {}";
inline constexpr std::string_view script_failure = "клиентский скрипт игры: {}";
inline constexpr std::string_view not_started = "клиентские скрипты игры не запущены: {}";

}  // namespace vexa_sim::client_scripts::messages
