/*
 * Each draw discards the oldest of four state words and appends a new one.
 */
#include "data/qv_rand.h"

#include <bit>

void QvRand::SetSeed(uint32_t seed) {
  constexpr uint32_t kMultiplier = 1812433253u;
  x = seed;
  // Even seed 0 leaves y at 1, so seeding avoids the all-zero state.
  y = x * kMultiplier + 1u;
  z = y * kMultiplier + 1u;
  w = z * kMultiplier + 1u;
}

uint32_t QvRand::Get() {
  const uint32_t t = x ^ (x << 11);
  x = y;
  y = z;
  z = w;
  w = w ^ (w >> 19) ^ t ^ (t >> 8);
  return w;
}

float QvRand::GetFloatFromInt(uint32_t value) {
  const float scale = std::bit_cast<float>(uint32_t{0x34000001u});
  return static_cast<float>(value & 0x007FFFFFu) * scale;
}
