// Curves and gradients: linear between keys, held at the ends, keys given out of order.
#include "engine/effects/curve.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(Curve, EvaluatesLinearlyAndHoldsTheEnds) {
  const AnimationCurve unsorted({{2, 1}, {0, 1}, {1, 0}});  // as a template may list them
  struct Case {
    float t, want;
  };
  for (Case c : {Case{-1, 1}, Case{0, 1}, Case{0.25f, 0.75f}, Case{1, 0}, Case{1.5f, 0.5f}, Case{2, 1}, Case{9, 1}})
    EXPECT_FLOAT_EQ(unsorted.Evaluate(c.t), c.want) << c.t;
  EXPECT_FLOAT_EQ(AnimationCurve().Evaluate(3), 0);
  EXPECT_FLOAT_EQ(unsorted.duration(), 2);

  AnimationCurve built;
  built.AddKey(1, 4);
  built.AddKey(0, 2);
  EXPECT_FLOAT_EQ(built.Evaluate(0.5f), 3);
}

TEST(Curve, GradientLerpsColourAndAlphaAndIsWhiteWithoutKeys) {
  Gradient g;
  EXPECT_EQ(g.Evaluate(0.3f), Color::white());
  g.keys = {{0, {1, 0, 0, 1}}, {1, {0, 0, 1, 0}}};
  Color mid = g.Evaluate(0.5f);
  EXPECT_FLOAT_EQ(mid.r, 0.5f);
  EXPECT_FLOAT_EQ(mid.b, 0.5f);
  EXPECT_FLOAT_EQ(mid.a, 0.5f);
}

}  // namespace
}  // namespace engine
