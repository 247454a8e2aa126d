/*
 * Pins the generator's exact output and state, so a change to its seeding or stepping shows up as
 * a changed number. SetSeed fills the four words x, y, z and w, Get advances them, and the static
 * helpers reduce a word to a float or byte. State gathers the four words for whole-state
 * comparison.
 */
#include "data/qv_rand.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

std::array<uint32_t, 4> State(const QvRand& r) { return {r.x, r.y, r.z, r.w}; }

TEST(QvRand, UnseededGeneratorStaysAtZero) {
  QvRand r;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(r.Get(), 0u);
  EXPECT_EQ(r.GetFloat(), 0.0f);
}

TEST(QvRand, SeedSetsTheStateWords) {
  struct Case {
    uint32_t seed;
    std::array<uint32_t, 4> state;
  };
  // Both rows follow one chain in which a word leads to the next: seed 0 gives 1, 1812433254,
  // 1900727103, and seed 1 enters that chain one step later.
  for (const Case& k :
       {Case{0, {0, 1, 1812433254u, 1900727103u}}, Case{1, {1, 1812433254u, 1900727103u, 3690981084u}}}) {
    QvRand r;
    r.SetSeed(k.seed);
    EXPECT_EQ(State(r), k.state) << k.seed;
    EXPECT_EQ(r.GetSeed(), k.seed);
  }
}

TEST(QvRand, SeedOneGivesTheReferenceSequence) {
  QvRand r;
  r.SetSeed(1);
  EXPECT_EQ(r.Get(), 3690984874u);
  EXPECT_EQ(r.Get(), 2346916618u);
  EXPECT_EQ(r.Get(), 2899782266u);
  EXPECT_NE(r.GetSeed(), 1u);  // after draws it is a state word
}

TEST(QvRand, SeedZeroStillProducesNumbers) {
  QvRand r;
  r.SetSeed(0);
  EXPECT_NE(r.Get(), 0u);
}

// The float is the low 23 bits over 8388607, so 8388608, bit 23 alone, gives 0. The byte starts at
// bit 15: 255 << 15 is 8355840, while 32767 fills just the bits below and gives 0.
TEST(QvRand, FloatAndByteFromInt) {
  EXPECT_EQ(QvRand::GetFloatFromInt(8388607u), 1.0f);
  EXPECT_EQ(QvRand::GetFloatFromInt(8388608u), 0.0f);
  EXPECT_EQ(QvRand::GetFloatFromInt(0xFFFFFFFFu), 1.0f);
  EXPECT_EQ(QvRand::GetFloatFromInt(1u), 1.192093e-7f);
  EXPECT_EQ(QvRand::GetByteFromInt(8355840u), 255);
  EXPECT_EQ(QvRand::GetByteFromInt(32767u), 0);
  EXPECT_EQ(QvRand::GetByteFromInt(1u << 15), 1);
}

TEST(QvRand, FloatsStayInRange) {
  QvRand r;
  r.SetSeed(12345);
  for (int i = 0; i < 1000; ++i) {
    const float f = r.GetFloat();
    ASSERT_GE(f, 0.0f);
    ASSERT_LE(f, 1.0f);
    const float s = r.GetSignedFloat();
    ASSERT_GE(s, -1.0f);
    ASSERT_LE(s, 1.0f);
  }
}

TEST(QvRand, GeneratorsWithOneSeedAreIndependent) {
  QvRand a, b;
  a.SetSeed(77);
  b.SetSeed(77);
  const uint32_t first = a.Get();
  a.Get();
  EXPECT_EQ(b.Get(), first);  // a's draws did not move b
  // With the draw compared above, b has now made 101, the same number as c below.
  for (int i = 0; i < 100; ++i) b.Get();
  QvRand c;
  c.SetSeed(77);
  for (int i = 0; i < 101; ++i) c.Get();
  EXPECT_EQ(State(b), State(c));
}

TEST(QvRand, InstanceIsShared) { EXPECT_EQ(&QvRand::Instance(), &QvRand::Instance()); }

}  // namespace
