/*
 * Runs NpcTool in a player's frame loop over a scratch project folder and checks the objects, the
 * log and the table file it leaves. Make builds the object tree, fills the tool's references and
 * runs one frame, so Start has listed the templates and read or created the table when it returns.
 * From there AlterCurrentShow records the four portraits' placements under a name, SaveAllNpcData
 * writes the records out and LoadAllNpcData lists the templates again. Mouse input is set before a
 * frame runs, because the frame is what takes it in.
 */
#include "data/npc_tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/io/file_util.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_runtime.h"
#include "engine/ui/ui_types.h"
#include "engine/ui/widgets.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using engine::GameObject;
using engine::LogLevel;

const std::string kHeader = std::string(npc_table::kHeader) + "\n";
constexpr const char* kReadError = "无法读取 tempNpcPos.csv!!!";

GameObject* Child(GameObject* parent, const char* name) { return GameObject::Create(name, parent->transform()); }

// The tool's object with the views and portraits below it, as the tool scene lays them out, over a
// project folder <scratch>/proj with its asset folder Assets/ and two NPC templates.
class NpcToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::RegisterUiTypes();
    player = std::make_unique<engine::Player>(std::make_unique<engine::VirtualClock>());
    engine::UIRuntime::Install(*player);  // input is taken each frame
    engine::Input::Reset();
    // Two templates with different endings and one file that is not a template. The tests expect a
    // count of 2 and the bare names Lihua and Wang, so both endings have to be stripped.
    dir.Write("proj/Assets/Res/Npc/Lihua.template.json", "{}");
    dir.Write("proj/Assets/Res/Npc/Wang.prefab.json", "{}");
    dir.Write("proj/Assets/Res/Npc/notes.txt", "not a template");
  }
  void TearDown() override {
    player.reset();
    engine::Input::Reset();
  }

  fs::path Table() const { return dir / "proj/tempNpcPoc.csv"; }

  // Builds the tree and starts the tool (its Start runs on the first frame).
  NpcTool* Make() {
    // Make does not assign cityView, neitangView, zengliView or the two zengRoot fields, yet the
    // layout test reads them. The tool fills them from this tree, so its names and nesting must
    // stay in step with the tool.
    GameObject* root = GameObject::Create("Tool");
    GameObject* city = Child(root, "city");
    GameObject* cityObj = Child(Child(Child(city, "roleImg"), "img"), "cityObj");
    GameObject* nei = Child(root, "neitang");
    GameObject* neiObj = Child(Child(nei, "npc"), "neiObj");
    GameObject* zeng = Child(root, "zengli");
    GameObject* left = Child(zeng, "Left");
    GameObject* right = Child(zeng, "Right");
    right->SetActive(false);
    Child(zeng, "UI");
    GameObject* list = Child(root, "list");
    GameObject* grid = Child(list, "grid");
    list->SetActive(false);
    GameObject* item = Child(root, "item");
    item->AddComponent<engine::Button>();
    Child(item, "label")->AddComponent<engine::Text>();
    // The template item is hidden, so the check that list entries are active shows that they are
    // switched on separately.
    item->SetActive(false);
    GameObject* label = Child(root, "pos");

    // The fields are set between adding the component and the first frame, since Start already
    // uses them in that frame.
    auto* t = root->AddComponent<NpcTool>();
    // Forward slashes on every platform keep the later path comparisons exact.
    t->assetFolder = (dir / "proj/Assets").generic_string();
    t->scrollView = engine::Ref<GameObject>(list);
    t->listGrid = engine::Ref<GameObject>(grid);
    t->scrollItem = engine::Ref<GameObject>(item);
    t->txtPos = engine::Ref<engine::Text>(label->AddComponent<engine::Text>());
    t->cityObj = engine::Ref<GameObject>(cityObj);
    t->neiObj = engine::Ref<GameObject>(neiObj);
    t->zengObj_left = engine::Ref<GameObject>(Child(left, "zengObj_left"));
    t->zengObj_right = engine::Ref<GameObject>(Child(right, "zengObj_right"));
    // showObj is the portrait that dragging moves; the tool starts with the city one.
    t->showObj = t->cityObj;
    player->RunFrame();
    return t;
  }

  // x and y share one scale because a recorded placement has a single scale value.
  static void Place(const engine::Ref<GameObject>& go, float x, float y, float scale) {
    go->transform()->set_localPosition({x, y, 0});
    go->transform()->set_localScale({scale, scale, 1});
  }

  qv_test::ScratchDir dir{"qv_npc_tool"};
  std::unique_ptr<engine::Player> player;
};

