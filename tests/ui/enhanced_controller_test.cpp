/*
 * Checks the controller that lets Lua scripts feed a recycling list: the scripts register
 * functions for row count, row size, refresh and set-size, and the controller answers the list's
 * questions by calling them. The tests reload the list through ResizeScroller or AddNewRow and
 * then compare the script log with the rows the list holds. The controller has to be the list's
 * data source first, either through Start when a frame runs or through InitDelegate. The rest
 * covers the release of Lua handles, errors in scripts, and access from Lua.
 */
#include "ui/enhanced_controller.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/recycling_scroller.h"
#include "tests/ui/ui_fixture.h"
#include "ui/qv_lua_callback.h"

namespace uitest {
namespace {

using engine::GameObject;
using engine::RecyclingScroller;
using engine::RowView;

// A 600 x 800 list on an overlay canvas, its controller and an inactive row template, all reachable
// from the scripts as `list`, `ctrl` and `tmpl`.
class ControllerTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<engine::Canvas>()->renderMode = engine::RenderMode::ScreenSpaceOverlay;
    list = Rect("List", canvas, 600, 800)->AddComponent<RecyclingScroller>();
    GameObject* row = Rect("Row", canvas, 600, 10);
    row->AddComponent<engine::Image>();
    tmpl = row->AddComponent<RowView>();
    row->SetActive(false);
    // Start makes the controller the data source only when a frame runs, so tests that reload
    // without running one call InitDelegate first.
    ctrl = list->gameObject()->AddComponent<EnhancedController>();
    ctrl->_scroller = list;
    ctrl->_cellViewTemplate = tmpl;
    SetGlobal("list", list);
    SetGlobal("ctrl", ctrl);
    SetGlobal("tmpl", tmpl);
  }
  static GameObject* Rect(const char* name, GameObject* parent, float w, float h) {
    GameObject* go = GameObject::Create(name, parent->transform());
    auto* rt = go->AddComponent<engine::RectTransform>();
    engine::RectLayout l;
    // With both anchors at one point the parent's size adds nothing, so sizeDelta is the plain
    // width and height.
    l.anchorMin = l.anchorMax = {0, 0};
    l.pivot = {0, 0};
    l.sizeDelta = {w, h};
    rt->set_layout(l);
    return go;
  }
  // Rows of 40, 70 and 100 in turn; refresh and set-size record what they were given.
  void ScriptRows(int count) {
    // N stays a script global, so a test can change the row count without registering again. Sizes
    // follow i % 3, so every three rows take 210. Refresh names the view and set-size logs that
    // name: "srow0" can only appear if refresh ran for row 0 before.
    lua->DoString("N = " + std::to_string(count) + R"(
      ctrl:RegisterGetCount(function() return N end)
      ctrl:RegisterGetSize(function(i) return 40 + (i % 3) * 30 end)
      ctrl:RegisterRefresh(function(view, i, cell)
        view.gameObject.name = "row" .. i
        log[#log + 1] = "r" .. i .. "/" .. cell
      end)
      ctrl:RegisterSetSize(function(view, i) log[#log + 1] = "s" .. view.gameObject.name end)
    )");
  }
  // Data indices of the row views the list holds at the moment, in the list's own order.
  std::vector<int> Live() const {
    std::vector<int> out;
    for (RowView* v : list->ActiveRowViews()) out.push_back(v->dataIndex);
    return out;
  }

  RecyclingScroller* list = nullptr;
  RowView* tmpl = nullptr;
  EnhancedController* ctrl = nullptr;
};

TEST_F(ControllerTest, WithoutHandlesTheListHasNoRowsOfNoSize) {
  Frames(1);
  EXPECT_EQ(list->dataSource(), ctrl) << "Start made it the list's data source";
  // Asks the controller from Lua with nothing registered; the missing functions must count as 0
  // and not raise an error.
  lua->DoString("n = ctrl:GetNumberOfCells(list); s = ctrl:GetCellViewSize(list, 3)");
  lua->DoString("log[1] = n .. ',' .. s");
  EXPECT_EQ(Calls(), "0,0");
  ctrl->AddNewRow();
  EXPECT_EQ(list->NumberOfCells(), 0);
  EXPECT_TRUE(Live().empty());

  // A count alone gives rows of size 0: there are rows, but none has anything to show.
  lua->DoString("ctrl:RegisterGetCount(function() return 500 end)");
  ctrl->AddNewRow();
  EXPECT_EQ(list->NumberOfCells(), 500);
  EXPECT_TRUE(Live().empty());
  EXPECT_EQ(list->CreatedCount(), 0);

  // A row view asked for without a refresh handle is still made from the template.
  lua->DoString("v = ctrl:GetCellView(list, 0, 0); log[1] = tostring(v.cellIdentifier == '')");
  EXPECT_EQ(Calls(), "true");
}

TEST_F(ControllerTest, InitDelegateKeepsADataSourceTheListAlreadyHas) {
  struct Other : engine::RecyclingScrollerDataSource {
    int GetNumberOfCells(RecyclingScroller&) override { return 0; }
    float GetCellViewSize(RecyclingScroller&, int) override { return 0; }
    RowView* GetCellView(RecyclingScroller&, int, int) override { return nullptr; }
  } other;
  list->set_dataSource(&other);
  lua->DoString("ctrl:InitDelegate()");
  EXPECT_EQ(list->dataSource(), &other);
  // Clearing the source lets InitDelegate take the free place, and also makes the list forget
  // `other` before that local object goes out of scope.
  list->set_dataSource(nullptr);
  lua->DoString("ctrl:InitDelegate()");
  EXPECT_EQ(list->dataSource(), ctrl);
}

TEST_F(ControllerTest, RowsAreFilledThenSizedAfterTheLayoutWasRecomputed) {
  ctrl->InitDelegate();
  ScriptRows(500);
  // Reloads twice, once with the list stretched to 1440 and once at its own height, so the scripts
  // are called for more rows than remain in the end.
  ctrl->ResizeScroller();
  EXPECT_FLOAT_EQ(list->rectTransform()->rect().height, 800) << "size restored after the 1440 pass";
  EXPECT_FLOAT_EQ(list->rectTransform()->rect().width, 600);
  // Rows 0..20 start before 1440 (row 21 at 1470): the tall pass fills them; the second pass, at 800,
  // keeps rows 0..11 (row 12 starts at 840) and asks for nothing new.
  std::string calls = Calls();
  // The first 19 characters cover row 0 and the start of row 1, enough to show that each row is
  // refreshed and sized before the next one is asked for.
  EXPECT_EQ(calls.substr(0, 19), "r0/0;srow0;r1/1;sro");
  EXPECT_NE(calls.find("r20/20;srow20"), std::string::npos);
  EXPECT_EQ(calls.find("r21/"), std::string::npos);
  EXPECT_EQ(Live(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  EXPECT_EQ(list->ActiveRowViews()[11]->gameObject()->name(), "row11");
}

TEST_F(ControllerTest, AddNewRowFromHalfScrolledReturnsToTheTopAndRebuildsTheRows) {
  ctrl->InitDelegate();
  ScriptRows(500);
  ctrl->ResizeScroller();
  list->SetScrollPosition(list->ScrollSize() / 2);
  // 500 rows of 70 on average make about 35,000, so halfway lies somewhere around row 250. This
  // confirms that the list really was scrolled away from the top.
  ASSERT_GT(Live().front(), 200);
  Calls();
  lua->DoString("N = 501");
  ctrl->AddNewRow();
  EXPECT_FLOAT_EQ(list->ScrollPosition(), 0);
  EXPECT_EQ(list->NumberOfCells(), 501);
  EXPECT_EQ(Live().front(), 0);
  EXPECT_EQ(Calls().substr(0, 11), "r0/0;srow0;") << "rows rebuilt from the first";
  // The tall pass needs 21 rows, 0 to 20. Twice that number is the most the two rebuilds may
  // create; without reuse every reload would add its own set.
  EXPECT_LE(list->CreatedCount(), 2 * 21) << "views reused across the rebuild";
}

TEST_F(ControllerTest, ResizingAfterTheRowsShrankAsksOnlyForRowsThatExist) {
  ctrl->InitDelegate();
  ScriptRows(500);
  ctrl->ResizeScroller();
  // Position 3000 falls in row 43, which starts at 2980. Once N drops to 3 that row no longer
  // exists, so a reload that kept the old position would ask for rows beyond the end.
  list->SetScrollPosition(3000);
  lua->DoString("N = 3; log = {}");
  ctrl->ResizeScroller();
  // Once per reload (at 1440, then at the list's own height), and never a row of the old 500.
  EXPECT_EQ(Calls(), "r0/0;srow0;r1/1;srow1;r2/2;srow2;r0/0;srow0;r1/1;srow1;r2/2;srow2");
  // The three rows take 210 together and fit into the height of 800, so all of them are shown.
  EXPECT_EQ(Live(), (std::vector<int>{0, 1, 2}));
  Frames(2);
  EXPECT_EQ(Calls(), "") << "the size changes of the resize need no more rows";
  EXPECT_EQ(Live(), (std::vector<int>{0, 1, 2}));
}

TEST_F(ControllerTest, RegisteringAgainReleasesTheHeldHandleAndDestructionReleasesAll) {
  int base = LiveHandles();
  ScriptRows(3);
  // One handle for each of the four functions that ScriptRows registers.
  EXPECT_EQ(LiveHandles(), base + 4);
  // A second holder of the same handle, which makes it visible whether replacing the function
  // releases it or only drops the controller's reference.
  engine::LuaFunction held = ctrl->countFunc();
  for (int i = 0; i < 5; ++i) lua->DoString("ctrl:RegisterGetCount(function() return 7 end)");
  EXPECT_TRUE(held.released()) << "the replaced handle is released, not left to the registry";
  EXPECT_EQ(LiveHandles(), base + 4) << "one handle per slot however often it is replaced";
  // Releasing the old registration must not disable the new one, although both refer to the same
  // function.
  lua->DoString("f = function() return 9 end; ctrl:RegisterGetSize(f); ctrl:RegisterGetSize(f)");
  EXPECT_EQ(ctrl->GetCellViewSize(*list, 0), 9) << "the same function registered twice stays callable";
  // The controller sits on the list's own object, so this destroys both and has to release the
  // function in every slot.
  engine::DestroyImmediate(ctrl->gameObject());
  EXPECT_EQ(LiveHandles(), base);
}

TEST_F(ControllerTest, ScriptErrorsAreLoggedAndAnswerAsNoHandle) {
  lua->DoString(R"(
    ctrl:RegisterGetCount(function() error("no count") end)
    ctrl:RegisterGetSize(function() return "tall" end)
  )");
  // The capture starts before the calls. A function that raises an error and one that returns text
  // instead of a number each answer 0 and log one error, hence two errors in total, one of them
  // containing "no count".
  engine::ScopedLogCapture log;
  EXPECT_EQ(ctrl->GetNumberOfCells(*list), 0);
  EXPECT_EQ(ctrl->GetCellViewSize(*list, 0), 0);
  EXPECT_EQ(log.Count("no count"), 1);
  EXPECT_EQ(log.texts(engine::LogLevel::Error).size(), 2u);
  // The references are then removed in turn: without a template there is no row view to return,
  // and without a list AddNewRow logs a message and gives up.
  ctrl->_cellViewTemplate = nullptr;
  EXPECT_EQ(ctrl->GetCellView(*list, 0, 0), nullptr);
  ctrl->_scroller = nullptr;
  ctrl->AddNewRow();
  EXPECT_EQ(log.Count("AddNewRow: no _scroller"), 1);
}

TEST_F(ControllerTest, ScriptsAttachItByTypeAndReadThePointerAndScreen) {
  engine::Input::SetMousePosition({12, 34});
  Frames(1);  // the frame takes the live pointer
  // Setting _scroller to the list and then to nil checks that scripts can also clear the field and
  // read it back as nil. The pointer comes back with a z of 0 added to the two screen coordinates.
  lua->DoString(R"(
    local go = GameObject.New("another")
    local c = go:AddComponent(EnhancedController.GetTypes())
    c._scroller = list; c._scroller = nil
    local cb = QvLuaCallback.New()
    local p = QvLuaCallback.GetPointerPosition()
    log[1] = tostring(c ~= nil and c._scroller == nil)
    log[2] = QvLuaCallback.GetScreenWidth() .. "x" .. QvLuaCallback.GetScreenHeight()
    log[3] = p.x .. "," .. p.y .. "," .. p.z .. "," .. tostring(cb ~= nil)
  )");
  EXPECT_EQ(Calls(), "true;1080x2400;12,34,0,true");
  // The pointer position is shared by all tests in the process, so it is reset before the next one
  // runs.
  engine::Input::Reset();
}

}  // namespace
}  // namespace uitest
