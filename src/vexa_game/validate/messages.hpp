/*
 * Holds each validation message as a compile-time string_view constant, grouped by the part of the
 * game file it concerns. A check reports a problem by passing one of these to Checker::fail,
 * either as is or after fill has put a formatted value in each "{}". object_checks.cpp, for
 * example, fills names with quoted_form and sizes with vector_form. Many texts also spell out the
 * limit that a check compares against, such as 2000 metres for sizes or 500 for spawn counts. A
 * limit changed in a check must therefore be changed in its message too, or authors are told a
 * range the code does not apply.
 */
#pragma once
// Every message of game validation, once. "{}" marks a placeholder, filled with
// vexa_core::text::fill from the quoted, vector or plain form of its value.

#include <string_view>

namespace vexa_game::validate::messages {

// Header, players, rounds, teams, spawn points.
inline constexpr std::string_view format_version = "версия формата {}, этот движок понимает {}";
// Has no placeholder and states both limits itself, so it needs no fill.
inline constexpr std::string_view game_name = "название игры должно быть непустым и не длиннее 80 знаков";
inline constexpr std::string_view health = "запас здоровья от 1 до 10000";
inline constexpr std::string_view touch_radius = "радиус касания игроков в метрах, от 0 до 5";
// One placeholder takes the written slot count; the upper bound of 8 is fixed in the text rather
// than filled.
inline constexpr std::string_view inventory_slots = "мест в инвентаре {}, допустимо до 8";
// Three placeholders, in the sentence's order: the upper bound, then min, then max. A caller must
// supply all three.
inline constexpr std::string_view player_counts = "нужно 1 <= min <= max <= {}, а задано min {} и max {}";
inline constexpr std::string_view round_countdown = "отсчёт перед стартом в секундах, от 0 до 60";
inline constexpr std::string_view round_duration = "длительность раунда в секундах, от 1 до 3600";
inline constexpr std::string_view round_score_limit = "предел очков от 1 до 1000000";
inline constexpr std::string_view round_restart_after = "пауза перед новым раундом в секундах, от 0 до 60";
// One placeholder takes the written count; the limit of 8 is part of the text.
inline constexpr std::string_view team_count = "команд {}, допустимо не больше 8";
inline constexpr std::string_view team_name = "имя команды должно быть непустым и уникальным";
// The same limit of 64 appears again in arena_spawn_points, which has no placeholder.
inline constexpr std::string_view spawn_point_count = "точек появления {}, допустимо не больше 64";

// Single values.
inline constexpr std::string_view point = "координаты {}: нужны три конечных числа в пределах 10 километров";
// The placeholder takes the rejected value; the example inside the text shows the accepted form.
inline constexpr std::string_view color = "цвет {}: нужен вид \"#rrggbb\", например \"#ff8800\"";
// The list of preset names in this text has to be kept in step with the presets that material
// parsing accepts.
inline constexpr std::string_view material_preset =
    "материала {} нет, доступны plastic, glossy, metal, polished_metal, ground, glowing";
inline constexpr std::string_view material_range = "roughness и metallic должны быть от 0 до 1, emissive от 0 до 50";

// Rigs, liquids, bodies, the character, poses.
inline constexpr std::string_view rig_unknown = "нет сборки {}: встроенные {} или своя из rigs";
// Here the single placeholder holds the list of accepted expressions, not the rejected value.
inline constexpr std::string_view face_unknown = "нет такого выражения, есть: {}";
inline constexpr std::string_view rig_name = "имя сборки: непустое, до 32 знаков и не из встроенных";
// The lower bound of 1 is fixed in the text; only the upper bound is filled.
inline constexpr std::string_view rig_part_count = "в сборке от 1 до {} частей";
inline constexpr std::string_view part_name = "имя части: непустое, до 32 знаков и без повторов";
inline constexpr std::string_view role_unknown = "нет такой роли, есть: {}";
// Two placeholders: the lower bound, then the upper bound.
inline constexpr std::string_view part_size = "размер части по каждой оси от {} до {}";
inline constexpr std::string_view part_point = "точка в пределах десяти метров";
inline constexpr std::string_view part_shape = "форма {}: cube, sphere или cylinder";
inline constexpr std::string_view socket_name = "точка тела: head_top, face, back, hand_l или hand_r";
inline constexpr std::string_view socket_part = "части {} в сборке нет";
inline constexpr std::string_view liquid_name = "имя жидкости: непустое, до 32 знаков и не из встроенных";
inline constexpr std::string_view liquid_base = "основа {}: water, lava или acid";
inline constexpr std::string_view liquid_harm = "вред {}: none, hurt или kill";
inline constexpr std::string_view liquid_limits =
    "плавучесть до 2, сопротивление до 20, скорость до 20, дыхание до 600 секунд, урон до 1000, прозрачность и "
    "волны до 1, свечение до 10, туман до 5";
inline constexpr std::string_view body_name = "имя тела: непустое, до 32 знаков и не walker";
// Lists five kinds although "boat" is accepted too: game authors read it as written.
inline constexpr std::string_view body_kind = "вид тела {}: walker, car, flyer, plane или mount";
inline constexpr std::string_view body_collider = "капсула [полувысота, радиус] или коробка [x, y, z]";
inline constexpr std::string_view body_limits =
    "скорость до 60, разгон до 60, поворот до 10, подъём до 30, коллайдер до 5 метров";
// Two placeholders, for the lower and upper scale bounds.
inline constexpr std::string_view character_scale = "масштаб персонажа от {} до {}";
inline constexpr std::string_view variant_name = "имя варианта должно быть непустым и не длиннее 32 знаков";
inline constexpr std::string_view part_missing = "нет такой части, есть: {}";
inline constexpr std::string_view pose_name =
    "имя позы: непустое, до 32 знаков и не из встроенных wave, sit, dance, point, cheer, bow";
inline constexpr std::string_view pose_range = "углы от -180 до 180 градусов, просадка от 0 до 1 метра";

// Scripts, rules, actions, player data, templates.
inline constexpr std::string_view script_source = "нужно указать ровно одно из полей source и file";
inline constexpr std::string_view script_path =
    "путь к скрипту должен быть относительным и не выходить из каталога игры";
inline constexpr std::string_view script_unreadable = "не удалось прочитать {}: {}";
// Two placeholders: the script's byte count, then the allowed size. scripts_total below covers all
// scripts together.
inline constexpr std::string_view script_size = "скрипт занимает {} байт, допустимо {}";
inline constexpr std::string_view scripts_total = "все скрипты занимают {} байт, допустимо {}";
// checked_script fills this with quoted_form of the script name when the name is not in
// script_positions.
inline constexpr std::string_view script_unknown = "скрипта {} нет в разделе scripts";
inline constexpr std::string_view rules_side = "скрипт правил {} должен быть серверным";
inline constexpr std::string_view action_count = "действий {}, допустимо не больше 16";
inline constexpr std::string_view action_name =
    "имя действия: до 32 знаков из строчных латинских букв, цифр и подчёркивания";
inline constexpr std::string_view action_args = "аргументов {}, допустимо не больше 4";
// The placeholder is a rate per second; the accepted range runs from 0.1 to 20.
inline constexpr std::string_view action_rate = "частота {} в секунду, допустимо от 0.1 до 20";
inline constexpr std::string_view key_unknown = "клавиши {} нет, доступны \"KeyA\"–\"KeyZ\" и \"Digit0\"–\"Digit9\"";
// Used for keys that are reserved for controls, as opposed to key_unknown for keys that do not
// exist at all.
inline constexpr std::string_view key_reserved =
    "клавиша {} занята управлением: W, A, S, D, Q, E, F, G, T и цифры недоступны";
inline constexpr std::string_view key_taken = "клавиша {} уже отдана другому действию";
// Raised for an action that has a key and also takes arguments.
inline constexpr std::string_view key_with_args =
    "по клавише уходит только действие без аргументов: взять их неоткуда";
// A keyed action needs a label as well, because the text gives touch screens as the place it
// appears.
inline constexpr std::string_view key_needs_label =
    "действию с клавишей нужна подпись: на телефоне клавиш нет, там это кнопка на экране";
inline constexpr std::string_view label = "подпись должна быть непустой и не длиннее 24 знаков";
inline constexpr std::string_view player_data_count = "записей {}, допустимо не больше 16";
inline constexpr std::string_view player_data_key = "ключ должен быть непустым и не длиннее 32 знаков";
// check_templates raises this single message when a template has a name, a position or both.
inline constexpr std::string_view template_place =
    "у шаблона не бывает имени и места: их получает каждый созданный по нему объект";
// check_templates raises this when any behaviour is a pressure plate, door, button or launcher.
inline constexpr std::string_view template_behaviors =
    "плита, дверь, кнопка и зона запуска ссылаются на объекты по имени, в шаблоне им не место";

// Objects.
inline constexpr std::string_view shape_unknown = "формы {} нет, доступны cube, sphere, cylinder, capsule, prism";
// checked_size fills this with vector_form of the size, and only for non-prism shapes. Its 2000
// limit matches max_size in object_checks.cpp.
inline constexpr std::string_view size = "размеры {}: каждый должен быть больше 0 и не больше 2000 метров";
inline constexpr std::string_view rotation = "поворот задаётся тремя конечными числами в градусах";
// check_prism reports this only for an empty list; 1, 2 or more than 64 corners get
// prism_corner_count instead, so the two never appear together.
inline constexpr std::string_view prism_no_points = "призме нужны углы многоугольника points";
inline constexpr std::string_view prism_corner_count = "многоугольник призмы от 3 до 64 углов";
// Reported at most once per prism, because check_prism stops at the first corner that is out of
// range.
inline constexpr std::string_view prism_corner_range = "углы многоугольника в пределах 2000 метров от места";
// Used for a missing height; prism_height covers a height that is present but non-finite, not
// positive or above 2000.
inline constexpr std::string_view prism_no_height = "призме нужна высота height";
inline constexpr std::string_view prism_height = "высота призмы больше 0 и не больше 2000 метров";
// Raised for a prism whose body is anything other than trigger. The prism is still built.
inline constexpr std::string_view prism_body = "призма бывает только зоной: \"body\": \"trigger\"";
// Reported under ".points" even when the object gave only a height.
inline constexpr std::string_view points_not_prism = "углы и высота бывают только у формы prism";
inline constexpr std::string_view liquid_missing = "объёму с телом liquid нужна жидкость: water, lava, acid или своя";
// Filled with quoted_form of the liquid name when tables.liquids does not contain that name.
inline constexpr std::string_view liquid_unknown = "нет жидкости {}: water, lava, acid или своя из liquids";
// Raised for a liquid body when any of its behaviours is not a Detector.
inline constexpr std::string_view liquid_behaviors = "у жидкости из поведений допустим только detector";
// Raised when a body other than liquid names a liquid.
inline constexpr std::string_view liquid_not_volume = "жидкость бывает только у объёма с телом \"body\": \"liquid\"";
// Reported once against the whole behaviours path, after every behaviour has been checked.
inline constexpr std::string_view platform_and_door =
    "объект не может быть сразу платформой и дверью: у него одно движение";
// Raised when the referenced script's side is client; checked_script still returns that script's
// index.
inline constexpr std::string_view object_client_script =
    "к объекту привязывается серверный скрипт: клиентские скрипты мир не меняют";
// One message covers more than eight tags as well as any blank tag or any tag over 32 code points.
inline constexpr std::string_view tags = "до восьми меток, каждая непустая и не длиннее 32 знаков";
// The bounds match min_lifetime and max_lifetime in object_checks.cpp.
inline constexpr std::string_view lifetime = "время жизни задаётся в секундах, от 0.1 до 600";
// Two placeholders: the quoted rig name, then the built-in rig names joined into one text.
inline constexpr std::string_view object_rig = "нет сборки {}: встроенные {} или своя из раздела rigs";

// Behaviours.
inline constexpr std::string_view behavior_repeated = "поведение {} уже есть у этого объекта";
inline constexpr std::string_view detector_zone = "поведению detector нужна зона: \"body\": \"trigger\" или жидкость";
// Two placeholders: the behaviour, then the body role it needs.
inline constexpr std::string_view behavior_body = "поведению {} нужна физическая роль \"body\": \"{}\"";
inline constexpr std::string_view platform_period = "период {} секунд, допустимо от 0.5 до 600";
// Two placeholders: the player count the plate needs, then the game's maximum.
inline constexpr std::string_view plate_players =
    "нужно игроков {}, а в игре их от 1 до {}: плита не сработает никогда";
inline constexpr std::string_view door_duration = "длительность {} секунд, допустимо от 0.1 до 60";
inline constexpr std::string_view button_prompt = "подсказка должна быть непустой и не длиннее 40 знаков";
inline constexpr std::string_view button_radius = "радиус {} метров, допустимо от 0.5 до 10";
inline constexpr std::string_view button_hold = "время удержания задаётся в секундах, от 0.5 до 600";
inline constexpr std::string_view button_hold_alone = "время удержания имеет смысл только вместе с activates";
inline constexpr std::string_view item_hold = "хват {}: one_hand, two_hands, bow, shoulder, back или none";
inline constexpr std::string_view item_kind = "вид предмета должен быть непустым и не длиннее 32 знаков";
inline constexpr std::string_view item_count = "предметов {}, допустимо от 1 до 999";
inline constexpr std::string_view item_needs = "нужен другой вид предмета, непустой и не тот же самый";
inline constexpr std::string_view vehicle_walker = "транспорт не бывает ходоком";
// Omits "boat", which is accepted all the same.
inline constexpr std::string_view vehicle_kind = "вид тела {}: car, flyer, plane или mount";
inline constexpr std::string_view vehicle_seats = "от одного до восьми сидений, хотя бы одно водительское";
inline constexpr std::string_view vehicle_limits =
    "скорость до 60, разгон до 60, поворот до 10, подъём до 30, размер до 20 метров";
inline constexpr std::string_view jump_speed = "скорость {} м/с, допустимо от 1 до 50";
inline constexpr std::string_view launcher_in_arena = "зона запуска стоит в лобби, а не в арене";
inline constexpr std::string_view arena_unknown = "арены {} нет в разделе arenas";
// Three placeholders, in the order the sentence gives them: the arena's upper bound, min, then
// max.
inline constexpr std::string_view launcher_players =
    "нужно 1 <= min <= max <= {} по арене, а задано min {} и max {}";
inline constexpr std::string_view launcher_countdown = "отсчёт перед отправкой в секундах, от 0 до 60";
inline constexpr std::string_view launcher_seconds = "время в секундах, от 1 до 3600";
inline constexpr std::string_view object_unknown = "объекта с именем {} нет";
inline constexpr std::string_view object_not_live = "объект {} не живой";
inline constexpr std::string_view not_a_door = "объект {} нельзя включить: у него нет поведения door";

// Object lists and spawners.
inline constexpr std::string_view object_name_hash = "имя объекта без знака #: он отделяет имя экземпляра";
// Filled with the quoted trimmed name. The later object with that name is the one that keeps it.
inline constexpr std::string_view object_name_taken = "имя {} уже занято другим объектом";
// Raised only for a live object whose name is missing or blank after trimming.
inline constexpr std::string_view live_needs_name = "у живого объекта должно быть непустое имя";
// Raised for any object, live or scenery, that has no position.
inline constexpr std::string_view object_position = "у объекта должно быть место: три числа в метрах";
// Filled with the quoted template name when build.game.templates does not contain it.
inline constexpr std::string_view spawn_template = "шаблона {} нет в разделе templates";
// Filled with the decimal count when that count is below 1 or above 500.
inline constexpr std::string_view spawn_count = "число объектов {}, допустимо от 1 до 500";
// Raised when any axis of the first corner exceeds the second; equal corners pass.
inline constexpr std::string_view spawn_area = "первый угол области должен быть не больше второго по каждой оси";

// Arenas, slots, totals.
inline constexpr std::string_view arena_name = "имя арены: непустое, до 32 знаков, без # и /";
inline constexpr std::string_view arena_objects = "объектов в арене {}, допустимо {}";
inline constexpr std::string_view arena_spawn_points = "точек появления не больше 64";
inline constexpr std::string_view bounds_points = "граница это многоугольник от 3 до 64 углов";
inline constexpr std::string_view bounds_height = "высота границы от 1 до 2000 метров";
inline constexpr std::string_view bounds_base = "низ границы в пределах 10 километров";
inline constexpr std::string_view carry = "{}: переносить можно inventory, health, body и score";
inline constexpr std::string_view own_world_closed = "стена нужна только арене в слоте: у своего мира чужих нет";
inline constexpr std::string_view arena_live = "живых объектов арены {}, допустимо {}";
// Here and in each total below, two placeholders take the actual figure and then the allowed one.
inline constexpr std::string_view slot_count = "слотов {}, допустимо {}";
inline constexpr std::string_view slot_yaw = "поворот в градусах, конечное число";
inline constexpr std::string_view slot_own_world = "арена {} живёт в своём мире, в слот не ставится";
inline constexpr std::string_view slot_bounds = "арене {} в слоте нужна граница bounds";
inline constexpr std::string_view slot_overlap = "граница пересекается с границей slots[{}]";
inline constexpr std::string_view landscape_total = "объектов ландшафта {}, допустимо {}";
inline constexpr std::string_view live_total =
    "живых объектов вместе с создаваемыми из шаблонов и экземплярами арен {}, допустимо {}: ландшафт без "
    "поведений не в счёт";
inline constexpr std::string_view dynamic_total = "динамических тел {}, допустимо {}";
inline constexpr std::string_view lights_total = "светящихся объектов {}, допустимо {}: каждый это источник света";

}  // namespace vexa_game::validate::messages