// The marker keeps a missing file apart from an empty one, which matters where the new table is
// expected to be "".
std::string Read(const fs::path& p) { return engine::ReadAllText(p).value_or("<missing>"); }

TEST(NpcToolPaths, TheTableGoesBesideTheAssetFolder) {
  struct Case {
    const char* folder;
    const char* table;
  };
  // The last folder name is replaced whatever it is, so /srv/app gives /srv/tempNpcPoc.csv. A
  // trailing slash is ignored and backslashes come out as forward slashes.
  const Case cases[] = {
      {"/work/proj/Assets", "/work/proj/tempNpcPoc.csv"},
      {"/work/proj/Assets/", "/work/proj/tempNpcPoc.csv"},
      // Only the folder's own name is replaced, never an "Assets" higher up.
      {"/home/Assets/proj/Assets", "/home/Assets/proj/tempNpcPoc.csv"},
      {"/srv/MyAssets", "/srv/tempNpcPoc.csv"},
      {"/srv/app", "/srv/tempNpcPoc.csv"},
      {"C:\\games\\proj\\Assets", "C:/games/proj/tempNpcPoc.csv"},
  };
  for (const Case& c : cases) EXPECT_EQ(NpcTool::TablePathFor(c.folder, "tempNpcPoc.csv"), c.table) << c.folder;
}

TEST_F(NpcToolTest, StartListsTheTemplatesAndCreatesAMissingTableWithoutAnError) {
  // Capturing has to begin before Make, because Start logs during the frame that Make runs.
  engine::ScopedLogCapture log;
  NpcTool* t = Make();
  EXPECT_EQ(t->SkeletonPath, (dir / "proj/Assets/Res/Npc").generic_string());
  EXPECT_EQ(t->npcTablePath, Table().generic_string());
  EXPECT_TRUE(log.Contains(LogLevel::Info, "check filles length 2"));
  EXPECT_TRUE(log.Contains(LogLevel::Info, Table().generic_string()));
  EXPECT_TRUE(log.texts(LogLevel::Error).empty());
  // A newly created table has no content, not even the header, which first appears with a save.
  EXPECT_EQ(Read(Table()), "");
  EXPECT_TRUE(t->npcPosDic().empty());

  std::vector<std::string> names, labels;
  for (engine::Transform* ch : t->listGrid->transform()->children()) {
    names.push_back(ch->gameObject()->name());
    labels.push_back(ch->gameObject()->GetComponentInChildren<engine::Text>(true)->text());
    EXPECT_TRUE(ch->gameObject()->activeSelf());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Lihua", "Wang"}));
  EXPECT_EQ(labels, names);

  // Picking an item hides the list and names the portrait; loading again does not double the list.
  t->OnClickNpcList();
  EXPECT_TRUE(t->scrollView->activeSelf());
  t->listGrid->transform()->children()[1]->gameObject()->GetComponent<engine::Button>()->Press();
  EXPECT_FALSE(t->scrollView->activeSelf());
  EXPECT_EQ(t->lhName, "Wang");
  t->LoadAllNpcData();
  // The count is taken a frame later, once the rebuilt list has settled.
  player->RunFrame();
  EXPECT_EQ(t->listGrid->transform()->children().size(), 2u);
}

TEST_F(NpcToolTest, RecordSaveAndReadBackInANewTool) {
  NpcTool* t = Make();
  {
    engine::ScopedLogCapture log;
    t->SaveAllNpcData();
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "保存成功!!!"));
  }
  EXPECT_EQ(Read(Table()), kHeader) << "an empty map writes the header only";

  // Four different placements reveal the slot order in the saved row: cityObj, zengObj_left,
  // neiObj, zengObj_right.
  Place(t->cityObj, 12.7f, -3.2f, 0.85f);
  Place(t->zengObj_left, 1, 2, 1);
  Place(t->neiObj, -5, 5, 0.5f);
  Place(t->zengObj_right, 100, 200, 2);
  // An empty name records nothing, so no nameless row can reach the table.
  t->AlterCurrentShow("");
  EXPECT_TRUE(t->npcPosDic().empty());
  t->AlterCurrentShow("Lihua");
  // Moving the city portrait makes the second Lihua record differ from the first. The saved row
  // must show 10000,1000,1000 and still stand before Wang.
  Place(t->cityObj, 0, 0, 1);
  t->AlterCurrentShow("Wang");
  t->AlterCurrentShow("Lihua");  // replaces the earlier record, keeps its place
  t->SaveAllNpcData();
  EXPECT_EQ(Read(Table()), kHeader +
                               "Lihua,10000,1000,1000,10000,1001,1002,5000,995,1005,20000,1100,1200, \n"
                               "Wang,10000,1000,1000,10000,1001,1002,5000,995,1005,20000,1100,1200, \n");

  // Fractions again, so that reading the table back shows the rounding: 12.7 returns as 12 and
  // -3.2 as -4.
  Place(t->cityObj, 12.7f, -3.2f, 0.85f);
  t->AlterCurrentShow("Lihua");
  t->SaveAllNpcData();
  // The first tool is gone before the second is built, so the second knows just what the file
  // holds.
  engine::Destroy(t->gameObject());
  player->RunFrame();
  engine::ScopedLogCapture log;
  NpcTool* again = Make();
  EXPECT_TRUE(log.texts(LogLevel::Error).empty());
  const NpcPlacements* p = again->npcPosDic().Find("Lihua");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ((*p)[CITY_INDEX], (NpcPlacement{12, -4, 0.85f}));
  EXPECT_EQ((*p)[ZENGLI_2_INDEX], (NpcPlacement{100, 200, 2}));
  EXPECT_NE(again->npcPosDic().Find("Wang"), nullptr);
}

