-- Rules of one match on the field: cubes to collect, the prize in the stash,
-- the bow and its targets, vehicles, liquids and the bee potion.

local CUBES = 12

function on_start()
	set_state("left", CUBES)
end

function on_round_start()
	announce("Раунд " .. round() .. ". Три минуты на кубики, потом вдвоём на плиту и к воротам")
end

function on_round_end(reason)
	effect("round_over")
	-- The gate was passed: the finish has named the winner already.
	if state("winner") ~= nil then
		return
	end
	local red = team_score("красные")
	local blue = team_score("синие")
	if red == blue then
		announce("Время вышло. Ничья: " .. red .. " на " .. blue)
		set_state("winner", "ничья")
		return
	end
	local team = if red > blue then "красные" else "синие"
	announce("Время вышло. Победа команды " .. team .. " по очкам")
	set_state("winner", team)
end

function on_player_join(player)
	announce(player_name(player) .. " в игре")
	tell(player, "Добро пожаловать. Кубики в счёт команды, лук у старта")
end

function on_player_leave(player)
	announce(player_name(player) .. " вышел")
end

function on_collected(player, object)
	if object == "приз" then
		announce(player_name(player) .. " нашёл приз в тайнике: плюс пять очков")
		set_player_data(player, "prize", true)
		return
	end
	-- The cubes, and the pearl in the lake as well.
	local left = state("left") - 1
	set_state("left", left)
	if left == 0 then
		announce("Все кубики собраны. Теперь вдвоём на жёлтую плиту и к воротам")
	end
end

function on_pickup(player, kind, count)
	if kind == "лук" then
		announce(player_name(player) .. " взял лук. Правая кнопка прицел, левую держать и отпустить: чем дольше, тем дальше")
	elseif kind == "акваланг" then
		allow(player, "dive", true)
		set_breath(player, 60)
		tell(player, "С аквалангом можно нырять: Shift под водой, на дне озера жемчужина")
	end
	effect_to(player, "pickup", kind)
end

function on_use_item(player, kind, target, charge)
	if kind == "зелье" then
		take(player, "зелье", 1)
		set_body(player, "пчела")
		set_timer("пчела " .. player, 20)
		tell(player, "Вы пчела на 20 секунд: W вперёд, пробел вверх, Shift вниз")
		return
	end
	if kind ~= "лук" then
		return
	end
	local position = player_position(player)
	if position == nil then
		return
	end
	local chest = position + vector.create(0, 0.4, 0)
	local aim = target - chest
	-- A target at the chest itself gives no direction: normalising it would
	-- launch the arrow at a NaN position, so the shot is skipped and the arrow kept.
	if vector.magnitude(aim) < 1e-6 then
		return
	end
	if not take(player, "стрела", 1) then
		tell(player, "Стрелы кончились, колчаны у старта и у правой стены")
		return
	end
	local direction = vector.normalize(aim)
	local speed = 6 + 30 * charge
	-- The arrow starts 0.9 m in front of the chest and remembers its shooter.
	launch("стрела", chest + direction * 0.9, direction, speed, player)
end

function on_object_enter(zone, object)
	if not has_tag(zone, "мишень") then
		return
	end
	local shooter = owner_of(object)
	remove(object)
	set_color(zone, "#40ff70", 4)
	set_timer(zone, 0.4)
	effect("hit", zone)
	if shooter ~= nil then
		add_score(shooter, 3)
		announce(player_name(shooter) .. " попал в " .. zone)
	end
end

function on_hit(object, player)
	if not has_tag(object, "стрела") then
		return
	end
	local shooter = owner_of(object)
	remove(object)
	if shooter ~= nil and shooter ~= player then
		damage(player, 10, "стрела")
		tell(player, player_name(shooter) .. " попал в вас стрелой")
		tell(shooter, "Вы попали в " .. player_name(player) .. ". Мишени дают очки, игроки нет")
	end
end

function on_enter_vehicle(player, vehicle, seat)
	if driver_of(vehicle) == player then
		announce(player_name(player) .. " за рулём: " .. vehicle)
	end
end

function on_drop(player, kind, count)
	if kind == "акваланг" then
		-- Back to the lake's own settings: no diving, 8 s of breath.
		allow(player, "dive")
		set_breath(player)
	end
end

function on_drowning(player, liquid)
	damage(player, 25, "утонул")
end

function on_enter_liquid(player, liquid)
	-- The acid's damage itself comes from the liquid.
	if liquid == "кислота" then
		tell(player, "Кислота жжёт, выбирайтесь")
	end
end

function on_died(player, zone)
	announce(player_name(player) .. " погиб: " .. zone)
end

function on_body(player, body)
	if body == "пчела" then
		announce(player_name(player) .. " превратился в пчелу")
	end
end

function on_run_over(vehicle, player)
	damage(player, 25, vehicle)
	local driver = driver_of(vehicle)
	if driver ~= nil then
		tell(player, player_name(driver) .. " сбил вас: " .. vehicle)
	end
end

function on_action(player, action)
	if action == "cheer" then
		announce(player_name(player) .. " радуется!")
		set_pose(player, "cheer", 2)
	end
end

function on_plate(object, count, required)
	if count > 0 and count < required then
		announce("На плите " .. count .. " из " .. required .. ". Позовите ещё игрока")
	end
end

function on_activated(object, active)
	if active then
		announce("Ворота открываются")
	else
		announce("Ворота закрываются")
	end
end

function on_timer(name)
	if has_tag(name, "мишень") then
		set_color(name, "#d9402e")
	end
	local id = string.match(name, "^пчела (%d+)$")
	if id ~= nil then
		set_body(tonumber(id), "walker")
	end
end
