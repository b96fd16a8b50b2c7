-- The player's screen. It changes nothing in the world: every run rebuilds the
-- picture from the game state, so a player who joins late sees the same as everyone.

local top_view = false
local last_tick = nil

local function clock(seconds)
	local whole = math.max(0, math.floor(seconds))
	return string.format("%d:%02d", whole // 60, whole % 60)
end

function on_effect(name, arg)
	if name == "hit" then
		flash(arg, "#ffffff")
		play_sound("hit")
		shake(0.3)
	elseif name == "pickup" then
		play_sound("pickup")
	elseif name == "round_over" then
		if state("winner") == team_of(me()) then
			play_sound("success")
		else
			play_sound("fail")
		end
	end
end

function on_button(id)
	if id == "view" then
		top_view = not top_view
		if top_view then
			camera("top", 18)
		else
			camera("third", 9)
		end
		play_sound("click")
	end
end

local function show_lobby(my_id)
	local seconds = launch_in("площадка")
	if seconds ~= nil then
		show("top", "На поле через " .. math.ceil(seconds), "#ffd94d")
	else
		show("top", "Встаньте на площадку", "#ffd94d")
	end
	local running = #matches()
	if running > 0 then
		show("center", "Идёт матчей: " .. running)
	else
		show("center", "")
	end
	show("bottom", "")
	button("view", "")
end

local function show_round(left, winner, phase, timer)
	local remaining = math.ceil(time_left() or 0)
	if phase == "waiting" then
		show("top", "Ждём игроков")
		show("center", "")
	elseif phase == "countdown" then
		show("top", "Раунд " .. round())
		show("center", "Старт через " .. remaining, "#ffd94d")
	elseif winner == "ничья" then
		show("top", "Ничья. Новый раунд через " .. remaining, "#ffd94d")
		show("center", "")
	elseif winner ~= nil then
		show("top", "Победа команды " .. winner .. ". Новый раунд через " .. remaining, "#73ff8c")
		show("center", "")
	elseif left ~= nil and left > 0 then
		show("top", "Осталось кубиков: " .. left .. timer)
		show("center", "")
	else
		show("top", "Кубики собраны. Вдвоём на жёлтую плиту!" .. timer, "#ffd94d")
		show("center", "")
	end
end

local function show_bottom(my_id)
	-- Only the carrier's team receives the prize value.
	local carrier = nil
	for _, id in players() do
		if player_data(id, "prize") ~= nil then
			carrier = id
		end
	end
	local my_team = if my_id ~= nil then team_of(my_id) else nil
	if carrier ~= nil and my_team ~= nil then
		show("bottom", "Приз у вашей команды: несёт " .. player_name(carrier), "#99f2ff")
	elseif my_id ~= nil and held_item(my_id) == "лук" then
		show("bottom", "Стрел: " .. item_count(my_id, "стрела") .. ". Правая кнопка: прицел, левую держать и отпустить", "#e6d9b3")
	elseif my_id ~= nil and item_count(my_id, "лук") == 0 then
		show("bottom", "Лук лежит у старта: подойдите и нажмите F", "#cccccc")
	else
		show("bottom", "")
	end
end

function on_update()
	local my_id = me()
	if my_id ~= nil and match_of(my_id) == nil then
		show_lobby(my_id)
		return
	end

	local left = state("left")
	local winner = state("winner")
	local phase = round_phase()
	local timer = ""
	local remaining = time_left()
	if remaining ~= nil then
		timer = "   " .. clock(remaining)
	end

	button("view", if top_view then "Вид сзади" else "Вид сверху")

	-- One tick sound marks each new countdown number.
	local tick = nil
	if phase == "countdown" then
		tick = math.ceil(time_left() or 0)
	end
	if tick ~= nil and tick ~= last_tick then
		play_sound("tick")
	end
	last_tick = tick

	show_round(left, winner, phase, timer)
	show_bottom(my_id)

	local armed = my_id ~= nil and held_item(my_id) == "лук"
	for _, target in objects_with("мишень") do
		highlight(target, armed)
	end

	local plate = distance_to("плита")
	if plate ~= nil and plate < 7 and not is_open("ворота") then
		label("плита", "Нужны двое")
	else
		label("плита", "")
	end

	local pad = distance_to("батут")
	if pad ~= nil and pad < 6 then
		label("батут", "Зажми прыжок")
	else
		label("батут", "")
	end
end
