/*
 * Supplies five scripts as C strings for the engine benchmark, each of which, once loaded, leaves
 * a global run(n) whose n sets the work size and whose return value lets a caller check the
 * result. base64 round-trips n generated bytes, sha512 compresses n blocks, the two mesh kernels
 * build an n by n grid and the n-body kernel advances n steps. The two mesh kernels do the same
 * arithmetic, one on three arrays of numbers and one on vectors, so the pair isolates what vectors
 * cost.
 */
#pragma once
// Kernels of the engine benchmark that scripts of games run: base64 of a text,
// SHA-512 on bit32, vertex normals of a grid mesh on plain numbers and on
// vectors, and n-body on vectors. Each defines a global `run(n)`; base64 and the scalar mesh are valid
// Lua 5.1 as well.

namespace vexa_script::bench {

// encode packs each group of up to three bytes into a 24-bit n and splits it into four 6-bit
// indices; missing bytes count as 0 and their output characters become '='. For one byte 0, n = 0
// and the output is "AA==". decode reverses this: '=' (byte 61) has no entry in decode_table, so
// it reads as 0, and the d == 61 and c == 61 tests drop the padded bytes, turning "AA==" back into
// one byte 0. run encodes bytes i % 256 for i = 1..n, asserts the round trip and returns 4 *
// ceil(n / 3), e.g. 16 for n = 10.
inline constexpr const char* base64_kernel = R"(
local alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
local encode_table, decode_table = {}, {}
for i = 1, 64 do
    local c = string.sub(alphabet, i, i)
    encode_table[i - 1] = c
    decode_table[string.byte(c)] = i - 1
end
local function encode(data)
    local out = {}
    for i = 1, #data, 3 do
        local a, b, c = string.byte(data, i, i + 2)
        local n = a * 65536 + (b or 0) * 256 + (c or 0)
        local c1 = math.floor(n / 262144)
        local c2 = math.floor(n / 4096) % 64
        local c3 = math.floor(n / 64) % 64
        local c4 = n % 64
        out[#out + 1] = encode_table[c1] .. encode_table[c2] .. (b and encode_table[c3] or "=") .. (c and encode_table[c4] or "=")
    end
    return table.concat(out)
end
local function decode(text)
    local out = {}
    for i = 1, #text, 4 do
        local a, b, c, d = string.byte(text, i, i + 3)
        local n = decode_table[a] * 262144 + decode_table[b] * 4096 + (decode_table[c] or 0) * 64 + (decode_table[d] or 0)
        local x, y, z = math.floor(n / 65536), math.floor(n / 256) % 256, n % 256
        if d == 61 then
            if c == 61 then out[#out + 1] = string.char(x) else out[#out + 1] = string.char(x, y) end
        else
            out[#out + 1] = string.char(x, y, z)
        end
    end
    return table.concat(out)
end
function run(n)
    local parts = {}
    for i = 1, n do parts[i] = string.char(i % 256) end
    local data = table.concat(parts)
    local encoded = encode(data)
    local decoded = decode(encoded)
    assert(decoded == data, "round trip")
    return #encoded
end
)";

// Each 64-bit quantity lives as two numbers below 2^32, high half first, so K, H and W hold pairs
// at odd and even indices. add carries out of the low half: al = 0xFFFFFFFF and bl = 1 give lo =
// 2^32, carry 1, low result 0. Rotations by 32 or more reuse rotr with its results swapped, as
// rotr(x, 29) read as (low, high) is a rotation by 61. compress extends W in place from 32 to 160
// entries, runs 80 rounds and adds the result into H; run refills W's first 32 entries each block,
// and n = 0 returns H's starting values as hex.
inline constexpr const char* sha512_kernel = R"(
-- SHA-512 on 32-bit halves with bit32: each 64-bit word is a high and a low half.
local K = {
    0x428a2f98, 0xd728ae22, 0x71374491, 0x23ef65cd, 0xb5c0fbcf, 0xec4d3b2f, 0xe9b5dba5, 0x8189dbbc,
    0x3956c25b, 0xf348b538, 0x59f111f1, 0xb605d019, 0x923f82a4, 0xaf194f9b, 0xab1c5ed5, 0xda6d8118,
    0xd807aa98, 0xa3030242, 0x12835b01, 0x45706fbe, 0x243185be, 0x4ee4b28c, 0x550c7dc3, 0xd5ffb4e2,
    0x72be5d74, 0xf27b896f, 0x80deb1fe, 0x3b1696b1, 0x9bdc06a7, 0x25c71235, 0xc19bf174, 0xcf692694,
    0xe49b69c1, 0x9ef14ad2, 0xefbe4786, 0x384f25e3, 0x0fc19dc6, 0x8b8cd5b5, 0x240ca1cc, 0x77ac9c65,
    0x2de92c6f, 0x592b0275, 0x4a7484aa, 0x6ea6e483, 0x5cb0a9dc, 0xbd41fbd4, 0x76f988da, 0x831153b5,
    0x983e5152, 0xee66dfab, 0xa831c66d, 0x2db43210, 0xb00327c8, 0x98fb213f, 0xbf597fc7, 0xbeef0ee4,
    0xc6e00bf3, 0x3da88fc2, 0xd5a79147, 0x930aa725, 0x06ca6351, 0xe003826f, 0x14292967, 0x0a0e6e70,
    0x27b70a85, 0x46d22ffc, 0x2e1b2138, 0x5c26c926, 0x4d2c6dfc, 0x5ac42aed, 0x53380d13, 0x9d95b3df,
    0x650a7354, 0x8baf63de, 0x766a0abb, 0x3c77b2a8, 0x81c2c92e, 0x47edaee6, 0x92722c85, 0x1482353b,
    0xa2bfe8a1, 0x4cf10364, 0xa81a664b, 0xbc423001, 0xc24b8b70, 0xd0f89791, 0xc76c51a3, 0x0654be30,
    0xd192e819, 0xd6ef5218, 0xd6990624, 0x5565a910, 0xf40e3585, 0x5771202a, 0x106aa070, 0x32bbd1b8,
    0x19a4c116, 0xb8d2d0c8, 0x1e376c08, 0x5141ab53, 0x2748774c, 0xdf8eeb99, 0x34b0bcb5, 0xe19b48a8,
    0x391c0cb3, 0xc5c95a63, 0x4ed8aa4a, 0xe3418acb, 0x5b9cca4f, 0x7763e373, 0x682e6ff3, 0xd6b2b8a3,
    0x748f82ee, 0x5defb2fc, 0x78a5636f, 0x43172f60, 0x84c87814, 0xa1f0ab72, 0x8cc70208, 0x1a6439ec,
    0x90befffa, 0x23631e28, 0xa4506ceb, 0xde82bde9, 0xbef9a3f7, 0xb2c67915, 0xc67178f2, 0xe372532b,
    0xca273ece, 0xea26619c, 0xd186b8c7, 0x21c0c207, 0xeada7dd6, 0xcde0eb1e, 0xf57d4f7f, 0xee6ed178,
    0x06f067aa, 0x72176fba, 0x0a637dc5, 0xa2c898a6, 0x113f9804, 0xbef90dae, 0x1b710b35, 0x131c471b,
    0x28db77f5, 0x23047d84, 0x32caab7b, 0x40c72493, 0x3c9ebe0a, 0x15c9bebc, 0x431d67c4, 0x9c100d4c,
    0x4cc5d4be, 0xcb3e42b6, 0x597f299c, 0xfc657e2a, 0x5fcb6fab, 0x3ad6faec, 0x6c44198c, 0x4a475817,
}
local band, bor, bxor, bnot, lshift, rshift = bit32.band, bit32.bor, bit32.bxor, bit32.bnot, bit32.lshift, bit32.rshift

-- Rotate the 64-bit word (hi, lo) right by n (0 < n < 32).
local function rotr(hi, lo, n)
    return bor(rshift(hi, n), lshift(lo, 32 - n)), bor(rshift(lo, n), lshift(hi, 32 - n))
end

local function add(ah, al, bh, bl)
    local lo = al + bl
    local carry = lo >= 4294967296 and 1 or 0
    return (ah + bh + carry) % 4294967296, lo % 4294967296
end

local function compress(H, W)
    for t = 17, 80 do
        local h15, l15 = W[2 * t - 31], W[2 * t - 30]
        local r1h, r1l = rotr(h15, l15, 1)
        local r8h, r8l = rotr(h15, l15, 8)
        local s0h = bxor(r1h, r8h, rshift(h15, 7))
        local s0l = bxor(r1l, r8l, bor(rshift(l15, 7), lshift(h15, 25)))
        local h2, l2 = W[2 * t - 5], W[2 * t - 4]
        local r19h, r19l = rotr(h2, l2, 19)
        local r61l, r61h = rotr(h2, l2, 29)
        local s1h = bxor(r19h, r61h, rshift(h2, 6))
        local s1l = bxor(r19l, r61l, bor(rshift(l2, 6), lshift(h2, 26)))
        local sh, sl = add(W[2 * t - 33], W[2 * t - 32], s0h, s0l)
        sh, sl = add(sh, sl, W[2 * t - 15], W[2 * t - 14])
        W[2 * t - 1], W[2 * t] = add(sh, sl, s1h, s1l)
    end
    local ah, al, bh, bl, ch, cl, dh, dl = H[1], H[2], H[3], H[4], H[5], H[6], H[7], H[8]
    local eh, el, fh, fl, gh, gl, hh, hl = H[9], H[10], H[11], H[12], H[13], H[14], H[15], H[16]
    for t = 1, 80 do
        local r14h, r14l = rotr(eh, el, 14)
        local r18h, r18l = rotr(eh, el, 18)
        local r41l, r41h = rotr(eh, el, 9)
        local S1h, S1l = bxor(r14h, r18h, r41h), bxor(r14l, r18l, r41l)
        local chh = bxor(band(eh, fh), band(bnot(eh), gh))
        local chl = bxor(band(el, fl), band(bnot(el), gl))
        local t1h, t1l = add(hh, hl, S1h, S1l)
        t1h, t1l = add(t1h, t1l, chh, chl)
        t1h, t1l = add(t1h, t1l, K[2 * t - 1], K[2 * t])
        t1h, t1l = add(t1h, t1l, W[2 * t - 1], W[2 * t])
        local r28h, r28l = rotr(ah, al, 28)
        local r34l, r34h = rotr(ah, al, 2)
        local r39l, r39h = rotr(ah, al, 7)
        local S0h, S0l = bxor(r28h, r34h, r39h), bxor(r28l, r34l, r39l)
        local majh = bxor(band(ah, bh), band(ah, ch), band(bh, ch))
        local majl = bxor(band(al, bl), band(al, cl), band(bl, cl))
        local t2h, t2l = add(S0h, S0l, majh, majl)
        hh, hl, gh, gl, fh, fl = gh, gl, fh, fl, eh, el
        eh, el = add(dh, dl, t1h, t1l)
        dh, dl, ch, cl, bh, bl = ch, cl, bh, bl, ah, al
        ah, al = add(t1h, t1l, t2h, t2l)
    end
    local words = {ah, al, bh, bl, ch, cl, dh, dl, eh, el, fh, fl, gh, gl, hh, hl}
    for i = 1, 16, 2 do
        H[i], H[i + 1] = add(H[i], H[i + 1], words[i], words[i + 1])
    end
end

-- The digest of n blocks of counting bytes, as hex.
function run(n: number)
    local H = {0x6a09e667, 0xf3bcc908, 0xbb67ae85, 0x84caa73b, 0x3c6ef372, 0xfe94f82b, 0xa54ff53a, 0x5f1d36f1,
        0x510e527f, 0xade682d1, 0x9b05688c, 0x2b3e6c1f, 0x1f83d9ab, 0xfb41bd6b, 0x5be0cd19, 0x137e2179}
    local W = {}
    for block = 1, n do
        for i = 1, 32 do W[i] = (block * 2654435761 + i * 40503) % 4294967296 end
        compress(H, W)
    end
    local hex = {}
    for i = 1, 16 do hex[i] = string.format("%08x", H[i]) end
    return table.concat(hex)
end
)";

// Vertices form a side by side grid with side = n + 1, stored 1-based at k = j * side + i + 1,
// with x = i, z = j and y a wave height. Each quad a, b (next in the row), c (next row), d splits
// into triangles (a, c, b) and (b, c, d), giving 6 * n * n indices; for n = 1 that is {1, 3, 2, 2,
// 3, 4}. Face normals are cross products left unnormalised, so larger faces weigh more in each
// vertex's sum. A zero sum is left as is rather than divided by zero, and run returns the sum of
// all normals' y.
inline constexpr const char* mesh_scalar_kernel = R"(
-- Vertex normals of a grid mesh (n by n quads): face normals summed per vertex, then normalised.
local function cross(ux, uy, uz, vx, vy, vz)
    return uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx
end
function run(n)
    local side = n + 1
    local px, py, pz = {}, {}, {}
    for j = 0, n do
        for i = 0, n do
            local k = j * side + i + 1
            px[k], py[k], pz[k] = i, math.sin(i * 0.3) * math.cos(j * 0.2), j
        end
    end
    local tris = {}
    for j = 0, n - 1 do
        for i = 0, n - 1 do
            local a = j * side + i + 1
            local b, c, d = a + 1, a + side, a + side + 1
            tris[#tris + 1] = a tris[#tris + 1] = c tris[#tris + 1] = b
            tris[#tris + 1] = b tris[#tris + 1] = c tris[#tris + 1] = d
        end
    end
    local nx, ny, nz = {}, {}, {}
    for k = 1, side * side do nx[k], ny[k], nz[k] = 0, 0, 0 end
    for t = 1, #tris, 3 do
        local a, b, c = tris[t], tris[t + 1], tris[t + 2]
        local ux, uy, uz = px[b] - px[a], py[b] - py[a], pz[b] - pz[a]
        local vx, vy, vz = px[c] - px[a], py[c] - py[a], pz[c] - pz[a]
        local fx, fy, fz = cross(ux, uy, uz, vx, vy, vz)
        nx[a], ny[a], nz[a] = nx[a] + fx, ny[a] + fy, nz[a] + fz
        nx[b], ny[b], nz[b] = nx[b] + fx, ny[b] + fy, nz[b] + fz
        nx[c], ny[c], nz[c] = nx[c] + fx, ny[c] + fy, nz[c] + fz
    end
    local total = 0
    for k = 1, side * side do
        local length = math.sqrt(nx[k] * nx[k] + ny[k] * ny[k] + nz[k] * nz[k])
        if length > 0 then nx[k], ny[k], nz[k] = nx[k] / length, ny[k] / length, nz[k] / length end
        total = total + ny[k]
    end
    return total
end
)";

// Builds the same grid, triangles and sums as the scalar kernel, holding each position and normal
// as one vector instead of three table entries. Every normal slot starts as the same zero vector;
// `normals[a] += face` stores a new sum in the slot rather than changing a shared value, so the
// slots stay independent. vector.magnitude guards vector.normalize against a zero normal, as the
// scalar kernel's length > 0 test does, and run returns the sum of the normals' y components.
inline constexpr const char* mesh_vector_kernel = R"(
-- The same vertex normals with one vector per position and normal.
function run(n: number)
    local side = n + 1
    local positions = {}
    for j = 0, n do
        for i = 0, n do
            positions[j * side + i + 1] = vector.create(i, math.sin(i * 0.3) * math.cos(j * 0.2), j)
        end
    end
    local tris = {}
    for j = 0, n - 1 do
        for i = 0, n - 1 do
            local a = j * side + i + 1
            local b, c, d = a + 1, a + side, a + side + 1
            tris[#tris + 1] = a tris[#tris + 1] = c tris[#tris + 1] = b
            tris[#tris + 1] = b tris[#tris + 1] = c tris[#tris + 1] = d
        end
    end
    local normals = {}
    local zero = vector.create(0, 0, 0)
    for k = 1, side * side do normals[k] = zero end
    for t = 1, #tris, 3 do
        local a, b, c = tris[t], tris[t + 1], tris[t + 2]
        local pa = positions[a]
        local face = vector.cross(positions[b] - pa, positions[c] - pa)
        normals[a] += face
        normals[b] += face
        normals[c] += face
    end
    local total = 0
    for k = 1, side * side do
        local normal = normals[k]
        if vector.magnitude(normal) > 0 then normal = vector.normalize(normal) end
        normals[k] = normal
        total += normal.y
    end
    return total
end
)";

// The n-body kernel of nbody_kernels.hpp with one vector per position and velocity.
inline constexpr const char* nbody_vector_kernel = R"(
type Body = { position: vector, velocity: vector, mass: number }
local PI = 3.141592653589793
local SOLAR_MASS = 4 * PI * PI
local DAYS = 365.24
local function body(x, y, z, vx, vy, vz, mass): Body
    return { position = vector.create(x, y, z), velocity = vector.create(vx, vy, vz) * DAYS, mass = mass * SOLAR_MASS }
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
            local d = bi.position - bj.position
            local d2 = vector.dot(d, d)
            local mag = dt / (d2 * math.sqrt(d2))
            bi.velocity -= d * (bj.mass * mag)
            bj.velocity += d * (bi.mass * mag)
        end
    end
    for _, b in bodies do
        b.position += b.velocity * dt
    end
end
function run(steps: number)
    for _ = 1, steps do advance(0.01) end
    return bodies[1].position.x
end
)";

}  // namespace vexa_script::bench
