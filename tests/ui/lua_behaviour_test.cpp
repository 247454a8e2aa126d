/*
 * Binds script functions to widgets through a LuaBehaviour, fires the widgets' events from C++ and
 * compares what the scripts recorded. The fixture builds the panel and its children, publishes
 * them as Lua globals and defines rec(), whose functions append one line per call to the global
 * log. Calls() returns those lines joined with ";" and empties the log, so consecutive checks see
 * just the calls made in between. LiveHandles() is compared with a count taken earlier, to show
 * when script functions held by the components are released.
 */
#include "ui/lua_behaviour.h"

#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/widgets.h"
#include "tests/ui/ui_fixture.h"
#include "ui/event_trigger_listener.h"

namespace uitest {
namespace {

using engine::GameObject;
using engine::LogLevel;

// A panel with one widget of each kind below it; `panel` is its LuaBehaviour, `p` in scripts.
class PanelTest : public UiFixture {
 protected:
  // The widgets are created before the globals are set, because the loop publishes each object
  // under its own name: the child "Btn" becomes the script variable Btn.
  void SetUp() override {
    UiFixture::SetUp();
    panelObject = GameObject::Create("Panel");
    panelObject->AddComponent<engine::RectTransform>();
    panel = panelObject->AddComponent<LuaBehaviour>();
    btn = Widget<engine::Button>("Btn");
    tog = Widget<engine::Toggle>("Tog");
    input = Widget<engine::InputField>("Input");
    slider = Widget<engine::Slider>("Slider");
    scroll = Widget<engine::ScrollRect>("Scroll");
    // Plain gets no widget component, so it serves both the missing-widget cases and the pointer
    // events, which need none.
    plain = GameObject::Create("Plain", panelObject->transform());
    SetGlobal("p", panel);
    for (auto* go : {btn, tog, input, slider, scroll, plain}) SetGlobal(go->name().c_str(), go);
    // rec() leaves out the value part when the second argument is nil, which lets a test tell
    // "called with the object alone" from "called with an empty array". A table with an x field is
    // printed as a vector, "0.25,1", and other tables as length and items.
    lua->DoString(R"(
      function str(v)
        if type(v) == "table" and v.x then return v.x .. "," .. v.y end
        return tostring(v)
      end
      -- records "<name>[:<value or #array>:<array items>]"
      function rec(tag)
        return function(go, v)
          local s = tag .. ":" .. go.name
          if type(v) == "table" and not v.x then
            local items = {}
            for i = 1, #v do items[i] = str(v[i]) end
            s = s .. ":" .. #v .. ":" .. table.concat(items, ",")
          elseif v ~= nil then
            s = s .. ":" .. str(v)
          end
          log[#log + 1] = s
        end
      end
    )");
  }

  // Creates a child of the panel that carries a RectTransform and the widget W. It reads
  // panelObject, so SetUp must have created that first.
  template <class W>
  GameObject* Widget(const char* name) {
    GameObject* go = GameObject::Create(name, panelObject->transform());
    go->AddComponent<engine::RectTransform>();
    go->AddComponent<W>();
    return go;
  }

  GameObject* panelObject = nullptr;
  LuaBehaviour* panel = nullptr;
  GameObject *btn = nullptr, *tog = nullptr, *input = nullptr, *slider = nullptr, *scroll = nullptr, *plain = nullptr;
};

TEST_F(PanelTest, ClickFormsPassTheObjectAndTheGatheredExtraValues) {
  struct Case {
    const char* args;
    const char* calls;
  };
  // A single boolean selects the form that passes the object alone, whichever value it has.
  // Anything else is gathered into an array: ", 1, 'a'" gives {1, 'a'}, recorded as "c:Btn:2:1,a",
  // and ", false, 2" keeps the boolean as the first item because a second value follows.
  const Case cases[] = {
      {"", "c:Btn:0:"},  // no third argument: the extra-values form with an empty array
      {", true", "c:Btn"}, {", false", "c:Btn"}, {", 1, 'a'", "c:Btn:2:1,a"}, {", false, 2", "c:Btn:2:false,2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    for (const char* op : {"AddClick", "ReAddClick"}) {
      SCOPED_TRACE(op);
      // AddClick ignores an object that already has a binding, so the handle of the previous round
      // must go first.
      panel->ClearClick();
      // ClearClick leaves the listeners on the button, so they are removed here as well; otherwise
      // one press would also run those of earlier rounds.
      btn->GetComponent<engine::Button>()->onClick.RemoveAllListeners();
      lua->DoString(std::string("p:") + op + "(Btn, rec('c')" + c.args + ")");
      btn->GetComponent<engine::Button>()->Press();
      EXPECT_EQ(Calls(), c.calls);
    }
  }
}

TEST_F(PanelTest, FirstBindingOfAnObjectStays) {
  // Tog now carries both a Button and a Toggle, so either binding would find its widget and only
  // the shared buttons table can turn the second one down.
  tog->AddComponent<engine::Button>();
  lua->DoString(R"(
    p:AddClick(Btn, rec('first'))
    p:AddClick(Btn, rec('second'))
    p:AddClick(Tog, rec('click'))
    p:AddToggleClick(Tog, rec('toggle'))
  )");
  btn->GetComponent<engine::Button>()->Press();
  // Invoke raises the event directly, so the result does not depend on the toggle's current state.
  tog->GetComponent<engine::Toggle>()->onValueChanged.Invoke(true);
  EXPECT_EQ(Calls(), "first:Btn:0:");  // the toggle was refused: Tog already sits in buttons
  EXPECT_EQ(panel->buttons.size(), 2u);
}

TEST_F(PanelTest, ReAddClickReplacesTheListenersButPCallKeepsTheFirstHandle) {
  // A listener added from C++ shows that ReAddClick clears the whole onClick event and not just
  // what the panel added.
  btn->GetComponent<engine::Button>()->onClick.AddListener([] { engine::Log::Info("native listener"); });
  lua->DoString("p:AddClick(Btn, rec('old'), true); p:ReAddClick(Btn, rec('new'), true)");
  engine::ScopedLogCapture log;
  btn->GetComponent<engine::Button>()->Press();
  EXPECT_EQ(Calls(), "new:Btn");
  EXPECT_FALSE(log.Contains(LogLevel::Info, "native listener"));
  // PCall looks the handle up in the panel's table, where the first binding stays, while the press
  // runs the new listener. Plain has no entry and nil names no object, so the three calls leave a
  // single record.
  lua->DoString("p:PCall(Btn); p:PCall(Plain); p:PCall(nil)");
  EXPECT_EQ(Calls(), "old:Btn");
}

TEST_F(PanelTest, AbsentObjectsAreIgnoredAndOnlyReAddClickSaysSo) {
  engine::ScopedLogCapture log;
  // Each call must return without raising, since an error would leave DoString as an exception and
  // fail the test. The drag call with "Nowhere" shows that the nil object is noticed before the
  // panel name is looked up, because an unknown name raises. The last call has a valid object but
  // no function, and that must not leave an entry either.
  lua->DoString(R"(
    local f = rec('x')
    p:AddClick(nil, f); p:AddClick(nil, f, true); p:AddToggleClick(nil, f); p:AddInputCommit(nil, f)
    p:AddSliderChange(nil, f); p:AddValueChange(nil, f); p:AddPointerDown(nil, f); p:AddPointerUp(nil, f)
    p:AddDrag(nil, f); p:AddDrag(nil, f, "Nowhere"); p:AddBeginDrag(nil, f); p:AddEndDrag(nil, f); p:AddDrop(nil, f)
    p:AddClick(Btn, nil)
  )");
  EXPECT_EQ(panel->buttons.size(), 0u);
  EXPECT_TRUE(panel->scrollrects.empty());
  EXPECT_TRUE(log.texts(LogLevel::Error).empty());
  lua->DoString("p:ReAddClick(nil, rec('x')); p:ReAddClick(Btn, nil)");
  // Both calls log the same text, even though the second one has an object and lacks only the
  // function.
  EXPECT_EQ(log.texts(LogLevel::Error), (std::vector<std::string>{"Go==NULL", "Go==NULL"}));
}

TEST_F(PanelTest, ReAddClickWithoutAButtonRecordsTheHandleAndLogsTheObject) {
  engine::ScopedLogCapture log;
  lua->DoString("p:ReAddClick(Plain, rec('x'))");
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Plain上面没有Button组件"));
  // The handle is stored before the button is looked up, so the entry exists although nothing can
  // fire it.
  EXPECT_TRUE(panel->buttons.Contains(plain));
}

TEST_F(PanelTest, MissingWidgetRaisesToTheScriptAfterRecording) {
  struct Case {
    const char* call;
    const char* widget;
    // True means the handle goes into buttons, false means it goes into scrollrects; the checks
    // below use it for both containers.
    bool recordedInButtons;
  };
  const Case cases[] = {
      {"p:AddClick(Plain, rec('x'))", "Button", true},
      {"p:AddToggleClick(Plain, rec('x'))", "Toggle", true},
      {"p:AddInputCommit(Plain, rec('x'))", "InputField", true},
      {"p:AddSliderChange(Plain, rec('x'))", "Slider", false},
      {"p:AddValueChange(Plain, rec('x'))", "ScrollRect", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    // Plain would keep its entry from the previous case, and a later binding for it would then be
    // ignored before reaching the missing widget.
    panel->ClearClick();
    panel->scrollrects.clear();
    try {
      lua->DoString(c.call);
      ADD_FAILURE() << "no error raised";
    } catch (const engine::LuaError& e) {
      EXPECT_NE(std::string(e.what()).find(std::string("Plain has no ") + c.widget), std::string::npos) << e.what();
    }
    EXPECT_EQ(panel->buttons.Contains(plain), c.recordedInButtons);
    EXPECT_EQ(panel->scrollrects.size(), c.recordedInButtons ? 0u : 1u);
  }
  // The optional third argument of AddDrag names an object to look up, and a name that is not
  // found raises even though Btn itself is valid.
  EXPECT_THROW(lua->DoString("p:AddDrag(Btn, rec('x'), 'NoSuchPanel')"), engine::LuaError);
}

TEST_F(PanelTest, WidgetEventsCallTheHandleWithTheirValue) {
  lua->DoString(R"(
    p:AddToggleClick(Tog, rec('toggle'))
    p:AddInputCommit(Input, rec('input'))
    p:AddSliderChange(Slider, rec('slider'))
    p:AddValueChange(Scroll, rec('scroll'))
    p:AddPointerDown(Plain, rec('down'))
    p:AddPointerUp(Plain, rec('up'))
  )");
  // Setting the opposite of the current state guarantees a change, so the event fires whatever the
  // toggle starts with. The expected text below reads the resulting state for the same reason.
  tog->GetComponent<engine::Toggle>()->set_isOn(!tog->GetComponent<engine::Toggle>()->isOn());
  input->GetComponent<engine::InputField>()->set_text("hi");
  slider->GetComponent<engine::Slider>()->set_value(0.5f);
  scroll->GetComponent<engine::ScrollRect>()->onValueChanged.Invoke({0.25f, 1});
  engine::PointerEventData e;
  // AddPointerDown and AddPointerUp put this listener on Plain, which had none; the pointer events
  // are then sent to it by hand.
  auto* listener = plain->GetComponent<EventTriggerListener>();
  ASSERT_NE(listener, nullptr);
  listener->OnPointerDown(e);
  listener->OnPointerUp(e);
  EXPECT_EQ(Calls(), std::string("toggle:Tog:") + (tog->GetComponent<engine::Toggle>()->isOn() ? "true" : "false") +
                         ";input:Input:hi;slider:Slider:0.5;scroll:Scroll:0.25,1;down:Plain;up:Plain");
}

TEST_F(PanelTest, ClearedHandlesAreRefusedWhileTheListenersStay) {
  tog->AddComponent<engine::Button>();
  lua->DoString("p:AddClick(Btn, rec('c'), true); p:AddPointerDown(Plain, rec('d')); p:AddClick(Tog, rec('t'))");
  // RemoveClick drops the entry of one object, and Btn's must survive it.
  lua->DoString("p:RemoveClick(Tog)");
  EXPECT_FALSE(panel->buttons.Contains(tog));
  EXPECT_TRUE(panel->buttons.Contains(btn));
  panel->ClearClick();
  // ClearClick empties the pointer-down table along with the buttons.
  EXPECT_EQ(panel->buttons.size() + panel->poinsterDowns.size(), 0u);
  engine::ScopedLogCapture log;
  btn->GetComponent<engine::Button>()->Press();
  engine::PointerEventData e;
  plain->GetComponent<EventTriggerListener>()->OnPointerDown(e);
  EXPECT_EQ(Calls(), "");
  // One error comes from the press and one from the pointer event: both listeners are still
  // connected, find no handle and report it instead of calling the script.
  EXPECT_EQ(log.texts(LogLevel::Error).size(), 2u);
}

TEST_F(PanelTest, ClearValueChangeKeepsTheListLengthAndReleasesOnce) {
  // Counts are compared with this starting value because other handles may already be alive.
  const int before = LiveHandles();
  lua->DoString("local f = rec('s'); p:AddSliderChange(Slider, f); p:AddSliderChange(Slider, f)");
  EXPECT_EQ(LiveHandles(), before + 2);  // duplicates are separate entries
  panel->ClearValueChange();
  EXPECT_EQ(LiveHandles(), before);
  EXPECT_EQ(panel->scrollrects.size(), 2u);
  // The emptied entries are still in the list, so a second clear walks over them again and must
  // not release their handles twice.
  panel->ClearValueChange();
  EXPECT_EQ(LiveHandles(), before);
  EXPECT_EQ(panel->scrollrects.size(), 2u);
}

TEST_F(PanelTest, DestroyingThePanelReleasesEveryHandleItsComponentsHold) {
  const int before = LiveHandles();
  lua->DoString(R"(
    p:AddClick(Btn, rec('c'), 1); p:AddToggleClick(Tog, rec('t')); p:AddInputCommit(Input, rec('i'))
    p:AddSliderChange(Slider, rec('s')); p:AddValueChange(Scroll, rec('v'))
    p:AddPointerDown(Plain, rec('d')); p:AddPointerUp(Plain, rec('u'))
    p:AddDrag(Plain, rec('drag')); p:AddBeginDrag(Plain, rec('b')); p:AddEndDrag(Plain, rec('e'))
    p:AddDrop(Plain, rec('drop')); p:AddDrop(Plain, rec('drop2'))
    EventTriggerListener.Get(Btn).onClick = rec('slot')
  )");
  // Thirteen functions are bound: five on widgets, two for pointer down and up, three for
  // dragging, two drops on the same object and one listener slot. The extra value 1 given to
  // AddClick adds no handle.
  EXPECT_EQ(LiveHandles(), before + 13);
  engine::Destroy(panelObject);
  // The count is taken after a frame has run, so that the destruction and the release of the
  // handles are complete.
  Frames(1);
  EXPECT_EQ(LiveHandles(), before);
}

TEST_F(PanelTest, CallMethodCallsTheFunctionOfTheModuleNamedAfterTheObject) {
  // The global table must have the same name as the panel's object, "Panel", because CallMethod
  // finds the module by that name.
  lua->DoString("Panel = { Hello = function(a) log[#log + 1] = 'hello ' .. a; return 7 end }");
  ScriptResults r = panel->CallMethod("Hello", {engine::LuaValue("x")});
  ASSERT_TRUE(r.has_value());
  ASSERT_EQ(r->size(), 1u);
  EXPECT_EQ((*r)[0].AsNumber(), 7);
  EXPECT_EQ(Calls(), "hello x");
  AppFacade::Instance().RemoveManager(ManagerName::Lua);
  // With the Lua manager gone the result is an empty optional, which differs from a call that
  // returned no values.
  EXPECT_FALSE(panel->CallMethod("Hello").has_value());
}

TEST_F(PanelTest, TypesLetsScriptsAttachAndFindTheComponent) {
  // found is left global on purpose, because the later chunk reads it and could not see a local of
  // this one.
  lua->DoString(R"(
    local go = GameObject.New("Other")
    go:AddComponent(LuaBehaviour.Types())
    found = go:GetComponent(LuaBehaviour.Types()) ~= nil
  )");
  GameObject* other = GameObject::Find("Other");
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other->GetComponent<LuaBehaviour>(), nullptr);
  lua->DoString("log[1] = tostring(found)");
  EXPECT_EQ(Calls(), "true");
}

TEST_F(PanelTest, ListenerSlotsCallWithTheListenersOwnObject) {
  EventTriggerListener* listener = LuaBehaviour::Get(plain);
  // Get accepts an object or its transform and adds a listener only when there is none, so both
  // calls yield the same component.
  EXPECT_EQ(LuaBehaviour::Get(plain->transform()), listener);
  EXPECT_EQ(plain->GetComponents<EventTriggerListener>().size(), 1u);
  using Fire = void (EventTriggerListener::*)(engine::PointerEventData&);
  struct Case {
    const char* slot;
    Fire fire;
  };
  const Case cases[] = {
      {"onEnter", &EventTriggerListener::OnPointerEnter},
      {"onExit", &EventTriggerListener::OnPointerExit},
      {"onDown", &EventTriggerListener::OnPointerDown},
      {"onUp", &EventTriggerListener::OnPointerUp},
      {"onClick", &EventTriggerListener::OnPointerClick},
      {"onSelect", &EventTriggerListener::OnSelect},
      {"onUpdateSelect", &EventTriggerListener::OnUpdateSelected},
  };
  engine::PointerEventData e;
  // Every slot is fired once empty and once filled. The slot is set through the transform form of
  // Get, so the script must reach the same listener that C++ fires.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    (listener->*c.fire)(e);  // empty slot: nothing
    EXPECT_EQ(Calls(), "");
    lua->DoString(std::string("LuaBehaviour.Get(Plain.transform).") + c.slot + " = rec('" + c.slot + "')");
    (listener->*c.fire)(e);
    EXPECT_EQ(Calls(), std::string(c.slot) + ":Plain");
  }
}

}  // namespace
}  // namespace uitest
