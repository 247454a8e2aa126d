/*
 * Queues gestures on InputSimulator, runs frames until it is idle and checks what the UI handlers
 * received. Nothing reaches a handler until the player runs a frame, so a test can queue several
 * gestures first. One test also plays the same gestures as raw mouse state and demands an
 * identical event log; later ones cover frame counts, key edges, raycast blocking, the drag
 * threshold, the wheel and text focus. Recorder components write into one shared log, which Take()
 * empties between cases.
 */
#include "engine/ui/input_simulator.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/ui/event_system.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/widgets.h"
#include "tests/engine/ui/event_recorder.h"
#include "tests/engine/ui/ui_scene.h"

namespace engine::uitest {
namespace {

using Events = std::vector<std::string>;

// What a user's mouse does in one frame: the host writes it before the frame runs.
struct MouseFrame {
  Vector2 at;
  bool down;
};

class Simulated : public UiScene {
 protected:
  void SetUp() override {
    UiScene::SetUp();
    // Recorder reports through a static pointer, aimed at this fixture's log for one test.
    // TearDown clears it after UiScene::TearDown(), so events sent while the scene is taken down
    // still find a live vector.
    Recorder::log = &log_;
    es_ = GameObject::Create("EventSystem")->AddComponent<EventSystem>();
  }
  void TearDown() override {
    UiScene::TearDown();
    Recorder::log = nullptr;
  }
  // Frames until the simulator is idle; how many ran.
  int PlayOut() {
    int frames = 0;
    // The cap turns a simulator that never goes idle into a failed expectation below instead of a
    // hung test.
    while (InputSimulator::busy() && frames < 100) {
      player_->RunFrame();
      ++frames;
    }
    EXPECT_FALSE(InputSimulator::busy());
    return frames;
  }
  void Real(const std::vector<MouseFrame>& frames) {
    for (const MouseFrame& f : frames) {
      Input::SetMousePosition(f.at);
      Input::SetMouseButton(0, f.down);
      player_->RunFrame();
    }
  }
  // Moves the pointer off every target and clears the selection, so the next gesture starts alike.
  void Leave() {
    Real({{kEmpty, false}});
    es_->SetSelectedGameObject(nullptr);
    // Cleared last, since leaving a target and losing the selection can themselves be logged.
    log_.clear();
  }
  Events Take() { return std::exchange(log_, {}); }

