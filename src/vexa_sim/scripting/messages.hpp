/*
 * Holds the text of each refusal and error that the script API can produce, as string_view
 * constants in one namespace. Shown callers fill the "{}" slots either through
 * vexa_core::text::fill, which gets a braced list of replacements, or through a fail helper, which
 * gets the message and one name. Readers and bindings return these templates as the error side of
 * std::expected. The runner's list of script failures uses the same kind of templates. The
 * constants carry no state, so the order of use does not matter.
 */
#pragma once
// Every message of the server script API and of applying its commands, once.
// "{}" marks a placeholder; names shown quoted are filled in quoted form.

#include <string_view>

namespace vexa_sim::scripting::messages {

// Argument readers; the placeholder is the argument's number, from 1.
inline constexpr std::string_view number = "argument {} must be a number";
inline constexpr std::string_view string = "argument {} must be a string";
inline constexpr std::string_view vector = "argument {} must be a vector";
inline constexpr std::string_view player_id = "argument {} is not a player id";
// Used when reading item counts for give and take; the range in this text has to agree with what
// read_count accepts.
inline constexpr std::string_view count = "argument {} must be a whole number from 1 to 999";
inline constexpr std::string_view no_player = "no such player";

// Has one placeholder, the function's name.
inline constexpr std::string_view not_implemented = "function {} is in the manifest but not implemented";
// parse_color fills this with the quoted form of the whole text it was given, not just the bad
// digit.
inline constexpr std::string_view color = "color {} must look like \"#ff8800\"";
inline constexpr std::string_view no_door = "no such door";
// Has no placeholder, so it reads the same whichever door was meant.
inline constexpr std::string_view not_a_door = "this object is not a door";
inline constexpr std::string_view no_launcher = "there is no launcher {}";
inline constexpr std::string_view no_zone = "there is no zone {}";
// The placeholder is the name of the calling function, so one text serves every random variant.
inline constexpr std::string_view random_n = "{}(n) needs n of at least 1";
inline constexpr std::string_view aim = "points must be finite and speed positive";

// Output, scores and player state.
inline constexpr std::string_view screen_slot = "there is no screen slot {}";
// Length here is counted in UTF-8 characters by utf8_length, so 32 non-ASCII letters pass even
// though they take more than 32 bytes.
inline constexpr std::string_view effect_name = "effect name must be a word of up to 32 characters";
// read_score and set_team_score both refuse any value that is not finite or whose absolute value
// is above 1000000.
inline constexpr std::string_view score_range = "score is out of range";
inline constexpr std::string_view no_team = "there is no team {}";
inline constexpr std::string_view health_amount = "amount must be between 0 and 100000";
// allow fills this with its own function name, not with the word the script passed.
inline constexpr std::string_view allow_what = "{} knows only \"swim\" and \"dive\"";
inline constexpr std::string_view allowed = "allowed must be true, false or nil";
// A nil or missing seconds value is accepted, so the range applies only to a number that is
// actually given.
inline constexpr std::string_view breath_seconds = "seconds must be between 0 and 600 or nil";

// Objects, area state and timers.
inline constexpr std::string_view glow = "glow must be between 1 and 50";
inline constexpr std::string_view no_template = "there is no template {}";
inline constexpr std::string_view position_limit = "position must be finite and within 10 km";
// Filled with the quoted name that was asked for.
inline constexpr std::string_view name_taken = "the name {} is already taken";
inline constexpr std::string_view unknown_object = "there is no object {}";
inline constexpr std::string_view move_target = "target must be finite, seconds from 0 to 600";
inline constexpr std::string_view timer_seconds = "timer must be between 0 and 3600 seconds";
inline constexpr std::string_view launch_range = "position and direction must be finite, speed from 0 to 200";

// Rounds and matches.
inline constexpr std::string_view reason = "reason must be a word of up to 32 characters";
inline constexpr std::string_view no_arena = "there is no arena {}";
inline constexpr std::string_view lobby_only = "only the lobby rules start matches";
inline constexpr std::string_view match_only = "{} works only in the rules of a match";

// Players' characters.
inline constexpr std::string_view no_body = "there is no body {} in the bodies section";
// A seat must also be a whole number: 2.5 gets this message.
inline constexpr std::string_view seat = "seat must be an integer from 0 to 7 or nil";
inline constexpr std::string_view factor = "factor must be between 0 and 4";
// set_scale fills the two bounds with plain_form, which gives "scale must be between 0.5 and 3".
inline constexpr std::string_view scale = "scale must be between {} and {}";
inline constexpr std::string_view no_visibility = "there is no visibility {}: all, team or owner";
inline constexpr std::string_view no_face = "there is no face {}";
inline constexpr std::string_view pose_seconds = "seconds must be between 0 and 600";
inline constexpr std::string_view no_socket = "there is no socket {}: head_top, face, back, hand_l or hand_r";
inline constexpr std::string_view offset_kind = "offset must be a vector or nil";
// "Two meters" is checked on each axis on its own, so (2, 2, 2) passes even though its length is
// more than 2.
inline constexpr std::string_view offset_range = "offset must be within two meters";
inline constexpr std::string_view part_name = "part must be a name of up to 32 characters";
inline constexpr std::string_view size_kind = "size must be a vector or nil";
// A capsule is also refused with this text, even though the shape names know it.
inline constexpr std::string_view no_shape = "there is no shape {}: cube, sphere or cylinder";

// Script failures, in the runner's error list.
inline constexpr std::string_view script_failed = "{}: {}";
// Takes two values, the script or function name and then a count.
inline constexpr std::string_view script_disabled = "{}: скрипт отключён после {} сбоев подряд";

// Refusals met while applying commands, named by the function that queued
// the command and, in a call refusal, the name it was given.
inline constexpr std::string_view named_refusal = "{}: {}";
// Takes three values: the queuing function, the name it was given, and the reason.
inline constexpr std::string_view call_refusal = "{}({}): {}";
inline constexpr std::string_view no_object = "объекта {} нет";
inline constexpr std::string_view no_free_instance = "нет свободного экземпляра";
inline constexpr std::string_view unknown_player = "такого игрока нет";
// Prefixes the text that log_text produces for a script's log call.
inline constexpr std::string_view log_record = "[скрипт] {}";

}  // namespace vexa_sim::scripting::messages
