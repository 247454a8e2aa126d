// A panel's script driven by a script: simulated gestures reach the handles the panel bound, and
// pointer event records built by a script reach the drag and drop handles directly.
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/lua/lua_looper.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/input_simulator.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/widgets.h"
#include "tests/ui/ui_fixture.h"

namespace uitest {
namespace {

using engine::GameObject;

// An overlay canvas with a panel of a button, a toggle, a slider, an input field, a draggable item
// and a drop slot, each at its own place on the screen; the objects are globals of the same names.
class ScriptedInput : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    engine::Input::Reset();
    engine::InputSimulator::Reset();
    managerHost->AddComponent<engine::LuaLooper>()->SetState(lua);  // script tasks resume from the frames
    GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<engine::Canvas>()->renderMode = engine::RenderMode::ScreenSpaceOverlay;
    panel = GameObject::Create("Panel", canvas->transform());
    panel->AddComponent<engine::RectTransform>();
    SetGlobal("p", panel->AddComponent<LuaBehaviour>());
    Widget<engine::Button>("Btn", 0);
    Widget<engine::Toggle>("Tog", 1);
    Widget<engine::Slider>("Slider", 2);
    Widget<engine::InputField>("Field", 3);
    Place("Item", 4);
    Place("Slot", 5);
  }
  void TearDown() override {
    engine::InputSimulator::Reset();
    engine::Input::Reset();
    UiFixture::TearDown();
  }

  // Row `row` from the bottom of the screen: 400 x 100 pixels at x 100.
  GameObject* Place(const char* name, int row) {
    GameObject* go = GameObject::Create(name, panel->transform());
    auto* rt = go->AddComponent<engine::RectTransform>();
    engine::RectLayout l;
    l.anchorMin = l.anchorMax = l.pivot = {0, 0};
    l.anchoredPosition = {100, 50 + 150.0f * static_cast<float>(row)};
    l.sizeDelta = {400, 100};
    rt->set_layout(l);
    go->AddComponent<engine::Image>();
    SetGlobal(name, go);
    return go;
  }
  template <class W>
  void Widget(const char* name, int row) {
    Place(name, row)->AddComponent<W>();
  }

  GameObject* panel = nullptr;
};

TEST_F(ScriptedInput, AScriptTaskClicksThroughThePanel) {
  lua->DoString(R"(
    local function rec(tag)
      return function(go, v)
        local shown = (v ~= nil and type(v) ~= "userdata") and ("=" .. tostring(v)) or ""
        log[#log + 1] = tag .. ":" .. go.name .. shown
      end
    end
    p:AddClick(Btn, rec("click"), false)
    p:AddToggleClick(Tog, rec("toggle"))
    p:AddSliderChange(Slider, function(go, v) log[#log + 1] = "slider=" .. math.floor(v * 100 + 0.5) end)
    p:AddInputCommit(Field, rec("edit"))
    p:AddBeginDrag(Item, rec("begin"))
    p:AddEndDrag(Item, rec("end"))
    p:AddDrop(Slot, function(go, ev) log[#log + 1] = "drop:" .. go.name .. " from " .. ev.pointerDrag.name end)

    local S = InputSimulator
    finished = false
    StartCoroutine(function()
      S.Click(Btn)
      S.Click(Tog)
      WaitUntil(S.IsIdle)
      log[#log + 1] = "idle"
      local left, mid = S.ScreenPointOf(Slider), S.ScreenPointOf(Slider)
      left.x = left.x - 200
      S.Drag(left, mid, 2)  -- from the slider's left end to its middle
      S.Click(Field)
      S.Type("ok")
      S.Drag(Item, Slot, 3)
      WaitUntil(S.IsIdle)
      finished = true
    end)
  )");
  ASSERT_TRUE(player->RunUntil(
      [&] {
        lua->DoString("done = finished");
        lua_getglobal(lua->L(), "done");
        const bool done = lua_toboolean(lua->L(), -1);
        lua_pop(lua->L(), 1);
        return done;
      },
      200));
  // The item lets rays through while dragged (begin-drag handle), so the drop finds the slot.
  EXPECT_EQ(Calls(),
            "click:Btn;toggle:Tog=false;idle;slider=25;slider=50;edit:Field=o;edit:Field=ok;"
            "begin:Item;drop:Slot from Item;end:Item");
}

TEST_F(ScriptedInput, ScriptBuiltRecordsReachTheHandlersThatTakeOne) {
  lua->DoString(R"(
    local function rec(tag)
      return function(go, ev) log[#log + 1] = tag .. ":" .. go.name .. "@" .. ev.position.x .. "," .. ev.delta.y end
    end
    p:AddBeginDrag(Item, rec("begin"))
    p:AddDrag(Item, rec("drag"))
    p:AddEndDrag(Item, rec("end"))
    p:AddDrop(Slot, rec("drop"))
    local clicks = 0
    p:AddClick(Btn, function() clicks = clicks + 1 end, false)

    local ev = PointerEventData.New(EventSystem.current)
    ev.position = Vector2.New(7, 0)
    ev.pressPosition = Vector2.New(1, 2)
    ev.delta = Vector2.New(0, -3)
    ev.button = InputButton.Right
    ev.pointerPress = Btn
    ev.pointerEnter = Slot
    ev.pressEventCamera = nil
    assert(ev.pressPosition.y == 2 and ev.button == InputButton.Right)
    assert(ev.pointerPress == Btn and ev.pointerEnter == Slot and ev.pressEventCamera == nil)
    local drag = Item:GetComponent("DragBehaviour")
    drag:OnBeginDrag(ev)
    drag:OnDrag(ev)
    drag:OnEndDrag(ev)
    Slot:GetComponent("DropBehaviour"):OnDrop(ev)
    Btn:GetComponent("Button"):OnPointerClick(ev)
    assert(clicks == 1, "the button's click listeners ran")
  )");
  EXPECT_EQ(Calls(), "begin:Item@7,-3;drag:Item@7,-3;end:Item@7,-3;drop:Slot@7,-3");
}

}  // namespace
}  // namespace uitest
