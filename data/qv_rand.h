// QvRand: Marsaglia's 128-bit xorshift generator, seeded through the Mersenne Twister's initialisation
// multiplier. The same seed gives the same sequence on every device, so a sequence is reproduced by
// sharing the seed alone. A new generator has an all-zero state, a fixed point: it draws 0 until seeded.
//
// Instance() (from Singleton) is one shared generator, created on first use. Not thread-safe: one generator per thread,
// or the shared one from the main thread only.
#pragma once
#include <cstdint>

#include "shell/base/singleton.h"

namespace engine {
class LuaState;
}

class QvRand : public Singleton<QvRand> {
 public:
  QvRand() = default;

  void SetSeed(uint32_t seed);
  uint32_t Get();
  // In [0, 1].
  float GetFloat() { return GetFloatFromInt(Get()); }
  // In [-1, 1].
  float GetSignedFloat() { return GetFloat() * 2.0f - 1.0f; }
  // The current first state word: the seed right after SetSeed, a state word after draws.
  uint32_t GetSeed() const { return x; }

  // The low 23 bits scaled by the float just above 2^-23, so 23 one bits give exactly 1.
  static float GetFloatFromInt(uint32_t value);
  // Bits 15 to 22.
  static uint8_t GetByteFromInt(uint32_t value) { return static_cast<uint8_t>((value >> 15) & 0xFFu); }

  uint32_t x = 0;
  uint32_t y = 0;
  uint32_t z = 0;
  uint32_t w = 0;
};
