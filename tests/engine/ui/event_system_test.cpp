/*
 * Feeds pointer input to an EventSystem and checks which objects hear about it, in what order, and
 * what the widgets report back. Most tests hand frames straight to ProcessPointer through the
 * fixture's helpers, while one sets the global mouse state and lets the player's frame loop
 * deliver it. Recorder components write to the fixture's log, which Take returns and clears, so a
 * comparison covers just the events since the previous Take. Widgets are checked through their own
 * listeners.
 */
#include "engine/ui/event_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/template.h"
#include "engine/core/scene.h"
#include "engine/ui/event_handlers.h"
#include "engine/ui/ui_types.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/widgets.h"
#include "tests/engine/ui/event_recorder.h"
#include "tests/engine/ui/ui_scene.h"

namespace engine::uitest {
namespace {

class EventRouting : public UiScene {
 protected:
  void SetUp() override {
    UiScene::SetUp();
    Recorder::log = &log_;
    es_ = GameObject::Create("EventSystem")->AddComponent<EventSystem>();
  }
  // The scene is torn down while the log can still take events. The static pointer is cleared
  // afterwards, because log_ dies with the fixture and a later Recorder would write to freed
  // memory.
  void TearDown() override {
    UiScene::TearDown();
    Recorder::log = nullptr;
  }
  // The three flags are pressed in this frame, released in this frame, and held. A press also
  // counts as held, and a release does not.
  void Press(Vector2 p) { es_->ProcessPointer({0, p, true, false, true, {}}); }
  void Move(Vector2 p, bool held) { es_->ProcessPointer({0, p, false, false, held, {}}); }
  void Release(Vector2 p) { es_->ProcessPointer({0, p, false, true, false, {}}); }
  void Tap(Vector2 p) {
    Press(p);
    Release(p);
  }
  std::vector<std::string> Take() { return std::exchange(log_, {}); }

  std::vector<std::string> log_;
  EventSystem* es_ = nullptr;
};

using Events = std::vector<std::string>;

TEST_F(EventRouting, ClickGoesToTheNearestAncestorWithAHandler) {
  GameObject* panel = ImageBox("panel", 0, 0, 200, 200);
  panel->AddComponent<Recorder>();
  // The icon is the front image under the tap, so the events must climb from it to the panel,
  // which records them under its own name.
  ImageBox("icon", 50, 50, 100, 100, panel->transform());  // no handlers of its own
  Tap({60, 60});
  EXPECT_EQ(Take(), (Events{"panel:enter", "panel:select", "panel:down", "panel:up", "panel:click"}));
  Move({300, 250}, false);
  EXPECT_EQ(Take(), (Events{"panel:exit"}));
}

TEST_F(EventRouting, TopmostTargetWinsAndButtonsReportClicks) {
  GameObject* under = ImageBox("under", 0, 0, 200, 200);
  under->AddComponent<Recorder>();
  GameObject* top = ImageBox("top", 0, 0, 100, 100);
  int clicks = 0;
  top->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
  Tap({50, 50});
  EXPECT_EQ(clicks, 1);
  Take();
  // This point lies outside the 100-pixel button but inside the box below it, so the click count
  // must stay at 1.
  Tap({150, 150});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(Take(), (Events{"under:enter", "under:select", "under:down", "under:up", "under:click"}));
}

TEST_F(EventRouting, BlockingGroupDecidesWhoIsHit) {
  GameObject* under = ImageBox("under", 0, 0, 200, 200);
  under->AddComponent<Recorder>();
  GameObject* top = ImageBox("top", 0, 0, 200, 200);
  top->AddComponent<Recorder>();
  auto* group = top->AddComponent<CanvasGroup>();
  ImageBox("topChild", 0, 0, 50, 50, top->transform());

  struct Case {
    bool blocks;
    Vector2 at;
    const char* receiver;
  };
  // The last case taps over topChild, which has no group of its own: the parent's setting must
  // cover it too, or the child would catch the ray and pass the events up to top.
  for (Case c : {Case{true, {100, 100}, "top"}, Case{false, {100, 100}, "under"}, Case{false, {20, 20}, "under"}}) {
    group->blocksRaycasts = c.blocks;
    Tap(c.at);
    Move({390, 290}, false);  // leave, so the next tap starts fresh
    Events got = Take();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), std::string(c.receiver) + ":enter") << "blocks=" << c.blocks;
    EXPECT_NE(std::find(got.begin(), got.end(), std::string(c.receiver) + ":click"), got.end());
  }
}

TEST_F(EventRouting, DragPastThresholdThenDropOnAnotherTarget) {
  GameObject* item = ImageBox("item", 0, 0, 50, 50);
  auto* rec = item->AddComponent<Recorder>();
  GameObject* slot = ImageBox("slot", 200, 0, 250, 50);
  auto* slotRec = slot->AddComponent<Recorder>();

  Press({10, 10});
  Move({15, 10}, true);  // under the 10-pixel threshold: no drag yet
  // The pointer is now 30 pixels from the press, so begindrag and the first drag both come from
  // this one frame. It is still inside the item, whose exit follows on the next move.
  Move({40, 10}, true);
  Move({60, 20}, true);
  // The item follows the pointer (as a drag handler would) and lets rays through, so the drop finds the slot.
  item->AddComponent<CanvasGroup>()->blocksRaycasts = false;
  // Expected order on release: the item hears up, the slot gets the drop, the item's drag ends,
  // and the slot is entered last.
  Release({210, 20});
  Events got = Take();
  EXPECT_EQ(got, (Events{"item:enter", "item:select", "item:down", "item:begindrag", "item:drag", "item:exit",
                         "item:drag", "item:up", "slot:drop", "item:enddrag", "slot:enter"}));
  // The handler sees where the button went down, not (40, 10), where the threshold was passed.
  EXPECT_EQ(rec->pressAtBegin, Vector2(10, 10));
  // This is the step between the last two moves, (60, 20) - (40, 10). The jump to the release
  // point produces no further drag event.
  EXPECT_EQ(rec->lastDelta, Vector2(20, 10));
  EXPECT_EQ(slotRec->dropped, item);
}

