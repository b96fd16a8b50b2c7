/*
 * Holds one n-body simulation as script source in two spellings and a shared tail, and
 * nbody_source joins a kernel, a caller-chosen entry line and that tail into one program. Both
 * kernels build the same five-body table and the same advance(dt) as locals only, so a kernel by
 * itself runs its setup but leaves nothing callable. The tail calls advance(0.01) `steps` times
 * and returns the first body's x, which lets every spelling be checked against one number.
 */
#pragma once
// The n-body kernel the script benchmarks share, written the Luau way (typed
// locals, compound assignment, generalised iteration) and for Lua 5.1 by hand.
// Each benchmark adds its own entry line: a global `run` or a returned function
// of the step count.

#include <string>
#include <string_view>

namespace vexa_script::bench {

// Velocities are multiplied by DAYS and masses by SOLAR_MASS as each body is built, so advance
// works in those scaled units. advance visits each unordered pair once (j starts at i + 1) and
// gives the two bodies opposite velocity changes weighted by the other's mass, with mag = dt / d³.
// Positions move only after every velocity is updated, so every pair's force uses the positions
// from the start of the step.
inline constexpr std::string_view nbody_luau_kernel = R"(
type Body = { x: number, y: number, z: number, vx: number, vy: number, vz: number, mass: number }
local PI = 3.141592653589793
local SOLAR_MASS = 4 * PI * PI
local DAYS = 365.24
local function body(x, y, z, vx, vy, vz, mass): Body
    return { x = x, y = y, z = z, vx = vx * DAYS, vy = vy * DAYS, vz = vz * DAYS, mass = mass * SOLAR_MASS }
end
local bodies: { Body } = {
    body(0, 0, 0, 0, 0, 0, 1),
    body(4.84143144246472090e+00, -1.16032004402742839e+00, -1.03622044471123109e-01, 1.66007664274403694e-03, 7.69901118419740425e-03, -6.90460016972063023e-05, 9.54791938424326609e-04),
    body(8.34336671824457987e+00, 4.12479856412430479e+00, -4.03523417114321381e-01, -2.76742510726862411e-03, 4.99852801234917238e-03, 2.30417297573763929e-05, 2.85885980666130812e-04),
    body(1.28943695621391310e+01, -1.51111514016986312e+01, -2.23307578892655734e-01, 2.96460137564761618e-03, 2.37847173959480950e-03, -2.96589568540237556e-05, 4.36624404335156298e-05),
    body(1.53796971148509165e+01, -2.59193146099879641e+01, 1.79258772950371181e-01, 2.68067772490389322e-03, 1.62824170038242295e-03, -9.51592254519715870e-05, 5.15138902046611451e-05),
}
local function advance(dt: number)
    local n = #bodies
    for i = 1, n do
        local bi = bodies[i]
        for j = i + 1, n do
            local bj = bodies[j]
            local dx, dy, dz = bi.x - bj.x, bi.y - bj.y, bi.z - bj.z
            local d2 = dx * dx + dy * dy + dz * dz
            local mag = dt / (d2 * math.sqrt(d2))
            bi.vx -= dx * bj.mass * mag
            bi.vy -= dy * bj.mass * mag
            bi.vz -= dz * bj.mass * mag
            bj.vx += dx * bi.mass * mag
            bj.vy += dy * bi.mass * mag
            bj.vz += dz * bi.mass * mag
        end
    end
    for _, b in bodies do
        b.x += dt * b.vx
        b.y += dt * b.vy
        b.z += dt * b.vz
    end
end
)";
// The same arithmetic as the Luau kernel, with type annotations dropped, each compound assignment
// written out as `a = a - b`, and ipairs instead of iterating the table directly.
inline constexpr std::string_view nbody_lua51_kernel = R"(
local PI = 3.141592653589793
local SOLAR_MASS = 4 * PI * PI
local DAYS = 365.24
local function body(x, y, z, vx, vy, vz, mass)
    return { x = x, y = y, z = z, vx = vx * DAYS, vy = vy * DAYS, vz = vz * DAYS, mass = mass * SOLAR_MASS }
end
local bodies = {
    body(0, 0, 0, 0, 0, 0, 1),
    body(4.84143144246472090e+00, -1.16032004402742839e+00, -1.03622044471123109e-01, 1.66007664274403694e-03, 7.69901118419740425e-03, -6.90460016972063023e-05, 9.54791938424326609e-04),
    body(8.34336671824457987e+00, 4.12479856412430479e+00, -4.03523417114321381e-01, -2.76742510726862411e-03, 4.99852801234917238e-03, 2.30417297573763929e-05, 2.85885980666130812e-04),
    body(1.28943695621391310e+01, -1.51111514016986312e+01, -2.23307578892655734e-01, 2.96460137564761618e-03, 2.37847173959480950e-03, -2.96589568540237556e-05, 4.36624404335156298e-05),
    body(1.53796971148509165e+01, -2.59193146099879641e+01, 1.79258772950371181e-01, 2.68067772490389322e-03, 1.62824170038242295e-03, -9.51592254519715870e-05, 5.15138902046611451e-05),
}
local function advance(dt)
    local n = #bodies
    for i = 1, n do
        local bi = bodies[i]
        for j = i + 1, n do
            local bj = bodies[j]
            local dx, dy, dz = bi.x - bj.x, bi.y - bj.y, bi.z - bj.z
            local d2 = dx * dx + dy * dy + dz * dz
            local mag = dt / (d2 * math.sqrt(d2))
            bi.vx = bi.vx - dx * bj.mass * mag
            bi.vy = bi.vy - dy * bj.mass * mag
            bi.vz = bi.vz - dz * bj.mass * mag
            bj.vx = bj.vx + dx * bi.mass * mag
            bj.vy = bj.vy + dy * bi.mass * mag
            bj.vz = bj.vz + dz * bi.mass * mag
        end
    end
    for _, b in ipairs(bodies) do
        b.x = b.x + dt * b.vx
        b.y = b.y + dt * b.vy
        b.z = b.z + dt * b.vz
    end
end
)";
// The entry's body and end, the same in both spellings.
inline constexpr std::string_view nbody_entry_body = R"(    for _ = 1, steps do advance(0.01) end
    return bodies[1].x
end
)";

// Returns kernel, then entry_line, a newline and nbody_entry_body, in that order. entry_line must
// open a function with a parameter named steps, because the tail reads steps and closes with that
// function's `end`; for example "function run(steps)" gives a program ending in that header, the
// advance loop, `return bodies[1].x` and `end`.
inline std::string nbody_source(std::string_view kernel, std::string_view entry_line) {
  std::string source(kernel);
  source.append(entry_line).append("\n").append(nbody_entry_body);
  return source;
}

}  // namespace vexa_script::bench
