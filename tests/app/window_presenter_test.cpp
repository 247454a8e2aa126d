// The window presenter's side of the input contract, on SDL's dummy video driver: what a user does in
// the window reaches the engine's input as one frame sees it, and the window's own events reach the
// player, the screen size and the quit request.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "app/presenter.h"
#include "engine/core/clock.h"
#include "engine/core/player.h"
#include "engine/input/input.h"
#include "engine/platform/application.h"
#include "engine/render/frame_buffer.h"
#include "tests/support/scratch_dir.h"

namespace qvclient {
namespace {

constexpr int kW = 200, kH = 100;

class WindowPresenterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    engine::Input::Reset();
    engine::HostSettings& h = engine::Host();
    h.screenWidth = kW;
    h.screenHeight = kH;
    h.quitRequested = false;
    h.quitCode = 0;
  }
  void TearDown() override {
    presenter_.reset();
    engine::Input::Reset();
    engine::Host().quitRequested = false;
  }

  void Open(bool touchFromMouse = false) {
    WindowOptions o;
    o.width = kW;
    o.height = kH;
    o.touchFromMouse = touchFromMouse;
    o.screenshotDir = (dir_ / "shots").string();
    std::string error;
    presenter_ = MakeWindowPresenter(events_, o, error);
    ASSERT_TRUE(presenter_) << error;
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);  // the window's own start-up events
  }

  // One frame's input: what the window had, as the frame loop's input stage takes it.
  void NextFrame() {
    presenter_->PollInput();
    engine::Input::BeginFrame();
  }

  static void Button(bool down, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
  }
  static void Motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
  }
  static void Key(SDL_Keycode sym, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = sym;
    SDL_PushEvent(&e);
  }
  static void Window(SDL_WindowEventID id, int a = 0, int b = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = id;
    e.window.data1 = a;
    e.window.data2 = b;
    SDL_PushEvent(&e);
  }

  qv_test::ScratchDir dir_{"qv_window"};
  engine::Player player_{std::make_unique<engine::VirtualClock>()};
  EventLog events_;
  std::unique_ptr<Presenter> presenter_;
};

// A fast click (press and release between two frames, as xdotool sends it) must still be a press in
// one frame and a release in the next; the window's y runs down, the screen's up.
TEST_F(WindowPresenterTest, AClickWithinOneFrameIsADownFrameAndAnUpFrame) {
  Open();
  EXPECT_TRUE(presenter_->WantsEveryFrame());
  Motion(10, 20);
  Button(true, 10, 20);
  Button(false, 10, 20);
  NextFrame();
  EXPECT_TRUE(engine::Input::GetMouseButtonDown(0));
  EXPECT_EQ(engine::Input::mousePosition().x, 10);
  EXPECT_EQ(engine::Input::mousePosition().y, kH - 1 - 20);
  NextFrame();
  EXPECT_TRUE(engine::Input::GetMouseButtonUp(0));
  NextFrame();
  EXPECT_FALSE(engine::Input::GetMouseButton(0));
  EXPECT_FALSE(engine::Input::GetMouseButtonUp(0));
}

// A held finger is reported every frame (the engine forgets touches after one), with the phase the
// event system needs; the left button itself stays up, so the press is not seen twice.
TEST_F(WindowPresenterTest, TheMouseAsATouchBeginsMovesHoldsAndEnds) {
  Open(/*touchFromMouse=*/true);
  EXPECT_TRUE(engine::Input::touchSupported());
  struct Step {
    std::function<void()> act;
    int touches;
    engine::TouchPhase phase;
    float x, dx;
  };
  const Step steps[] = {
      {[] { Button(true, 5, 10); }, 1, engine::TouchPhase::Began, 5, 0},
      {[] { Motion(8, 10); }, 1, engine::TouchPhase::Moved, 8, 3},
      {[] {}, 1, engine::TouchPhase::Stationary, 8, 0},
      {[] { Button(false, 8, 10); }, 1, engine::TouchPhase::Ended, 8, 0},
      {[] {}, 0, engine::TouchPhase::Began, 0, 0},
  };
  int i = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(i++);
    s.act();
    NextFrame();
    ASSERT_EQ(engine::Input::touchCount(), s.touches);
    EXPECT_FALSE(engine::Input::GetMouseButton(0));
    if (s.touches == 0) continue;
    const engine::Touch t = engine::Input::GetTouch(0);
    EXPECT_EQ(t.fingerId, 0);
    EXPECT_EQ(t.phase, s.phase);
    EXPECT_EQ(t.position.x, s.x);
    EXPECT_EQ(t.position.y, kH - 1 - 10);
    EXPECT_EQ(t.deltaPosition.x, s.dx);
  }
}

