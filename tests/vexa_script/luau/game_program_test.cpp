// Larger game-style programs: classes with metatables, closures, string
// patterns, nested loops and the Luau features together. Expected outputs were
// worked out by hand from the rules each program states.
#include <gtest/gtest.h>

#include "run_luau.hpp"

namespace vexa_script::luau::testing {
namespace {

// The arena script builds 12 cells, then gives one turn per player in rotation. Each player walks
// to the nearest remaining cell by x/z Manhattan distance and fires 'collected'. Taken cells are
// set to false rather than nil, so grid keeps its indices and nearest skips them. A tie goes to
// the lower index, since only a strictly smaller distance replaces best. Handlers run in the order
// they were added, so the scoring handler lowers left before the announcement handler checks it;
// the announcement therefore fires on the last pickup only.
constexpr const char* arena_program = R"LUAU(
--!strict
-- A small arena round: teams, players with inventories, pickups on a grid,
-- scoring events and a text HUD.

type Vec = vector
type Item = { kind: string, count: number }
export type Player = {
    id: number,
    name: string,
    team: string,
    score: number,
    position: Vec,
    inventory: { [string]: Item },
}

local CUBES = 12
local TEAMS = { "красные", "синие" }

local Player = {}
Player.__index = Player

function Player.new(id: number, name: string, team: string): Player
    local self = setmetatable({}, Player)
    self.id = id
    self.name = name
    self.team = team
    self.score = 0
    self.position = vec(0, 0, 0)
    self.inventory = {}
    return (self :: any) :: Player
end

function Player:give(kind: string, count: number?)
    local item = self.inventory[kind]
    if item == nil then
        item = { kind = kind, count = 0 }
        self.inventory[kind] = item
    end
    item.count += count or 1
end

function Player:take(kind: string, count: number): boolean
    local item = self.inventory[kind]
    if not item or item.count < count then
        return false
    end
    item.count -= count
    return true
end

function Player:__tostring(): string
    return `{self.name}#{self.id}`
end

local Events = {}
Events.__index = Events

function Events.new()
    return setmetatable({ handlers = {}, log = {} }, Events)
end

function Events:on(name: string, handler: (...any) -> ())
    local list = self.handlers[name]
    if not list then
        list = {}
        self.handlers[name] = list
    end
    table.insert(list, handler)
end

function Events:fire(name: string, ...: any)
    table.insert(self.log, name)
    for _, handler in self.handlers[name] or {} do
        handler(...)
    end
end

-- The arena: a 5 x 5 grid with cubes on cells whose (x + z) is even,
-- skipping the centre; 12 cells qualify.
local grid = {}
for x = -2, 2 do
    for z = -2, 2 do
        if (x + z) % 2 ~= 0 then
            continue
        end
        if x == 0 and z == 0 then
            continue
        end
        table.insert(grid, vec(x * 4, 0, z * 4))
    end
end
assert(#grid == CUBES, "grid has " .. #grid)

local players = {}
for i, name in { "Аня", "Борис", "Вика", "Гена" } do
    players[i] = Player.new(i, name, TEAMS[(i - 1) % 2 + 1])
end

local events = Events.new()
local team_score: { [string]: number } = {}
local left = CUBES

events:on("collected", function(player: Player, cell: number)
    local bonus = if cell % 5 == 0 then 2 else 1
    player.score += bonus
    team_score[player.team] = (team_score[player.team] or 0) + bonus
    left -= 1
end)

local announcements = {}
events:on("collected", function(player: Player)
    if left == 0 then
        table.insert(announcements, `Все кубики собраны: последний у {player}`)
    end
end)

-- Each player in turn walks to the nearest remaining cube and takes it.
local function nearest(from: Vec): (number?, number)
    local best, best_distance = nil, math.huge
    for index, cell in grid do
        if cell == nil or cell == false then
            continue
        end
        local d = cell - from
        local distance = math.abs(d.x) + math.abs(d.z)
        if distance < best_distance then
            best, best_distance = index, distance
        end
    end
    return best, best_distance
end

local walked = 0
local turn = 0
while left > 0 do
    turn += 1
    local player = players[(turn - 1) % #players + 1]
    local index, distance = nearest(player.position)
    if index == nil then
        break
    end
    walked += distance
    player.position = grid[index]
    grid[index] = false
    player:give("кубик")
    events:fire("collected", player, index)
end

-- Items and the HUD.
players[1]:give("стрела", 3)
players[1]:give("лук")
local shots = 0
repeat
    local ok = players[1]:take("стрела", 1)
    if ok then
        shots += 1
    end
until not ok

local function clock(seconds: number): string
    local whole = math.max(0, math.floor(seconds))
    return string.format("%d:%02d", whole // 60, whole % 60)
end

local lines = {}
for _, team in TEAMS do
    local members = {}
    for _, p in players do
        if p.team ~= team then continue end
        table.insert(members, `{p.name}={p.score}`)
    end
    table.insert(lines, `{team}: {team_score[team] or 0} ({table.concat(members, ", ")})`)
end

local winner = if (team_score[TEAMS[1]] or 0) > (team_score[TEAMS[2]] or 0) then TEAMS[1]
    elseif (team_score[TEAMS[1]] or 0) < (team_score[TEAMS[2]] or 0) then TEAMS[2]
    else "ничья"

-- String patterns: parse "пчела 17" timer names and tally words.
local timers = { "пчела 17", "мишень", "пчела 3", "пчела x" }
local bees = {}
for _, name in timers do
    local id = string.match(name, "^пчела (%d+)$")
    if id then
        table.insert(bees, tonumber(id))
    end
end

local text = "red blue red green blue red"
local counts = {}
for word in string.gmatch(text, "%a+") do
    counts[word] = (counts[word] or 0) + 1
end
local tally = {}
for word, n in counts do
    table.insert(tally, word .. "=" .. n)
end
table.sort(tally)

print(`cubes {CUBES}, turns {turn}, walked {walked}`)
for _, line in lines do
    print(line)
end
print("winner", winner)
print(announcements[1])
print("shots", shots, "arrows left", players[1].inventory["стрела"].count, "bows", players[1].inventory["лук"].count)
print("clock", clock(125.7), clock(-3), clock(59))
print("bees", table.concat(bees, ","))
print("words", table.concat(tally, " "))
print("events", #events.log, "first player", tostring(players[1]))
print("ratio", walked / turn, 7 // 2 .. "|" .. 0.1 * 3)
)LUAU";

// After the cubes, arrows are taken one at a time until take fails, giving 3 shots and 0 left.
// clock floors and clamps at zero, so 125.7 shows 2:05 and -3 shows 0:00. Only 'пчела 17' and
// 'пчела 3' match the digits pattern. The word tally is sorted, so its order does not depend on
// table iteration. In the last line, 7 // 2 is 3, joined as text with '|' and 0.1 * 3.
TEST(GameProgram, ArenaRound) {
  // The result holds the printed output and any error text; print separates its values with tabs,
  // as the expected lines show.
  const RunResult result = run_luau(arena_program, "arena");
  // A script error ends the test here, so the output is compared only for a run that finished.
  ASSERT_EQ(result.error, "");
  // Cells in insertion order (x outer, z inner; (x+z) even, not the centre), as
  // (x, z) in grid units, index 1..12:
  //  1(-2,-2) 2(-2,0) 3(-2,2) 4(-1,-1) 5(-1,1) 6(0,-2) 7(0,2) 8(1,-1) 9(1,1) 10(2,-2) 11(2,0) 12(2,2)
  // Manhattan distances in metres (4 per unit), ties to the lower index; traced
  // separately turn by turn, the players take:
  //  Аня 2, 1, 7   Борис 4, 8, 9   Вика 5, 3, 12   Гена 6, 10, 11
  // walking 8, 8, 8, 8, 8, 8, 8, 8, 24, 8, 16, 8 m: 120 m over 12 turns.
  // Bonus 2 for cells 5 and 10 (Вика, Гена): Аня 3, Борис 3, Вика 4, Гена 4;
  // teams красные (Аня, Вика) 7, синие (Борис, Гена) 7: a draw.
  EXPECT_EQ(result.output,
            "cubes 12, turns 12, walked 120\n"
            "красные: 7 (Аня=3, Вика=4)\n"
            "синие: 7 (Борис=3, Гена=4)\n"
            "winner\tничья\n"
            "Все кубики собраны: последний у Гена#4\n"
            "shots\t3\tarrows left\t0\tbows\t1\n"
            "clock\t2:05\t0:00\t0:59\n"
            "bees\t17,3\n"
            "words\tblue=2 green=1 red=3\n"
            "events\t12\tfirst player\tАня#1\n"
            "ratio\t10\t3|0.30000000000000004\n");
}

// The queue's first and last indices only grow: pop clears the front slot and advances first, and
// __len is last - first + 1. Each effect closure keeps its own remaining count, but all share
// health, capped at 100. Re-pushing an effect that reports more ticks moves it to the back, so
// effects take turns until the queue empties. __iter yields positions counted from the front, 1, 2
// and 3, and names collects these positions, not the effect names.
constexpr const char* inventory_program = R"LUAU(
-- A stack-based inventory with a frozen catalogue, closures as item behaviours
-- and a queue of timed effects processed tick by tick.
local Catalogue = {
    potion = { weight = 2, heal = 25 },
    arrow = { weight = 0.5, heal = 0 },
    bread = { weight = 1, heal = 10 },
}

local Queue = {}
Queue.__index = Queue
Queue.__len = function(self) return self.last - self.first + 1 end

function Queue.new() return setmetatable({ first = 1, last = 0, items = {} }, Queue) end
function Queue:push(value) self.last += 1 self.items[self.last] = value end
function Queue:pop()
    if #self == 0 then return nil end
    local value = self.items[self.first]
    self.items[self.first] = nil
    self.first += 1
    return value
end
Queue.__iter = function(self)
    local i = self.first - 1
    return function()
        i += 1
        if i <= self.last then return i - self.first + 1, self.items[i] end
    end
end

local effects = Queue.new()
local health = 40
local function make_effect(name: string, per_tick: number, ticks: number)
    local remaining = ticks
    return function(): (boolean, string)
        remaining -= 1
        health = math.min(100, health + per_tick)
        return remaining > 0, name
    end
end

effects:push(make_effect("regen", 5, 3))
effects:push(make_effect("poison", -3, 2))
effects:push(make_effect("potion", Catalogue.potion.heal, 1))

local names = {}
for position, effect in effects do
    table.insert(names, position)
end

local tick = 0
local log = {}
while #effects > 0 do
    tick += 1
    local effect = effects:pop()
    local again, name = effect()
    table.insert(log, `{tick}:{name}:{health}`)
    if again then effects:push(effect) end
end

local weight = 0
for kind, entry in Catalogue do
    weight += entry.weight * (if kind == "arrow" then 20 else 1)
end

print(table.concat(names, ","), #effects)
print(table.concat(log, " "))
print("weight", weight)
)LUAU";

// #effects prints as 0 because the tick loop has drained the queue by then. Health peaks at 74, so
// the cap of 100 is never reached. Catalogue is iterated in an unspecified order, but each term of
// the weight is exact, so the sum is the same in any order.
TEST(GameProgram, InventoryAndEffects) {
  const RunResult result = run_luau(inventory_program, "inventory");
  // As in the arena case, a script error stops the test before the output comparison.
  ASSERT_EQ(result.error, "");
  // Ticks, queue [regen(3), poison(2), potion(1)], health 40:
  // 1 regen 45 (2 left, requeued) 2 poison 42 (1 left) 3 potion 67 (done)
  // 4 regen 72 (1 left) 5 poison 69 (done) 6 regen 74 (done).
  // Weight: potion 2 + bread 1 + arrows 0.5 * 20 = 13.
  EXPECT_EQ(result.output,
            "1,2,3\t0\n"
            "1:regen:45 2:poison:42 3:potion:67 4:regen:72 5:poison:69 6:regen:74\n"
            "weight\t13\n");
}

}  // namespace
}  // namespace vexa_script::luau::testing