TEST_F(EventRouting, SwitchedOffEventSystemDeliversNothing) {
  GameObject* b = ImageBox("b", 0, 0, 100, 100);
  int clicks = 0;
  b->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
  es_->set_enabled(false);
  Tap({50, 50});
  EXPECT_EQ(clicks, 0);
  es_->set_enabled(true);
  // Repeating the same tap shows that the earlier silence came from the disabled system and not
  // from a tap that missed.
  Tap({50, 50});
  EXPECT_EQ(clicks, 1);
}

TEST_F(EventRouting, MouseInputDrivesClicksThroughTheFrameLoop) {
  GameObject* b = ImageBox("b", 0, 0, 100, 100);
  auto* rec = b->AddComponent<Recorder>();
  int clicks = 0;
  b->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
  Input::SetMousePosition({30, 30});
  // Each mouse state gets a frame of its own; setting the button down and up between two frames
  // would leave the event system no press to see.
  player_->RunFrame();
  Input::SetMouseButton(0, true);
  player_->RunFrame();
  Input::SetMouseButton(0, false);
  player_->RunFrame();
  EXPECT_EQ(clicks, 1);
  EXPECT_GE(rec->updates, 2) << "the selected object hears update-selected every frame";
}

// A template's toggle that starts off hides its check mark, whatever order its fields come in.
TEST_F(EventRouting, ATemplateToggleStartingOffHidesItsGraphic) {
  // The fixture does not register the UI types, and the template below names its components by
  // them.
  RegisterUiTypes();
  std::string error;
  auto tpl = BuildTemplate(R"({"name": "T", "components": [{"type": "engine.RectTransform"},
      {"type": "engine.Toggle", "fields": {"isOn": false, "graphic": {"$object": "Mark", "component": "engine.Image"}}}],
      "children": [{"name": "Mark", "components": [{"type": "engine.RectTransform"}, {"type": "engine.Image"}]}]})",
                           nullptr, error);
  ASSERT_TRUE(tpl) << error;
  GameObject* go = Instantiate(tpl.get());
  auto* mark = go->transform()->Find("Mark")->gameObject()->GetComponent<Image>();
  EXPECT_FALSE(mark->enabled());
  go->GetComponent<Toggle>()->set_isOn(true);
  EXPECT_TRUE(mark->enabled());
}

TEST_F(EventRouting, ToggleSliderAndInputFieldReportNewValues) {
  auto* toggle = ImageBox("toggle", 0, 0, 50, 50)->AddComponent<Toggle>();
  std::vector<bool> states;
  toggle->onValueChanged.AddListener([&](bool on) { states.push_back(on); });
  Tap({10, 10});
  Tap({10, 10});
  // The toggle starts on, so the first tap reports false.
  EXPECT_EQ(states, (std::vector<bool>{false, true}));

  auto* slider = ImageBox("slider", 100, 0, 300, 20)->AddComponent<Slider>();
  slider->set_maxValue(10);
  std::vector<float> values;
  slider->onValueChanged.AddListener([&](float v) { values.push_back(v); });
  Press({150, 10});  // a quarter along
  Move({250, 10}, true);
  // Releasing where the pointer already is must not report a third value. The bar runs from x 100
  // to 300, so the two reports are 50 / 200 * 10 = 2.5 and 150 / 200 * 10 = 7.5.
  Release({250, 10});
  ASSERT_EQ(values.size(), 2u);
  EXPECT_NEAR(values[0], 2.5f, 1e-4f);
  EXPECT_NEAR(values[1], 7.5f, 1e-4f);

  auto* field = ImageBox("field", 0, 100, 200, 150)->AddComponent<InputField>();
  std::vector<std::string> edits;
  field->onValueChanged.AddListener([&](std::string t) { edits.push_back(t); });
  Tap({10, 110});
  ASSERT_TRUE(field->isFocused());
  // Each typed character is reported separately, and the backspace must remove the whole
  // three-byte character, not its last byte.
  field->ProcessTyped("a你\b!");
  EXPECT_EQ(edits, (std::vector<std::string>{"a", "a你", "a", "a!"}));
}

TEST_F(EventRouting, WheelScrollsTheScrollRectUnderThePointer) {
  GameObject* view = ImageBox("view", 0, 0, 100, 100);
  GameObject* content = ImageBox("content", 0, -300, 100, 100, view->transform());
  auto* sr = view->AddComponent<ScrollRect>();
  sr->content = Rt(content);
  sr->movementType = ScrollRect::MovementType::Clamped;
  PointerFrame f{0, {50, 50}, false, false, false, {0, -30}};  // wheel down: towards the bottom
  es_->ProcessPointer(f);
  EXPECT_NEAR(Rt(content)->anchoredPosition().y, -300 + 30, 1e-3f);
  // Moving the content down by 100 from -270 would give -370, past the top position of -300, so
  // the clamp has to stop it there.
  f.scroll = {0, 100};
  es_->ProcessPointer(f);
  EXPECT_NEAR(sr->verticalNormalizedPosition(), 1, 1e-4f) << "clamped at the top";
}

}  // namespace
}  // namespace engine::uitest