TEST_F(WindowPresenterTest, KeysReachTheGameUnderItsNamesAndBackIsEscape) {
  Open();
  const std::pair<SDL_Keycode, const char*> keys[] = {
      {SDLK_ESCAPE, "escape"}, {SDLK_AC_BACK, "escape"}, {SDLK_RETURN, "return"},
      {SDLK_BACKSPACE, "backspace"}, {SDLK_a, "a"}, {SDLK_LSHIFT, "left shift"},
  };
  for (const auto& [sym, name] : keys) {
    SCOPED_TRACE(name);
    Key(sym, true);
    Key(sym, false);
    NextFrame();
    EXPECT_TRUE(engine::Input::GetKeyDown(name));
    NextFrame();
    EXPECT_TRUE(engine::Input::GetKeyUp(name));
  }
}

// F1 and F12 are the developer's: the game never sees them; F12 saves the frame.
TEST_F(WindowPresenterTest, F12SavesTheFrameAndNeitherDeveloperKeyReachesTheGame) {
  Open();
  engine::Frame().Resize(kW, kH);
  engine::Frame().Clear({10, 20, 30, 255});
  for (SDL_Keycode sym : {SDLK_F1, SDLK_F12}) {
    Key(sym, true);
    Key(sym, false);
  }
  NextFrame();
  NextFrame();
  EXPECT_FALSE(engine::Input::GetKey("f1") || engine::Input::GetKeyUp("f1"));
  EXPECT_FALSE(engine::Input::GetKey("f12") || engine::Input::GetKeyUp("f12"));
  int pngs = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_ / "shots")) pngs += e.path().extension() == ".png";
  EXPECT_EQ(pngs, 1);
  presenter_->Frame();  // with the overlay on
}

TEST_F(WindowPresenterTest, TypedTextArrivesAndCompositionIsShownUntilItIsTyped) {
  Open();
  SDL_Event e{};
  e.type = SDL_TEXTEDITING;
  std::snprintf(e.edit.text, sizeof e.edit.text, "%s", "ni");
  SDL_PushEvent(&e);
  NextFrame();
  EXPECT_EQ(engine::Input::compositionString(), "ni");
  EXPECT_EQ(engine::Input::inputString(), "");
  e = SDL_Event{};
  e.type = SDL_TEXTINPUT;
  std::snprintf(e.text.text, sizeof e.text.text, "%s", "你");
  SDL_PushEvent(&e);
  NextFrame();
  EXPECT_EQ(engine::Input::inputString(), "你");
  EXPECT_EQ(engine::Input::compositionString(), "");
  NextFrame();
  EXPECT_EQ(engine::Input::inputString(), "");
}

TEST_F(WindowPresenterTest, WindowEventsReachFocusPauseScreenAndQuit) {
  Open();
  Window(SDL_WINDOWEVENT_FOCUS_LOST);
  NextFrame();
  EXPECT_FALSE(player_.focused());
  Window(SDL_WINDOWEVENT_FOCUS_GAINED);
  Window(SDL_WINDOWEVENT_MINIMIZED);
  NextFrame();
  EXPECT_TRUE(player_.focused());
  EXPECT_TRUE(player_.paused());
  Window(SDL_WINDOWEVENT_RESTORED);
  Window(SDL_WINDOWEVENT_SIZE_CHANGED, 300, 150);
  NextFrame();
  EXPECT_FALSE(player_.paused());
  EXPECT_EQ(engine::Screen::width(), 300);
  EXPECT_EQ(engine::Screen::height(), 150);
  // Presenting the resized frame follows the new size.
  engine::Frame().Resize(300, 150);
  presenter_->Frame();
  EXPECT_FALSE(engine::Application::isQuitRequested());
  Window(SDL_WINDOWEVENT_CLOSE);
  NextFrame();
  EXPECT_TRUE(engine::Application::isQuitRequested());
  EXPECT_EQ(engine::Application::quitCode(), 0);
}

}  // namespace
}  // namespace qvclient