  // Outside the item (0..50) and the slot (200..250), the targets of the test that calls Leave().
  static constexpr Vector2 kEmpty{390, 290};
  Events log_;
  EventSystem* es_ = nullptr;
};

TEST_F(Simulated, GesturesReachTheSameHandlersAsRealInput) {
  GameObject* item = ImageBox("item", 0, 0, 50, 50);
  item->AddComponent<Recorder>();
  ImageBox("icon", 10, 10, 40, 40, item->transform());  // no handlers: the item is the nearest one
  ImageBox("slot", 200, 0, 250, 50)->AddComponent<Recorder>();

  struct Case {
    const char* name;
    std::function<void()> simulate;
    std::vector<MouseFrame> real;
    // An event that has to occur in the simulated log; without it two empty logs would compare
    // equal and pass.
    const char* mustSee;
  };
  const Case cases[] = {
      {"click on a child",
       [] {
         InputSimulator::Click({20, 20});
       },
       {{{20, 20}, true}, {{20, 20}, false}},
       "item:click"},
      {"press here, release there",
       [] {
         InputSimulator::Press({20, 20});
         InputSimulator::Release({220, 20});
       },
       {{{20, 20}, true}, {{220, 20}, false}},
       "slot:enter"},
      {"drag onto the slot",
       [] {
         // 200 px in 4 steps is 50 px a frame, so the pointer passes 70, 120, 170 and 220; with a
         // press frame before and a release frame after, six mouse frames match it.
         InputSimulator::Drag({20, 20}, {220, 20}, 4);
       },
       {{{20, 20}, true},
        {{70, 20}, true},
        {{120, 20}, true},
        {{170, 20}, true},
        {{220, 20}, true},
        {{220, 20}, false}},
       "slot:drop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Leave();
    c.simulate();
    PlayOut();
    // Taken before the second Leave(), which clears the log.
    const Events simulated = Take();
    Leave();
    Real(c.real);
    EXPECT_EQ(simulated, Take());
    EXPECT_NE(std::find(simulated.begin(), simulated.end(), c.mustSee), simulated.end());
  }
}

// busy() covers the frame that sees the last step, so the frame counts are the documented ones.
TEST_F(Simulated, EachGestureTakesItsFramesAndQueuedOnesFollowInOrder) {
  struct Case {
    const char* name;
    std::function<void()> queue;
    int frames;
  };
  // A press, a release and each drag step cost one frame: a drag in 3 is 1 + 3 + 1 = 5, and two
  // clicks are 2 + 2 because the second waits for the first.
  const Case cases[] = {
      {"press",
       [] {
         InputSimulator::Press({1, 1});
       },
       1},
      {"release",
       [] {
         InputSimulator::Release({1, 1});
       },
       1},
      {"click",
       [] {
         InputSimulator::Click({1, 1});
       },
       2},
      {"drag in 3",
       [] {
         InputSimulator::Drag({1, 1}, {90, 1}, 3);
       },
       5},
      {"drag in 0 counts as 1",
       [] {
         InputSimulator::Drag({1, 1}, {90, 1}, 0);
       },
       3},
      {"scroll",
       [] {
         InputSimulator::Scroll({1, 1}, {0, 1});
       },
       1},
      {"type", [] { InputSimulator::Type("a"); }, 1},
      {"key", [] { InputSimulator::Key("escape"); }, 2},
      {"two clicks",
       [] {
         InputSimulator::Click({1, 1});
         InputSimulator::Click({1, 1});
       },
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.queue();
    EXPECT_TRUE(InputSimulator::busy());
    EXPECT_EQ(PlayOut(), c.frames);
  }
}

TEST_F(Simulated, AKeyIsDownForOneFrame) {
  std::vector<bool> downs;
  InputSimulator::Key("escape");
  // The key gesture lasts two frames, so the third iteration shows that the press is not reported
  // again.
  for (int i = 0; i < 3; ++i) {
    player_->RunFrame();
    downs.push_back(Input::GetKeyDown("escape"));
  }
  EXPECT_EQ(downs, (std::vector<bool>{true, false, false}));
  EXPECT_FALSE(Input::GetKey("escape"));
}

TEST_F(Simulated, BlockingGroupOverAButtonDecidesWhetherTheClickArrives) {
  GameObject* button = ImageBox("button", 0, 0, 100, 100);
  int clicks = 0;
  button->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
  button->AddComponent<Recorder>();
  GameObject* cover = ImageBox("cover", 0, 0, 400, 300);  // a modal backdrop with no handlers
  auto* group = cover->AddComponent<CanvasGroup>();

  struct Case {
    bool blocks;
    int clicks;
  };
  for (Case c : {Case{true, 0}, Case{false, 1}}) {
    SCOPED_TRACE(c.blocks);
    clicks = 0;
    // With blocking on, the backdrop takes the raycast and the button's recorder logs nothing;
    // with it off, the ray passes to the button underneath.
    group->blocksRaycasts = c.blocks;
    InputSimulator::Click(InputSimulator::ScreenPointOf(button));
    PlayOut();
    EXPECT_EQ(clicks, c.clicks);
    EXPECT_EQ(Take().empty(), c.blocks) << "a blocked click reaches no handler at all";
  }
}

// A button in a draggable list: under the threshold the press stays the button's click; past it the
// list takes the drag and the click is off.
TEST_F(Simulated, DragBelowTheThresholdIsAClick) {
  GameObject* list = ImageBox("list", 0, 0, 400, 300);
  list->AddComponent<Recorder>();
  GameObject* button = ImageBox("button", 0, 0, 200, 100, list->transform());
  int clicks = 0;
  button->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
  es_->pixelDragThreshold = 10;

  struct Case {
    float distance;
    int clicks;
    bool dragged;
  };
  // Distances sit on both sides of the 10 px threshold: 9.9 is still a click, exactly 10 already
  // starts the drag.
  for (Case c : {Case{6, 1, false}, Case{9.9f, 1, false}, Case{10, 0, true}, Case{40, 0, true}}) {
    SCOPED_TRACE(c.distance);
    clicks = 0;
    // Even the longest drag ends at x = 90, inside the button's 0..200, so a missing click comes
    // from the drag and not from releasing elsewhere.
    InputSimulator::Drag({50, 50}, {50 + c.distance, 50}, 3);
    PlayOut();
    const Events got = Take();
    EXPECT_EQ(clicks, c.clicks);
    EXPECT_EQ(std::find(got.begin(), got.end(), "list:begindrag") != got.end(), c.dragged);
  }
}

TEST_F(Simulated, WheelOverAScrollRectOrItsContentScrollsIt) {
  GameObject* view = ImageBox("view", 0, 0, 100, 100);
  GameObject* content = ImageBox("content", 0, -300, 100, 100, view->transform());
  GameObject* row = ImageBox("row", 0, 300, 100, 330, content->transform());  // on screen at y 0..30
  auto* sr = view->AddComponent<ScrollRect>();
  sr->content = Rt(content);
  sr->movementType = ScrollRect::MovementType::Clamped;

  // The content starts at y -300, its top aligned with the view's; a wheel delta of -30 moves it
  // up by 30 to -270.
  InputSimulator::Scroll({50, 50}, {0, -30});
  PlayOut();
  EXPECT_NEAR(Rt(content)->anchoredPosition().y, -300 + 30, 1e-3f);
  // Asked for only after the first scroll has played, because the row has moved with the content
  // from y 0..30 to 30..60 and its centre is now at 45.
  InputSimulator::Scroll(InputSimulator::ScreenPointOf(row), {0, -20});
  PlayOut();
  EXPECT_NEAR(Rt(content)->anchoredPosition().y, -300 + 50, 1e-3f) << "the row passes it to its scroll rect";
  InputSimulator::Scroll({300, 250}, {0, -20});
  PlayOut();
  EXPECT_NEAR(Rt(content)->anchoredPosition().y, -300 + 50, 1e-3f) << "off the view nothing scrolls";
}

TEST_F(Simulated, TypedTextGoesToTheFocusedFieldOnly) {
  auto* name = ImageBox("name", 0, 0, 200, 50)->AddComponent<InputField>();
  auto* other = ImageBox("other", 0, 100, 200, 150)->AddComponent<InputField>();
  std::vector<std::string> edits, ends;
  name->onValueChanged.AddListener([&](std::string t) { edits.push_back(t); });
  name->onEndEdit.AddListener([&](std::string t) { ends.push_back(t); });

  InputSimulator::Type("lost");  // nothing focused yet
  InputSimulator::Click(InputSimulator::ScreenPointOf(name->gameObject()));
  InputSimulator::Type("hi");
  // Backspace turns "hi" into "h", the letter makes it "ho" and the newline ends the edit, so
  // there is one change event for each character before the newline.
  InputSimulator::Type("\bo\n");
  PlayOut();
  EXPECT_EQ(edits, (std::vector<std::string>{"h", "hi", "h", "ho"}));
  EXPECT_EQ(ends, (std::vector<std::string>{"ho"}));
  EXPECT_FALSE(name->isFocused()) << "return ends the edit";
  EXPECT_EQ(other->text(), "");
}

TEST_F(Simulated, ScreenPointOfIsTheRectCentreAndRefusesWhatHasNone) {
  EXPECT_EQ(InputSimulator::ScreenPointOf(Box("b", 100, 50, 140, 70)), Vector2(120, 60));
  EXPECT_THROW(InputSimulator::ScreenPointOf(nullptr), std::invalid_argument);
  EXPECT_THROW(InputSimulator::ScreenPointOf(GameObject::Create("plain")), std::invalid_argument);
}

}  // namespace
}  // namespace engine::uitest
