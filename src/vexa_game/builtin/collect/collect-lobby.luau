-- Rules of the lobby: greets arriving players and tells everyone when a match
-- on the field starts and ends.

function on_player_join(player)
	tell(player, "Вы в лобби. Матч на поле начнётся через пару секунд")
end

function on_match_start(id, arena, players)
	announce("Матч " .. id .. " на арене «" .. arena .. "»: игроков " .. #players)
end

function on_match_end(id, arena, reason)
	announce("Матч " .. id .. " кончился: " .. reason .. ". Площадка снова открыта")
end

function on_launch_full(zone, extra)
	for _, player in extra do
		tell(player, "На поле нет места, ждите следующего матча")
	end
end
