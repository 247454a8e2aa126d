/*
 * Checks how DragBehaviour and DropBehaviour turn pointer events into script calls, forwarded
 * scrolling and movement. A test registers Lua functions through the panel, fetches the component
 * this put on the object and, in the drag tests, calls its handlers directly with hand-made
 * events. Results are read from two records: the script log, which Calls() returns joined by
 * semicolons and empties, and the string SpyScroll keeps of the events forwarded to it. Both must
 * be empty before a new case in the same test.
 */
#include "ui/drag_behaviour.h"

#include <gtest/gtest.h>

#include "engine/ui/canvas.h"
#include "engine/ui/event_handlers.h"
#include "engine/ui/rect_transform.h"
#include "tests/ui/ui_fixture.h"

namespace uitest {
namespace {

using engine::GameObject;
using engine::PointerEventData;

// Records the drag events forwarded to it instead of scrolling.
class SpyScroll : public engine::ScrollRect {
 public:
  // Events in order of arrival, so "begin;drag;drag;end;" shows both their number and their
  // sequence.
  std::string seen;
  void OnBeginDrag(PointerEventData&) override { seen += "begin;"; }
  void OnDrag(PointerEventData&) override { seen += "drag;"; }
  void OnEndDrag(PointerEventData&) override { seen += "end;"; }
};

// "Grid" -> "Row" -> "Item" (with a CanvasGroup) under a panel; TeamPanel.ScrollDragCall is recorded.
class DragTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    GameObject* panelObject = GameObject::Create("Panel");
    panel = panelObject->AddComponent<LuaBehaviour>();
    scroll = GameObject::Create("Scroll")->AddComponent<SpyScroll>();
    SetGlobal("p", panel);
    // Handed over as the engine type, since SpyScroll is known to this test alone.
    SetGlobal("scroll", static_cast<engine::ScrollRect*>(scroll));
    // The log entries carry what the tests compare: select('#', ...) counts arguments, so
    // "ScrollDragCall0" means a call with none, and "b:Item@1" is the begin function called for
    // Item with the pointer at x = 1.
    lua->DoString(R"(
      TeamPanel = { ScrollDragCall = function(...) log[#log + 1] = "ScrollDragCall" .. select('#', ...) end }
      function rec(tag)
        return function(go, ev) log[#log + 1] = tag .. ":" .. go.name .. "@" .. ev.position.x end
      end
    )");
  }

  // Only the name of the top object varies, because the grid rule looks at the grandparent. The
  // global Item is pointed at the new object each time, so the same script text works on a fresh
  // item in every case.
  GameObject* MakeItem(const char* grandparent) {
    GameObject* top = GameObject::Create(grandparent);
    GameObject* row = GameObject::Create("Row", top->transform());
    GameObject* item = GameObject::Create("Item", row->transform());
    item->AddComponent<engine::CanvasGroup>();
    SetGlobal("Item", item);
    return item;
  }

  // x mainly serves as a tag that identifies the event in the log; the delta is what the drag
  // direction is decided from.
  static PointerEventData Event(float x, float dx, float dy) {
    PointerEventData e;
    e.position = {x, 0};
    e.delta = {dx, dy};
    return e;
  }

  LuaBehaviour* panel = nullptr;
  SpyScroll* scroll = nullptr;
};

TEST_F(DragTest, SharedGridDragDecidesItsDirectionOnTheFirstStep) {
  struct Case {
    const char* name;
    const char* grandparent;
    engine::Vector2 firstDelta;
    const char* calls;
    const char* forwarded;
    // Expected direction afterwards: 0 when none was decided, 1 for horizontal, 2 for vertical.
    int checkMask;
  };
  // With {-8, 2} the horizontal part is larger, 8 against 2, so both steps go to the scroll list
  // and the script sees only begin and end. With {5, -5} the parts are equal, which counts as
  // vertical: ScrollDragCall runs once, the script gets both steps, and the scroll list has seen
  // nothing but the begin. Outside a grid the same {-8, 2} stays with the script.
  const Case cases[] = {
      {"tie counts as vertical", "Grid", {5, -5}, "b:Item@1;ScrollDragCall0;d:Item@2;d:Item@3;e:Item@4", "begin;", 2},
      {"mostly vertical", "Grid", {1, 9}, "b:Item@1;ScrollDragCall0;d:Item@2;d:Item@3;e:Item@4", "begin;", 2},
      {"mostly horizontal", "Grid", {-8, 2}, "b:Item@1;e:Item@4", "begin;drag;drag;end;", 1},
      {"not in a grid", "List", {-8, 2}, "b:Item@1;d:Item@2;d:Item@3;e:Item@4", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scroll->seen.clear();
    GameObject* item = MakeItem(c.grandparent);
    lua->DoString(
        "p:AddBeginDrag(Item, rec('b'), false, scroll); p:AddDrag(Item, rec('d')); p:AddEndDrag(Item, rec('e'))");
    auto* drag = item->GetComponent<DragBehaviour>();
    ASSERT_NE(drag, nullptr);
    // The second step is strongly vertical, 40 against 0. If the direction were decided anew on
    // each step, the horizontal case would show a "d:Item@3" in the script log.
    PointerEventData e1 = Event(1, 0, 0), e2 = Event(2, c.firstDelta.x, c.firstDelta.y), e3 = Event(3, 0, 40),
                     e4 = Event(4, 0, 0);
    drag->OnBeginDrag(e1);
    drag->OnDrag(e2);
    drag->OnDrag(e3);
    drag->OnEndDrag(e4);
    EXPECT_EQ(Calls(), c.calls);
    EXPECT_EQ(scroll->seen, c.forwarded);
    EXPECT_EQ(drag->checkMask, c.checkMask);  // not reset at the end of the drag
  }
}

TEST_F(DragTest, ObjectWithoutAGrandparentIsNotInAGrid) {
  // The object has no parent at all, so the search for a grid two levels up must cope with finding
  // nothing. The first step is plainly horizontal, 9 against 0, and would go to the scroll list if
  // a grid had been found.
  GameObject* item = GameObject::Create("Loose");
  SetGlobal("Loose", item);
  lua->DoString("p:AddBeginDrag(Loose, rec('b'), true, scroll); p:AddDrag(Loose, rec('d'))");
  auto* drag = item->GetComponent<DragBehaviour>();
  PointerEventData e1 = Event(1, 0, 0), e2 = Event(2, 9, 0);
  drag->OnBeginDrag(e1);
  drag->OnDrag(e2);
  EXPECT_FALSE(drag->mask);
  EXPECT_EQ(Calls(), "b:Loose@1;d:Loose@2");
  EXPECT_EQ(scroll->seen, "");
}

TEST_F(DragTest, PointerBlockingIsRestoredOnlyByAnEndDragHandle) {
  struct Case {
    const char* registration;
    bool blocksAfterDrag;
  };
  const Case cases[] = {
      {"p:AddBeginDrag(Item, rec('b'))", false},
      {"p:AddBeginDrag(Item, rec('b')); p:AddEndDrag(Item, rec('e'))", true},
      {"p:AddDrag(Item, rec('d'))", true},  // no begin-drag handle: the flag is never cleared
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.registration);
    GameObject* item = MakeItem("Grid");
    lua->DoString(c.registration);
    auto* drag = item->GetComponent<DragBehaviour>();
    PointerEventData e = Event(1, 0, 3);
    drag->OnBeginDrag(e);
    // The expected value is taken from the registration text: a case that registers a begin
    // function must have the flag cleared by now, the drag-only case must still have it set.
    EXPECT_EQ(item->GetComponent<engine::CanvasGroup>()->blocksRaycasts,
              std::string(c.registration).find("Begin") == std::string::npos);
    drag->OnDrag(e);
    drag->OnEndDrag(e);
    EXPECT_EQ(item->GetComponent<engine::CanvasGroup>()->blocksRaycasts, c.blocksAfterDrag);
    // The result is not needed; the call empties the log before the next case.
    Calls();
  }
}

TEST_F(DragTest, DragWithAPanelNameMovesTheObjectUnderThePointer) {
  GameObject* surface = GameObject::Create("PanelSurface");
  surface->AddComponent<engine::RectTransform>();
  auto* canvas = surface->AddComponent<engine::Canvas>();
  canvas->renderMode = engine::RenderMode::ScreenSpaceOverlay;
  GameObject* item = GameObject::Create("Item", surface->transform());
  item->AddComponent<engine::RectTransform>();
  SetGlobal("Item", item);
  // The third argument names the object whose canvas is used to place the dragged item.
  lua->DoString("p:AddDrag(Item, rec('d'), 'PanelSurface')");
  auto* drag = item->GetComponent<DragBehaviour>();
  EXPECT_EQ(drag->canvas.get(), canvas);
  PointerEventData e = Event(100, 3, 3);
  // Event() leaves y at 0, so the position is set again to have both axes checked.
  e.position = {100, 50};
  drag->OnDrag(e);
  EXPECT_NEAR(item->transform()->position().x, 100, 1e-3);
  EXPECT_NEAR(item->transform()->position().y, 50, 1e-3);
  EXPECT_EQ(Calls(), "d:Item@100");
}

TEST_F(DragTest, EveryAddDropAddsAnotherDropComponent) {
  GameObject* slot = GameObject::Create("Slot");
  SetGlobal("Slot", slot);
  // The second registration does not replace the first: one drop event reaches both components, in
  // the order they were added.
  lua->DoString("p:AddDrop(Slot, rec('one')); p:AddDrop(Slot, rec('two'))");
  EXPECT_EQ(slot->GetComponents<DropBehaviour>().size(), 2u);
  PointerEventData e = Event(7, 0, 0);
  EXPECT_TRUE(
      engine::ExecuteEvents::Execute<engine::IDropHandler>(slot, [&](engine::IDropHandler& h) { h.OnDrop(e); }));
  EXPECT_EQ(Calls(), "one:Slot@7;two:Slot@7");
}

TEST_F(DragTest, SetDropReleasesTheHandleItReplaces) {
  GameObject* slot = GameObject::Create("Slot");
  SetGlobal("Slot", slot);
  // Taken before anything is registered, so the comparison at the end shows whether a handle was
  // left behind.
  const int before = LiveHandles();
  lua->DoString("p:AddDrop(Slot, rec('one'))");
  auto* drop = slot->GetComponent<DropBehaviour>();
  engine::LuaFunction kept = drop->dropFunc;  // a second holder: only a release drops the reference
  lua->DoString("keep = rec('two')");
  drop->SetDrop(lua->GetFunction("keep"));
  EXPECT_TRUE(kept.released());
  // Destroying the slot must release the second handle as well. The global "keep" still refers to
  // the function, but that is a plain Lua reference and does not add to the count.
  engine::DestroyImmediate(slot);
  EXPECT_EQ(LiveHandles(), before);
}

}  // namespace
}  // namespace uitest
