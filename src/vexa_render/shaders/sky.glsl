// The procedural sky: atmosphere, clouds and sun disc. The scene module draws
// it behind the world and the environment bake convolves it, so the light from
// the sky always matches the sky drawn. Reads no uniform of its own.

// No sine and no large multipliers: alike at any GPU precision.
float hash21(vec2 p) {
  vec3 q = fract(vec3(p.x, p.y, p.x) * 0.1031);
  q = q + dot(q, q.yzx + 33.33);
  return fract((q.x + q.y) * q.z);
}

float value_noise(vec2 p) {
  vec2 i = floor(p);
  vec2 f = fract(p);
  // Quintic smoothing: no kinks at cell borders.
  vec2 u = f * f * f * (f * (6.0 * f - 15.0) + 10.0);
  float a = hash21(i);
  float b = hash21(i + vec2(1.0, 0.0));
  float c = hash21(i + vec2(0.0, 1.0));
  float d = hash21(i + vec2(1.0, 1.0));
  return mix(mix(a, b, u.x), mix(c, d, u.x), u.y);
}

float fbm(vec2 start) {
  vec2 p = start;
  float sum = 0.0;
  float amplitude = 0.5;
  for (int octave = 0; octave < 5; ++octave) {
    sum += amplitude * value_noise(p);
    // The rotation between octaves hides the lattice.
    p = vec2(1.6 * p.x + 1.2 * p.y, 1.6 * p.y - 1.2 * p.x);
    amplitude *= 0.5;
  }
  return sum;
}

// 0 by day, 1 with the sun at the horizon.
float dusk_factor(vec3 sun) { return 1.0 - smoothstep(0.08, 0.55, sun.y); }

// The sky without clouds and sun disc; alone it colours the fog.
vec3 atmosphere(vec3 dir, vec3 sun) {
  float k = dusk_factor(sun);
  float toward = max(dot(dir, sun), 0.0);
  // Closeness to the sun in azimuth only: the sunset band runs along the horizon.
  vec3 sun_flat = normalize(vec3(sun.x, 0.0, sun.z) + vec3(1e-4, 0.0, 0.0));
  vec3 dir_flat = normalize(vec3(dir.x, 0.0, dir.z) + vec3(1e-4, 0.0, 0.0));
  float side = dot(dir_flat, sun_flat) * 0.5 + 0.5;

  vec3 zenith = mix(vec3(0.05, 0.17, 0.60), vec3(0.035, 0.06, 0.24), k);
  vec3 horizon_dusk = mix(vec3(0.26, 0.27, 0.46), vec3(1.05, 0.47, 0.18), side * side);
  vec3 horizon = mix(vec3(0.38, 0.58, 0.90), horizon_dusk, k);
  // A greenish ground that matches a grass floor in metal reflections and light from below.
  vec3 ground = mix(vec3(0.16, 0.24, 0.15), vec3(0.10, 0.11, 0.10), k);

  float up = max(dir.y, 0.0);
  vec3 colour = mix(horizon, zenith, pow(up, mix(0.42, 0.30, k)));

  float haze = pow(1.0 - up, 6.0);
  vec3 scatter = mix(vec3(1.0, 0.72, 0.42), vec3(1.0, 0.42, 0.14), k);
  colour += scatter * (pow(toward, 6.0) * 0.18 + pow(toward, 48.0) * 0.5) * (0.4 + haze);
  colour += vec3(0.9, 0.85, 0.8) * haze * 0.06 * (1.0 - k);

  // Below the horizon the haze turns into the ground.
  float t = clamp(-dir.y / 0.25, 0.0, 1.0);
  float below = t * t * (3.0 - 2.0 * t);
  return mix(colour, ground, below) * mix(1.1, 0.6, k);
}

// The full sky; the bake passes sun_disk 0 because fs_main lights with the
// sun directly and the disc would count twice.
vec3 sky_color(vec3 dir, vec3 sun, float time, float sun_disk) {
  vec3 colour = atmosphere(dir, sun);
  float k = dusk_factor(sun);
  if (dir.y > 0.01) {
    vec2 plane = dir.xz / (dir.y + 0.12);  // the ray's crossing with a cloud plane overhead
    vec2 p = plane * 1.4 + vec2(time * 0.012, time * 0.004) + 17.0;
    float shape = fbm(p) + 0.3 * fbm(p * 3.1 + 11.0);
    float density = smoothstep(0.62, 0.92, shape);
    float lit = fbm(p + sun.xz * 0.35);
    float shade = clamp(0.55 + (shape - lit) * 1.8, 0.0, 1.0);  // brighter on the side facing the sun
    float toward = max(dot(dir, sun), 0.0);
    vec3 lit_colour = mix(vec3(1.9, 1.85, 1.8), vec3(1.5, 0.78, 0.42), k);
    vec3 rim = mix(vec3(1.6, 1.1, 0.6), vec3(2.4, 0.9, 0.3), k);
    vec3 bright = lit_colour + rim * pow(toward, 8.0);
    vec3 dark = mix(vec3(0.62, 0.72, 0.9), vec3(0.20, 0.19, 0.30), k);
    vec3 cloud = mix(bright, dark, shade * density);
    float fade = smoothstep(0.02, 0.22, dir.y);
    colour = mix(colour, cloud, density * fade * 0.92);
  }
  float disc = smoothstep(0.99985, 0.99995, dot(dir, sun));
  colour += mix(vec3(1.0, 0.9, 0.75), vec3(1.0, 0.5, 0.2), k) * disc * 60.0 * sun_disk;
  return colour;
}