TEST_F(NpcToolTest, TheTableIsReadOnceAndABadRowStopsTheReading) {
  const std::string row = ",10000,1000,1000,10000,1000,1000,10000,1000,1000,10000,1000,1000, \n";
  // The repeated A is the bad row. A and B are kept from before it, and C after it is not read.
  dir.Write("proj/tempNpcPoc.csv", kHeader + "A" + row + "B" + row + "A" + row + "C" + row);
  engine::ScopedLogCapture log;
  NpcTool* t = Make();
  // Comparing the whole list shows that the bad row is reported once and nothing else is.
  EXPECT_EQ(log.texts(LogLevel::Error), std::vector<std::string>{kReadError});
  EXPECT_NE(t->npcPosDic().Find("A"), nullptr);
  EXPECT_NE(t->npcPosDic().Find("B"), nullptr);
  EXPECT_EQ(t->npcPosDic().Find("C"), nullptr);

  // With entries held, loading lists again but does not read (or complain) again.
  log.Clear();
  // The file is still bad, so a second read would log the error again. The A and B entries already
  // held are what make the tool skip it.
  t->LoadAllNpcData();
  EXPECT_TRUE(log.texts(LogLevel::Error).empty());
  EXPECT_TRUE(log.Contains(LogLevel::Info, "check filles length 2"));
}

TEST_F(NpcToolTest, AFailedSaveKeepsTheOldTable) {
  NpcTool* t = Make();
  const std::string old = kHeader + "Old,10000,1000,1000,10000,1000,1000,10000,1000,1000,10000,1000,1000, \n";
  // Written after Make, which has just created an empty table, so there is known content that a
  // failed save could damage.
  dir.Write("proj/tempNpcPoc.csv", old);
  struct Case {
    const char* what;
    std::function<void()> spoil;
    fs::path kept;
  };
  const Case cases[] = {
      {"a position that cannot be written", [&] { Place(t->neiObj, std::numeric_limits<float>::infinity(), 0, 1); },
       Table()},
      {"the table's place is a folder",
       [&] {
         // The cases share one tool, so this one puts the portrait back to a finite position.
         // Otherwise the save would fail on the infinity again and not get as far as the folder.
         Place(t->neiObj, 0, 0, 1);
         t->npcTablePath = (dir / "proj/folder").generic_string();
         // The file inside keeps the folder from being empty, and its content shows whether the
         // save disturbed it.
         dir.Write("proj/folder/inside.txt", "x");
       },
       dir / "proj/folder/inside.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.spoil();
    // Records the spoiled state, so it has to come after spoil. In the second case it also
    // overwrites the New entry that held infinity.
    t->AlterCurrentShow("New");
    const std::string before = Read(c.kept);
    engine::ScopedLogCapture log;
    t->SaveAllNpcData();
    EXPECT_EQ(log.texts(LogLevel::Error), std::vector<std::string>{"保存失败!!!"});
    EXPECT_FALSE(log.Contains(LogLevel::Warning, "保存成功!!!"));
    EXPECT_EQ(Read(c.kept), before);
    EXPECT_EQ(Read(Table()), old);
  }
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir / "proj")) left.push_back(e.path().filename().string());
  // Directory iteration has no fixed order, so the names are sorted before the exact comparison,
  // which would show a leftover file.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"Assets", "folder", "tempNpcPoc.csv"})) << "no temporary file left";
}

