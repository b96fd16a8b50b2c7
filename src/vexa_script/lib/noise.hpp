#pragma once

namespace vexa_script::lib {

// Improved Perlin noise in [-1, 1]; zero at every integer lattice point.
float perlin_noise(float x, float y, float z);

}  // namespace vexa_script::lib
