/*
 * Checks how Input turns state written by the host into per-frame values. State set or injected
 * between frames becomes visible at BeginFrame(), which also derives the down and up edges from
 * the change since the frame before. Touches and text last one frame, while held state carries
 * over.
 */
#include "engine/input/input.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

class InputFrames : public ::testing::Test {
 protected:
  // Input is static, so it is reset on both sides to keep held buttons from leaking between tests.
  void SetUp() override { Input::Reset(); }
  void TearDown() override { Input::Reset(); }
};

TEST_F(InputFrames, ButtonEdgesLastOneFrame) {
  struct Step {
    bool live;  // button state written by the host before the frame
    bool held, down, up;
  };
  // Live states up, down, down, up, up give a down edge in frame 1 and an up edge in frame 3.
  const Step steps[] = {
      {false, false, false, false}, {true, true, true, false},    {true, true, false, false},
      {false, false, false, true},  {false, false, false, false},
  };
  int frame = 0;
  for (const Step& s : steps) {
    Input::SetMouseButton(0, s.live);
    Input::BeginFrame();
    EXPECT_EQ(Input::GetMouseButton(0), s.held) << "frame " << frame;
    EXPECT_EQ(Input::GetMouseButtonDown(0), s.down) << "frame " << frame;
    EXPECT_EQ(Input::GetMouseButtonUp(0), s.up) << "frame " << frame;
    ++frame;
  }
  EXPECT_FALSE(Input::GetMouseButton(7)) << "unknown buttons read as up";
}

TEST_F(InputFrames, TouchesAndTextAreReportedForOneFrame) {
  Input::InjectTouch({0, {10, 20}, {}, TouchPhase::Began});
  Input::InjectText("ab");
  Input::SetMousePosition({5, 6});
  Input::BeginFrame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).position, Vector2(10, 20));
  EXPECT_EQ(Input::inputString(), "ab");
  Input::BeginFrame();
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_EQ(Input::inputString(), "");
  EXPECT_EQ(Input::mousePosition(), Vector3(5, 6, 0)) << "held state carries over";
  EXPECT_EQ(Input::GetTouch(3).fingerId, 0) << "out of range gives a default touch";
}

}  // namespace
}  // namespace engine