TEST_F(NpcToolTest, LayoutsShowTheirViewAndPickThePortrait) {
  NpcTool* t = Make();
  // Gives one letter for each visible view, so a result of "n" also proves that the other two are
  // hidden.
  auto shown = [&] {
    return std::string(t->cityView->activeSelf() ? "c" : "") + (t->neitangView->activeSelf() ? "n" : "") +
           (t->zengliView->activeSelf() ? "z" : "");
  };
  GameObject* ui = t->zengliView->transform()->Find("UI")->gameObject();
  t->OnClickSwitch2Neitang();
  EXPECT_EQ(shown(), "n");
  EXPECT_EQ(t->showObj.get(), t->neiObj.get());
  t->OnClickSwitch2Zm();
  EXPECT_EQ(shown(), "z");
  EXPECT_EQ(t->smode, ShowMode::ZengLi);
  EXPECT_EQ(t->showObj.get(), t->zengObj_left.get());
  // Switches between the left and right sides; the UI child is visible with the left one and
  // hidden with the right.
  t->SwitchZengLiView();
  EXPECT_FALSE(t->zengRoot_left->activeSelf());
  EXPECT_TRUE(t->zengRoot_right->activeSelf());
  EXPECT_FALSE(ui->activeSelf());
  EXPECT_EQ(t->showObj.get(), t->zengObj_right.get());
  // Applying the layout again must follow the side that is showing and not go back to the left
  // one.
  t->ChangeViewActive();
  EXPECT_EQ(t->showObj.get(), t->zengObj_right.get()) << "the right side stays picked while shown";
  t->SwitchZengLiView();
  EXPECT_TRUE(ui->activeSelf());
  EXPECT_EQ(t->showObj.get(), t->zengObj_left.get());
  t->OnClickSwitch2City();
  EXPECT_EQ(shown(), "c");
  EXPECT_EQ(t->showObj.get(), t->cityObj.get());
}

TEST_F(NpcToolTest, DraggingMovesThePortraitTenUnitsAFrameAndTheLabelFollows) {
  NpcTool* t = Make();
  t->lhName = "Lihua";
  Place(t->cityObj, 12.7f, -3.2f, 0.85f);
  auto pos = [&] { return t->cityObj->transform()->localPosition(); };
  engine::Input::SetMousePosition({100, 100});
  // Position and button are both set before the frame. That frame notes where the drag starts, so
  // movement can begin with the next one.
  engine::Input::SetMouseButton(0, true);
  player->RunFrame();
  EXPECT_FLOAT_EQ(pos().x, 12.7f) << "the press starts the drag, no move yet";
  engine::Input::SetMousePosition({103, 104});  // 3-4-5: the move's length does not matter
  player->RunFrame();
  // The mouse moved by (3, 4), a length of 5, so the direction is (0.6, 0.8) and ten units along
  // it are (6, 8).
  EXPECT_FLOAT_EQ(pos().x, 12.7f + 6);
  EXPECT_FLOAT_EQ(pos().y, -3.2f + 8);
  player->RunFrame();  // the mouse rests: no move
  EXPECT_FLOAT_EQ(pos().x, 12.7f + 6);
  // The button is released and the mouse jumps before the same frame. The second frame would
  // reveal a drag that was still going on.
  engine::Input::SetMouseButton(0, false);
  engine::Input::SetMousePosition({300, 104});
  player->RunFrame();
  player->RunFrame();
  EXPECT_FLOAT_EQ(pos().x, 12.7f + 6) << "the release ends the drag";
  // The label adds 1000 and then drops the fraction: 12.7 + 6 gives 1018 and -3.2 + 8 = 4.8 gives
  // 1004. The scale is shown as it is, not times 10000 as in the table.
  EXPECT_EQ(t->txtPos->text(), "Lihua\n动态立绘位置:\nX:1018\nY:1004\nScale:0.85");
  struct Case {
    NpcPlacement p;
    const char* xys;  // the last three lines
  };
  // The offset comes before the cut: -3.2 + 1000 = 996.8 shows 996, where cutting first would give
  // 997. Below zero the cut goes up, so -1999.5 + 1000 = -999.5 shows -999.
  const Case cases[] = {
      {{12.7f, -3.2f, 0.85f}, "X:1012\nY:996\nScale:0.85"},
      {{-1000.5f, -1999.5f, 2}, "X:0\nY:-999\nScale:2"},  // the integer part: toward zero
  };
  for (const Case& c : cases) EXPECT_EQ(NpcTool::PosText("A", c.p), std::string("A\n动态立绘位置:\n") + c.xys);
}

}  // namespace
