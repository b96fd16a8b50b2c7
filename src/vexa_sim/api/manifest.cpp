/*
 * Holds the one table of functions that scripts can call. Each row gives the name, the parameters
 * as name and type text, the return type text, a doc text, and the server, client or shared
 * binding that answers it. fn and answered_by build the rows in build(), manifest() builds the
 * table once on first use, and Function::side() works out which scripts see a row from which
 * bindings are set. find looks rows up by name. The per-side row and name lists are filtered from
 * the table once and cached; they point into it, so they share its order and lifetime.
 */
#include "vexa_sim/api/manifest.hpp"

// Above both sides by design: the table binds each side's answers, and the sides reach it only through manifest.hpp.
#include "vexa_sim/client_scripts/bindings.hpp"
#include "vexa_sim/scripting/bindings.hpp"

namespace vexa_sim::api {
namespace {

namespace server = scripting::bindings;
namespace shared = scripting::shared;
namespace client = client_scripts::bindings;

// The bindings that answer one row. Each field defaults to null, so answered_by sets only the ones
// it names, and side() can tell that the others are absent.
struct Bindings {
  ServerBinding server = nullptr;
  ClientBinding client = nullptr;
  SharedBinding shared = nullptr;
};

// Not named bind: argument-dependent lookup would offer std::bind as well.
Bindings answered_by(ServerBinding server) { return {.server = server}; }
// The single-binding overloads differ only in the pointer type, so each binding's own type picks
// the field it lands in. This compiles only while ServerBinding, ClientBinding and SharedBinding
// are distinct types.
Bindings answered_by(ClientBinding client) { return {.client = client}; }
// A shared binding alone gives a row that side() reports as Both.
Bindings answered_by(SharedBinding shared) { return {.shared = shared}; }
// The server-and-client pair is the only two-binding form; log uses it, and side() reports such a
// row as Both. No overload sets shared together with another binding.
Bindings answered_by(ServerBinding server, ClientBinding client) { return {.server = server, .client = client}; }

// Takes doc last, after the bindings, while the braced Function list below puts doc before the
// three binding pointers. A change to either order must keep the two in step, or texts and
// bindings land in the wrong members.
Function fn(std::string_view name, std::vector<Param> params, std::string_view returns, Bindings bindings,
            std::string_view doc) {
  // params is moved in, since each entry's list is a temporary built in its own braces.
  return Function{name, std::move(params), returns, doc, bindings.server, bindings.client, bindings.shared};
}

// Lists every row once, in the order that manifest(), find, the side lists and the name lists all
// inherit. log comes first, then the rows answered by shared bindings (players through launch_in),
// then server-only rows (players_in through place_item), then client-only rows (show through
// button). Nothing here checks for duplicate names; find would return the first of two rows with
// the same name.
std::vector<Function> build() {
  // Types are written as text. {T} is a list of T, and a trailing ? lets the value be nil, as the
  // nil cases in the docs show. Each parameter is a {name, type} pair in call order, so show_to's
  // color, typed string?, is its fourth argument and may be nil.
  return {
    fn("log", {{"value", "any"}}, "()", answered_by(server::log, client::log),
       "Пишет значение в журнал автора игры."),
    fn("players", {}, "{number}", answered_by(shared::players),
       "Список идентификаторов игроков своей области: лобби или матча, по возрастанию."),
    fn("player_name", {{"player", "number"}}, "string", answered_by(shared::player_name),
       "Имя игрока."),
    fn("score_of", {{"player", "number"}}, "number", answered_by(shared::score_of),
       "Личный счёт игрока."),
    fn("team_of", {{"player", "number"}}, "string?", answered_by(shared::team_of),
       "Имя команды игрока или nil, если команд нет."),
    fn("team_score", {{"team", "string"}}, "number?", answered_by(shared::team_score),
       "Счёт команды по имени."),
    fn("player_data", {{"player", "number"}, {"key", "string"}}, "any", answered_by(shared::player_data),
       "Значение из данных игрока. Клиенту сервер присылает только то, что положено видеть по области видимости."),
    fn("state", {{"key", "string"}}, "any", answered_by(shared::state),
       "Значение из общего состояния игры или nil."),
    fn("is_open", {{"object", "string"}}, "boolean", answered_by(shared::is_open),
       "Открыта ли дверь хоть сколько-нибудь. Дверь, которая ещё закрывается, считается открытой."),
    fn("time", {}, "number", answered_by(shared::time),
       "Игровое время в секундах от старта комнаты. Это номер тика, а не часы: у всех одно и то же."),
    fn("round", {}, "number", answered_by(shared::round),
       "Номер раунда, с единицы."),
    fn("round_phase", {}, "string", answered_by(shared::round_phase),
       "Фаза раунда из раздела round: waiting, countdown, playing или ended. Без раздела всегда playing."),
    fn("time_left", {}, "number?", answered_by(shared::time_left),
       "Секунды до конца фазы: отсчёта, раунда с длительностью или паузы после конца. nil, если конец не назначен."),
    fn("position_of", {{"object", "string"}}, "vector?", answered_by(shared::position_of),
       "Положение объекта в этот тик или nil, если объекта нет. Для движущихся это текущая точка."),
    fn("has_tag", {{"object", "string"}, {"tag", "string"}}, "boolean", answered_by(shared::has_tag),
       "Есть ли у объекта метка из поля tags файла игры."),
    fn("objects_with", {{"tag", "string"}}, "{string}", answered_by(shared::objects_with),
       "Имена живых объектов с меткой, по алфавиту."),
    fn("item_count", {{"player", "number"}, {"kind", "string"}}, "number", answered_by(shared::item_count),
       "Сколько предметов вида `kind` у игрока в инвентаре."),
    fn("held_item", {{"player", "number"}}, "string?", answered_by(shared::held_item),
       "Вид предмета в руках игрока или nil."),
    fn("inventory", {{"player", "number"}}, "{string}", answered_by(shared::inventory),
       "Виды предметов в инвентаре игрока по местам. Количество даёт item_count."),
    fn("match_of", {{"player", "number"}}, "number?", answered_by(shared::match_of),
       "Номер матча, в котором игрок, или nil в лобби."),
    fn("matches", {}, "{number}", answered_by(shared::matches),
       "Номера идущих матчей мира, по возрастанию."),
    fn("match_players", {{"match", "number"}}, "{number}", answered_by(shared::match_players),
       "Участники матча по номеру."),
    fn("arena_of", {{"match", "number"}}, "string?", answered_by(shared::arena_of),
       "Имя арены матча."),
    fn("match_phase", {{"match", "number"}}, "string?", answered_by(shared::match_phase),
       "Фаза раунда матча: waiting, countdown, playing или ended."),
    fn("launch_in", {{"zone", "string"}}, "number?", answered_by(shared::launch_in),
       "Секунды до отправки из зоны запуска: до срока по политике или до конца отсчёта. nil, если срок не назначен."),
    fn("players_in", {{"zone", "string"}}, "{number}", answered_by(server::players_in),
       "Игроки области в зоне, у зоны запуска по порядку входа."),
    fn("player_position", {{"player", "number"}}, "vector?", answered_by(server::player_position),
       "Положение персонажа: центр тела."),
    fn("owner_of", {{"object", "string"}}, "number?", answered_by(server::owner_of),
       "Игрок, от имени которого объект был запущен через launch, или nil."),
    fn("random", {{"n", "number?"}}, "number", answered_by(server::random),
       "Случайное число от 0 до 1, а с аргументом целое от 1 до n. Зерно у комнаты одно, при повторе последовательность та же."),
    fn("aim_direction", {{"from", "vector"}, {"to", "vector"}, {"speed", "number"}}, "vector", answered_by(server::aim_direction),
       "Направление, в котором надо запустить тело со скоростью speed из from, чтобы оно упало в to. Если цель недостижима, направление прямо на неё."),
    fn("announce", {{"text", "string"}}, "()", answered_by(server::announce),
       "Объявление всем игрокам. Видно несколько секунд; опоздавшему не повторяется."),
    fn("tell", {{"player", "number"}, {"text", "string"}}, "()", answered_by(server::tell),
       "Объявление одному игроку. Остальные его не видят: для ролей и личных подсказок."),
    fn("show_to", {{"player", "number"}, {"slot", "string"}, {"text", "string"}, {"color", "string?"}}, "()", answered_by(server::show_to),
       "Ставит строку на экран одного игрока в место top, center или bottom, как клиентское show. Пустая строка убирает её. Цвет вида \"#ff8800\"."),
    fn("effect", {{"name", "string"}, {"arg", "any?"}}, "()", answered_by(server::effect),
       "Событие для клиентских скриптов всех игроков: они получают on_effect(name, arg) и решают, что показать: звук, вспышку, тряску. Имя своё, до 32 знаков."),
    fn("effect_to", {{"player", "number"}, {"name", "string"}, {"arg", "any?"}}, "()", answered_by(server::effect_to),
       "То же, что effect, но только клиенту одного игрока."),
    fn("set_color", {{"object", "string"}, {"color", "string"}, {"glow", "number?"}}, "()", answered_by(server::set_color),
       "Перекрашивает объект. Цвет вида \"#ff8800\", как в файле игры; glow от 1 до 50 добавляет свечение."),
    fn("add_score", {{"player", "number"}, {"amount", "number"}}, "()", answered_by(server::add_score),
       "Меняет личный счёт игрока."),
    fn("set_score", {{"player", "number"}, {"score", "number"}}, "()", answered_by(server::set_score),
       "Ставит личный счёт игрока."),
    fn("set_team_score", {{"team", "string"}, {"score", "number"}}, "()", answered_by(server::set_team_score),
       "Ставит счёт команды."),
    fn("set_team", {{"player", "number"}, {"team", "string?"}}, "()", answered_by(server::set_team),
       "Переводит игрока в команду по имени; nil выводит из команд. Цвет персонажа становится цветом команды."),
    fn("set_player_color", {{"player", "number"}, {"color", "string"}}, "()", answered_by(server::set_player_color),
       "Перекрашивает персонажа. Цвет вида \"#ff8800\"."),
    fn("teleport", {{"player", "number"}, {"position", "vector"}}, "()", answered_by(server::teleport),
       "Переносит персонажа в точку. Скорость сбрасывается. Сидящий в транспорте выходит из него."),
    fn("enter", {{"player", "number"}, {"vehicle", "string"}, {"seat", "number?"}}, "()", answered_by(server::enter),
       "Сажает игрока в транспорт с любого расстояния: на сиденье с этим номером или на первое свободное, водительское раньше. Водитель получает тело транспорта и ведёт его сам."),
    fn("leave_vehicle", {{"player", "number"}}, "()", answered_by(server::leave_vehicle),
       "Высаживает игрока: он встаёт у борта. Транспорт остаётся там, где стоит."),
    fn("vehicle_of", {{"player", "number"}}, "string?", answered_by(server::vehicle_of),
       "Имя транспорта, в котором сидит игрок, или nil."),
    fn("set_body", {{"player", "number"}, {"body", "string"}}, "()", answered_by(server::set_body),
       "Превращение: тело из раздела bodies, walker возвращает человечка. Тело со сборкой меняет и облик, ходок возвращает прежний. Инвентарь остаётся, применяется только руками. За рулём тело не меняется."),
    fn("body_of", {{"player", "number"}}, "string", answered_by(server::body_of),
       "Имя тела игрока: walker или имя из раздела bodies."),
    fn("driver_of", {{"vehicle", "string"}}, "number?", answered_by(server::driver_of),
       "Игрок за рулём транспорта или nil."),
    fn("set_spawn", {{"player", "number"}, {"position", "vector?"}}, "()", answered_by(server::set_spawn),
       "Точка появления игрока после гибели и respawn; nil возвращает точку из файла игры. Для контрольных точек."),
    fn("set_speed", {{"player", "number"}, {"factor", "number"}}, "()", answered_by(server::set_speed),
       "Множитель скорости бега от 0 до 4. Уходит клиенту и учитывается в предсказании."),
    fn("set_jump", {{"player", "number"}, {"factor", "number"}}, "()", answered_by(server::set_jump),
       "Множитель силы прыжка от 0 до 4; ноль запрещает прыгать."),
    fn("damage", {{"player", "number"}, {"amount", "number"}, {"cause", "string?"}}, "()", answered_by(server::damage),
       "Отнимает здоровье, если у игры есть players.health. При нуле игрок гибнет с этой причиной, как в зоне гибели, и возрождается полным. Причина по умолчанию \"damage\"."),
    fn("heal", {{"player", "number"}, {"amount", "number"}, {"cause", "string?"}}, "()", answered_by(server::heal),
       "Прибавляет здоровье до запаса."),
    fn("set_health", {{"player", "number"}, {"value", "number"}, {"cause", "string?"}}, "()", answered_by(server::set_health),
       "Ставит здоровье ровно столько, от нуля до запаса. Ноль губит."),
    fn("health_of", {{"player", "number"}}, "number?", answered_by(server::health_of),
       "Здоровье игрока или nil, если у игры нет здоровья."),
    fn("allow", {{"player", "number"}, {"what", "string"}, {"allowed", "boolean?"}}, "()", answered_by(server::allow),
       "Разрешение игроку поверх свойств жидкости: what это \"swim\" или \"dive\"; true разрешает, false запрещает, nil возвращает умолчание жидкости. Акваланг, ласты, проклятие."),
    fn("set_breath", {{"player", "number"}, {"seconds", "number?"}}, "()", answered_by(server::set_breath),
       "Запас дыхания под водой в секундах поверх жидкости, от 0 до 600; nil возвращает запас жидкости. Ноль это без предела."),
    fn("liquid_of", {{"player", "number"}}, "string?", answered_by(server::liquid_of),
       "Имя объёма жидкости, в котором игрок сейчас, или nil."),
    fn("breath_of", {{"player", "number"}}, "number?", answered_by(server::breath_of),
       "Сколько секунд дыхания осталось, или nil, если игрок не в жидкости или дыхание в ней не ограничено."),
    fn("freeze", {{"player", "number"}, {"frozen", "boolean?"}}, "()", answered_by(server::freeze),
       "Замораживает персонажа: ввод не действует, тяжесть действует. Без аргумента или с true замораживает, с false отпускает."),
    fn("set_look", {{"player", "number"}, {"variant", "string"}}, "()", answered_by(server::set_look),
       "Включает вариант облика из раздела character файла игры: роль, стадия роста. Масштаб варианта идёт в физику."),
    fn("set_scale", {{"player", "number"}, {"scale", "number"}}, "()", answered_by(server::set_scale),
       "Масштаб персонажа от 0.5 до 3: растут капсула, части, высота глаз. Скорость и прыжок не меняются, их ставят set_speed и set_jump."),
    fn("set_player_visibility", {{"player", "number"}, {"scope", "string"}}, "()", answered_by(server::set_player_visibility),
       "Кому виден персонаж: all, team или owner. Скрытый персонаж не рисуется и его положение другим не уходит: прятки, невидимка. Сам игрок видит себя всегда, а сервер и правила видят всех."),
    fn("set_face", {{"player", "number"}, {"face", "string"}}, "()", answered_by(server::set_face),
       "Выражение лица: neutral, happy, sad, angry, surprised или sleepy."),
    fn("set_pose", {{"player", "number"}, {"pose", "string"}, {"seconds", "number?"}}, "()", answered_by(server::set_pose),
       "Поза на столько секунд, по умолчанию три: встроенная wave, sit, dance, point, cheer, bow или своя из раздела poses. Ноль секунд снимает позу."),
    fn("attach", {{"player", "number"}, {"socket", "string"}, {"template", "string"}, {"offset", "vector?"}}, "()", answered_by(server::attach),
       "Насадка по шаблону на точку тела head_top, face, back, hand_l или hand_r со смещением в осях персонажа. Одна насадка на точку, до четырёх на персонажа, физики у неё нет."),
    fn("detach", {{"player", "number"}, {"socket", "string?"}}, "()", answered_by(server::detach),
       "Снимает насадку с точки, а без аргумента все."),
    fn("set_part", {{"player", "number"}, {"part", "string"}, {"size", "vector?"}, {"color", "string?"}, {"shape", "string?"}}, "()", answered_by(server::set_part),
       "Правит одну часть облика: torso, head, eye_l, eye_r, arm_l, arm_r, leg_l или leg_r. Размер вектором до масштаба, цвет \"#rrggbb\" или \"team\", форма cube, sphere или cylinder. nil оставляет как есть."),
    fn("respawn", {{"player", "number"}}, "()", answered_by(server::respawn),
       "Возвращает персонажа на точку появления."),
    fn("set_state", {{"key", "string"}, {"value", "any"}}, "()", answered_by(server::set_state),
       "Пишет в общее состояние игры; nil стирает ключ. Состояние уходит всем клиентам, до 32 записей."),
    fn("set_player_data", {{"player", "number"}, {"key", "string"}, {"value", "any"}}, "()", answered_by(server::set_player_data),
       "Пишет в данные игрока. Ключ должен быть объявлен в разделе player_data файла игры."),
    fn("spawn", {{"template", "string"}, {"position", "vector"}, {"name", "string?"}}, "string", answered_by(server::spawn),
       "Создаёт объект по шаблону и сразу возвращает его имя."),
    fn("launch", {{"template", "string"}, {"from", "vector"}, {"direction", "vector"}, {"speed", "number"}, {"owner", "number?"}, {"name", "string?"}}, "string", answered_by(server::launch),
       "Создаёт объект по шаблону в точке from и запускает его по direction со скоростью в метрах в секунду; дальше его ведёт тяжесть. Шаблон должен быть динамическим телом. owner запоминается для owner_of. Возвращает имя."),
    fn("remove", {{"object", "string"}}, "()", answered_by(server::remove),
       "Убирает объект из мира."),
    fn("open", {{"object", "string"}}, "()", answered_by(server::open),
       "Открывает дверь. Движение стартует в назначенный тик, одинаково у всех клиентов."),
    fn("close", {{"object", "string"}}, "()", answered_by(server::close),
       "Закрывает дверь."),
    fn("move_to", {{"object", "string"}, {"position", "vector"}, {"seconds", "number"}}, "()", answered_by(server::move_to),
       "Плавно везёт объект в точку за столько секунд; ноль переставляет сразу. Только для объектов с телом kinematic, trigger или none и без поведения платформы или двери. Персонажи едут вместе с ним."),
    fn("set_visible", {{"object", "string"}, {"visible", "boolean?"}}, "()", answered_by(server::set_visible),
       "Показывает или прячет объект у всех. Скрытый объект остаётся твёрдым."),
    fn("set_solid", {{"object", "string"}, {"solid", "boolean?"}}, "()", answered_by(server::set_solid),
       "Делает статический объект проходимым или снова твёрдым. Для исчезающих стен и секретных проходов."),
    fn("set_timer", {{"name", "string"}, {"seconds", "number"}}, "()", answered_by(server::set_timer),
       "Ставит таймер: через столько секунд этот же скрипт получит on_timer. Одноимённый таймер заменяется, всего их до 32."),
    fn("clear_timer", {{"name", "string"}}, "()", answered_by(server::clear_timer),
       "Снимает таймер."),
    fn("restart", {}, "()", answered_by(server::restart),
       "Новый раунд: мир по файлу заново, счёт и состояние стёрты, игроки на старте, снова on_start."),
    fn("end_round", {{"reason", "string?"}}, "()", answered_by(server::end_round),
       "Кончает раунд из раздела round досрочно: on_round_end получает причину, по умолчанию script, через restart_after секунд новый раунд."),
    fn("start_match", {{"arena", "string"}, {"zone", "string?"}}, "()", answered_by(server::start_match),
       "Только в правилах лобби: начинает матч на свободном экземпляре арены с игроками из зоны, а без зоны со всеми игроками лобби. Арена со своим миром получает новый мир."),
    fn("end_match", {{"reason", "string?"}}, "()", answered_by(server::end_match),
       "Только в правилах матча: кончает его сразу, участники возвращаются в лобби. Лобби получает on_match_end с причиной, по умолчанию script."),
    fn("send_to_lobby", {{"player", "number"}}, "()", answered_by(server::send_to_lobby),
       "Возвращает игрока из матча в лобби. Опустевший матч кончается."),
    fn("give", {{"player", "number"}, {"kind", "string"}, {"count", "number"}}, "()", answered_by(server::give),
       "Кладёт предметы прямо в инвентарь игрока. Новому виду нужно свободное место."),
    fn("take", {{"player", "number"}, {"kind", "string"}, {"count", "number"}}, "boolean", answered_by(server::take),
       "Забирает предметы из инвентаря. Ложь, если столько нет: тогда ничего не забирается."),
    fn("place_item", {{"kind", "string"}, {"count", "number"}, {"position", "vector"}}, "string", answered_by(server::place_item),
       "Кладёт предмет в мир так, чтобы его можно было взять, и возвращает имя. Выглядит как первый подобранный предмет этого вида."),
    fn("show", {{"slot", "string"}, {"text", "string"}, {"color", "string?"}}, "()", answered_by(client::show),
       "Ставит строку в одно из мест экрана: top, center или bottom. Пустая строка убирает её. Цвет вида \"#ff8800\"."),
    fn("label", {{"object", "string"}, {"text", "string"}}, "()", answered_by(client::label),
       "Подпись над объектом. Пустая строка убирает её, всего подписей до 32."),
    fn("send", {{"action", "string"}, {"args", "any?"}}, "()", answered_by(client::send),
       "Посылает серверу действие, объявленное в разделе actions, с аргументами объявленных типов."),
    fn("me", {}, "number?", answered_by(client::me),
       "Идентификатор своего игрока."),
    fn("distance_to", {{"object", "string"}}, "number?", answered_by(client::distance_to),
       "Расстояние от своего персонажа до объекта или nil, если объекта нет."),
    fn("play_sound", {{"name", "string"}}, "()", answered_by(client::play_sound),
       "Играет встроенный звук у себя: click, pickup, hit, success, fail, tick."),
    fn("flash", {{"object", "string"}, {"color", "string?"}}, "()", answered_by(client::flash),
       "Объект на мгновение вспыхивает у себя на экране, по умолчанию белым. Другие игроки этого не видят."),
    fn("shake", {{"strength", "number?"}}, "()", answered_by(client::shake),
       "Тряска камеры на полсекунды, сила от 0 до 1, по умолчанию 0.5."),
    fn("highlight", {{"object", "string"}, {"on", "boolean?"}}, "()", answered_by(client::highlight),
       "Подсвечивает объект у себя, пока не выключат: цель, ключ, путь. Без аргумента включает, с false выключает."),
    fn("camera", {{"mode", "string"}, {"arg", "any?"}}, "()", answered_by(client::camera),
       "Режим камеры: third с расстоянием от 3 до 20, top с высотой от 6 до 40 (вид сверху), fixed с вектором точки, откуда камера смотрит на персонажа. Прицел правой кнопкой действует в любом режиме."),
    fn("controls", {{"mode", "string"}}, "()", answered_by(client::controls),
       "Схема управления мышью: action с захваченной мышью или cursor со свободным курсором. Меню и кат-сцены хотят курсор. По умолчанию схема из раздела input файла игры."),
    fn("button", {{"id", "string"}, {"text", "string"}}, "()", answered_by(client::button),
       "Кнопка с текстом на экране. Нажатие даёт on_button(id) этому же скрипту. Пустой текст убирает кнопку, всего их до 6."),
  };
}

}  // namespace

// The table is a function-local static, so it is built on the first call, only once even when
// threads reach it together, and it is never changed afterwards. The returned span, and every
// pointer that find and the side lists hand out, point into this vector and stay valid until
// static destruction at exit.
std::span<const Function> manifest() {
  static const std::vector<Function> table = build();
  return table;
}

// A row with a shared binding, or with both a server and a client binding, is Both. Otherwise a
// client binding makes it Client, and anything else is Server, including a row with no binding at
// all. For example, log (server and client) and players (shared) are Both, show is Client and
// spawn is Server.
Side Function::side() const {
  if (shared != nullptr || (server != nullptr && client != nullptr)) return Side::Both;
  return client != nullptr ? Side::Client : Side::Server;
}

// Scans the table in order and compares names exactly, byte for byte with case kept, so each
// lookup costs a pass over the rows. An unknown name gives nullptr, and a returned pointer lives
// as long as the table.
const Function* find(std::string_view name) {
  for (const Function& function : manifest()) {
    if (function.name == name) return &function;
  }
  return nullptr;
}

namespace {

// Keeps every row whose side matches or is Both, so a Both row lands in both the server list and
// the client list. The table's order is kept. The server list runs log, the shared rows, then the
// server-only rows; the client list runs log, the shared rows, then show through button.
std::vector<const Function*> rows_of(Side side) {
  std::vector<const Function*> rows;
  for (const Function& function : manifest()) {
    // side() is worked out again for each check; it only tests three pointers.
    if (function.side() == side || function.side() == Side::Both) rows.push_back(&function);
  }
  return rows;
}

// Copies each row's name into an owned string, index for index with rows; reserve sizes the vector
// once for that count.
std::vector<std::string> names_of(const std::vector<const Function*>& rows) {
  std::vector<std::string> names;
  names.reserve(rows.size());
  // Each std::string is built from the stored name, so the list owns its text.
  for (const Function* function : rows) names.emplace_back(function->name);
  return names;
}

}  // namespace

// Each call returns the same vector by reference, and its pointers point into the manifest table.
const std::vector<const Function*>& server_rows() {
  // rows_of calls manifest() while this static is being initialized, so the table is finished
  // first. Because the table is constructed earlier, it is destroyed later at exit, after the
  // lists that point into it.
  static const std::vector<const Function*> rows = rows_of(Side::Server);
  return rows;
}

// The client counterpart of server_rows: log, every shared row and the client-only rows, in table
// order.
const std::vector<const Function*>& client_rows() {
  static const std::vector<const Function*> rows = rows_of(Side::Client);
  return rows;
}

// Built from server_rows, so the i-th name is the name of the i-th server row. Code that pairs the
// two lists by position depends on both coming from the same filter.
const std::vector<std::string>& server_functions() {
  // names_of goes through server_rows(), so asking for the names first still builds the table and
  // then the rows, in that order.
  static const std::vector<std::string> list = names_of(server_rows());
  return list;
}

// The client counterpart, kept index for index with client_rows.
const std::vector<std::string>& client_functions() {
  static const std::vector<std::string> list = names_of(client_rows());
  return list;
}

}  // namespace vexa_sim::api
