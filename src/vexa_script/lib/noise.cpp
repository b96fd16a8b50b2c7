/*
 * Computes three-dimensional gradient noise. Each coordinate is split into a lattice cell wrapped
 * to 0..255 and a fraction within it. The permutation table hashes the eight cell corners, and
 * each corner's gradient is dotted with the offset from that corner to the point. The eight values
 * are then blended with faded weights along x, then y, then z.
 */
#include "vexa_script/lib/noise.hpp"

#include <cmath>
#include <cstdint>

namespace vexa_script::lib {
namespace {

// The reference permutation of improved Perlin noise, repeated once so that
// p[i + 1] needs no wrap.
constexpr uint8_t permutation[257] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180, 151};

// Computes 6t^5 - 15t^4 + 10t^3, which maps 0 to 0 and 1 to 1 with a flat slope at both ends;
// fade(0.5) = 0.125 * (0.5 * -12 + 10) = 0.5.
float fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }
float lerp(float t, float a, float b) { return a + t * (b - a); }

// The low four bits of the hash pick the gradient. For example, h = 5 gives u = x and v = z with
// signs -u and +v, so the result is -x + z.
float gradient(uint8_t hash, float x, float y, float z) {
  const int h = hash & 15;
  const float u = h < 8 ? x : y;
  const float v = h < 4 ? y : (h == 12 || h == 14) ? x : z;
  return ((h & 1) == 0 ? u : -u) + ((h & 2) == 0 ? v : -v);
}

// The lattice cell of a coordinate, wrapped to the table; huge inputs saturate.
int cell(float floored) {
  // NaN fails both comparisons and also yields cell 0, and out-of-range values never reach the int
  // cast. In range, & 255 wraps negatives, so a floor of -1 gives cell 255.
  if (!(floored > -2147483648.0f && floored < 2147483648.0f)) return 0;
  return static_cast<int>(floored) & 255;
}

}  // namespace

float perlin_noise(float x, float y, float z) {
  const float x_floor = std::floor(x);
  const float y_floor = std::floor(y);
  const float z_floor = std::floor(z);
  const int xi = cell(x_floor);
  const int yi = cell(y_floor);
  const int zi = cell(z_floor);
  const float xf = x - x_floor;
  const float yf = y - y_floor;
  const float zf = z - z_floor;
  const float u = fade(xf);
  const float v = fade(yf);
  const float w = fade(zf);
  const uint8_t* p = permutation;
  // a and b hash the x and x + 1 columns with y, and the second level adds z. So p[aa], p[ab],
  // p[ba], p[bb] and their + 1 neighbours are the eight corner hashes, and no index exceeds 256.
  const int a = (p[xi] + yi) & 255;
  const int aa = (p[a] + zi) & 255;
  const int ab = (p[a + 1] + zi) & 255;
  const int b = (p[xi + 1] + yi) & 255;
  const int ba = (p[b] + zi) & 255;
  const int bb = (p[b + 1] + zi) & 255;
  const float near_y0 = lerp(u, gradient(p[aa], xf, yf, zf), gradient(p[ba], xf - 1, yf, zf));
  const float near_y1 = lerp(u, gradient(p[ab], xf, yf - 1, zf), gradient(p[bb], xf - 1, yf - 1, zf));
  const float far_y0 = lerp(u, gradient(p[aa + 1], xf, yf, zf - 1), gradient(p[ba + 1], xf - 1, yf, zf - 1));
  const float far_y1 = lerp(u, gradient(p[ab + 1], xf, yf - 1, zf - 1), gradient(p[bb + 1], xf - 1, yf - 1, zf - 1));
  return lerp(w, lerp(v, near_y0, near_y1), lerp(v, far_y0, far_y1));
}

}  // namespace vexa_script::lib
