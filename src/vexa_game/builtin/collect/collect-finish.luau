-- The invisible trigger behind the gate: the first player through the open
-- gate wins the round for the team.

function on_touch(player)
	if state("winner") ~= nil then
		return
	end
	local name = player_name(player)
	-- The win counts only with the gate open, however the player got behind it.
	if not is_open("ворота") then
		announce(name .. " обошёл ворота. Так не считается: откройте их вдвоём с плиты")
		return
	end
	announce(name .. " прошёл ворота. Победа команды " .. team_of(player))
	set_color("ворота", "#7fe699")
	set_look(player, "герой")
	attach(player, "head_top", "корона", vector.create(0, 0.05, 0))
	set_pose(player, "победа", 6)
	set_state("winner", team_of(player))
	end_round("gate")
end
