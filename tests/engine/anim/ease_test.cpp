/*
 * Checks the ease curves in three steps: their numbers, their ends and chosen points between. The
 * numbers come first because scripts pass them as plain integers and the second test walks through
 * them by id with EaseFromInt. The last test compares Evaluate with values worked out from the
 * formulas.
 */
#include "engine/anim/ease.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(Ease, NumbersAreTheScriptApi) {
  // A sample is enough to pin the order: from InSine at 2 each family takes three numbers, In, Out
  // and InOut, so InExpo is 2 + 5 * 3 = 17. An ease added or moved in the middle shifts the later
  // ones and fails here.
  struct Case {
    Ease ease;
    int id;
  } cases[] = {{Ease::Unset, 0},     {Ease::Linear, 1},    {Ease::InSine, 2},     {Ease::OutSine, 3},
               {Ease::InOutSine, 4}, {Ease::InQuad, 5},    {Ease::InExpo, 17},    {Ease::InElastic, 23},
               {Ease::InBack, 26},   {Ease::InBounce, 29}, {Ease::OutBounce, 30}, {Ease::InOutBounce, 31},
               {Ease::Flash, 32},    {Ease::InFlash, 33},  {Ease::OutFlash, 34},  {Ease::InOutFlash, 35}};
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<int>(c.ease), c.id);
    EXPECT_EQ(EaseFromInt(c.id), c.ease);
  }
  // One past the last ease and one below the first: both fall back to Unset, which is a usable
  // curve, not an error.
  EXPECT_EQ(EaseFromInt(36), Ease::Unset);
  EXPECT_EQ(EaseFromInt(-1), Ease::Unset);
}

TEST(Ease, EveryCurveStartsAtZeroAndEndsAtOne) {
  for (int id = 0; id < kEaseCount; ++id) {
    Ease e = EaseFromInt(id);
    EXPECT_FLOAT_EQ(Evaluate(e, 0), 0) << "ease " << id;
    EXPECT_FLOAT_EQ(Evaluate(e, 1), 1) << "ease " << id;
    // It is the time that is clamped, not the result: between the ends OutBack and OutElastic go
    // above 1 and InBack below 0.
    EXPECT_FLOAT_EQ(Evaluate(e, -0.5f), 0) << "ease " << id << " clamps below";
    EXPECT_FLOAT_EQ(Evaluate(e, 1.5f), 1) << "ease " << id << " clamps above";
  }
}

TEST(Ease, KnownValuesInBetween) {
  // Two by hand: InExpo at 0.5 is 2^(10 * (0.5 - 1)) = 2^-5 = 0.03125, and InBounce is OutBounce
  // mirrored, 1 - 0.765625 = 0.234375. Flash goes up, down and up again in thirds, so 0.5 is
  // halfway down.
  struct Case {
    Ease ease;
    float t, want;
  } cases[] = {
      {Ease::Unset, 0.5f, 0.75f},  // the default, OutQuad
      {Ease::Linear, 0.25f, 0.25f},
      {Ease::InSine, 0.5f, 0.2928932f},
      {Ease::OutSine, 0.5f, 0.7071068f},
      {Ease::InOutSine, 0.25f, 0.1464466f},
      {Ease::InQuad, 0.5f, 0.25f},
      {Ease::OutQuad, 0.5f, 0.75f},
      {Ease::InOutQuad, 0.25f, 0.125f},
      {Ease::InOutQuad, 0.75f, 0.875f},
      {Ease::InCubic, 0.5f, 0.125f},
      {Ease::OutCubic, 0.5f, 0.875f},
      {Ease::InOutCubic, 0.25f, 0.0625f},
      {Ease::InQuart, 0.5f, 0.0625f},
      {Ease::OutQuart, 0.5f, 0.9375f},
      {Ease::InOutQuart, 0.75f, 0.96875f},
      {Ease::InQuint, 0.5f, 0.03125f},
      {Ease::OutQuint, 0.5f, 0.96875f},
      {Ease::InExpo, 0.5f, 0.03125f},
      {Ease::OutExpo, 0.5f, 0.96875f},
      {Ease::InOutExpo, 0.25f, 0.015625f},
      {Ease::InCirc, 0.5f, 0.1339746f},
      {Ease::OutCirc, 0.5f, 0.8660254f},
      {Ease::InElastic, 0.5f, -0.015625f},
      {Ease::OutElastic, 0.5f, 1.015625f},
      {Ease::OutElastic, 0.25f, 0.9116117f},
      {Ease::InOutElastic, 0.5f, 0.5f},
      {Ease::InBack, 0.5f, -0.0876975f},
      {Ease::OutBack, 0.5f, 1.0876975f},
      {Ease::InOutBack, 0.5f, 0.5f},
      {Ease::OutBounce, 0.5f, 0.765625f},
      {Ease::InBounce, 0.5f, 0.234375f},
      {Ease::InOutBounce, 0.5f, 0.5f},
      {Ease::Flash, 1 / 3.0f, 1},  // first peak
      {Ease::Flash, 2 / 3.0f, 0},  // back down before the last rise
      {Ease::Flash, 0.5f, 0.5f},
      {Ease::InFlash, 1 / 3.0f, 1 / 3.0f},
      {Ease::OutFlash, 2 / 3.0f, 2 / 3.0f},
      {Ease::InOutFlash, 0.5f, 0.5f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(Evaluate(c.ease, c.t), c.want, 1e-5f) << "ease " << static_cast<int>(c.ease) << " at " << c.t;
}

}  // namespace
}  // namespace engine
