// The NPC placement tool scene: qvclient opens it with --start-scene and draws it, and a designer's
// session on the booted client (list, drag, name, record, save) writes the table beside the asset
// folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "data/npc_tool.h"
#include "engine/assets/texture2d.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/render/frame_buffer.h"
#include "engine/ui/input_simulator.h"
#include "engine/ui/text.h"
#include "tests/e2e/support/e2e_fixture.h"
#include "tests/support/client_fixture.h"

namespace e2e {
namespace {

using qvpack_test::ReadFile;
using qvpack_test::WriteFile;

const std::string kHeader =
    "Name,CityScale,CityX,CityY,ShangCiScale,ShangCiX,ShangCiY,NeiTangScale,NeiTangX,NeiTangY,ZongTangScale,"
    "ZongTangX,ZongTangY,Desc\n";
const std::string kRow = ",8500,1012,996,10000,1000,1000,10000,1000,1000,10000,1000,1000, \n";

// Within a few steps of the scene's colours: the city view (0.2, 0.3, 0.5) and its portrait (0.95, 0.6, 0.2).
bool Near(int r, int g, int b, int er, int eg, int eb) {
  return std::abs(r - er) <= 4 && std::abs(g - eg) <= 4 && std::abs(b - eb) <= 4;
}
template <class C>
bool CityBlue(C c) {
  return Near(c.r, c.g, c.b, 51, 77, 128);
}
template <class C>
bool Portrait(C c) {
  return Near(c.r, c.g, c.b, 242, 153, 51);
}

void WriteNpcTemplates(const fs::path& assets) {
  WriteFile(assets / "Res/Npc/Lihua.template.json", "{}");
  WriteFile(assets / "Res/Npc/Wang.prefab.json", "{}");
  WriteFile(assets / "Res/Npc/readme.txt", "not a template");
}

class NpcToolE2e : public E2eTest {};

TEST_F(NpcToolE2e, QvclientOpensTheToolSceneAndDrawsTheCityLayout) {
  if (!HaveClient()) QV_SKIP_OR_FAIL(qv_test::kMissingClient);
  const fs::path assets = *this / "proj/Assets";
  WriteNpcTemplates(assets);
  const fs::path shot = *this / "shot.png";
  ClientRun run = RunClient({"--app-dir", assets.string(), "--persistent-dir", (*this / "persistent").string(),
                             "--event-log", (*this / "events.jsonl").string(), "--start-scene", "NpcTool",
                             "--max-frames", "3", "--screen", "1080x1920", "--screenshot", shot.string()},
                            "tool");
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(run.events.Logged("check filles length 2")) << run.events.Summary();
  const fs::path table = *this / "proj/tempNpcPoc.csv";
  EXPECT_TRUE(run.events.Logged(table.generic_string()));
  EXPECT_TRUE(run.events.Logs("error").empty()) << run.events.Summary();
  ASSERT_TRUE(fs::exists(table));
  EXPECT_EQ(ReadFile(table), "") << "a missing table is created empty";

  engine::Texture2D tex(1, 1);
  const std::string png = ReadFile(shot);
  ASSERT_TRUE(tex.LoadImage(engine::Bytes(png.begin(), png.end())));
  ASSERT_EQ(tex.width(), 1080);
  const std::vector<engine::Color32> pixels = tex.GetPixels32();
  // The canvas is 2160 units high on 1920 pixels; the portrait (300 x 600 units) stands 100 units
  // below the middle: x 407..673, y 604..1138 in pixels from the bottom.
  auto px = [&](int x, int y) { return pixels[static_cast<size_t>(y) * 1080 + x]; };
  EXPECT_TRUE(Portrait(px(540, 871)));
  EXPECT_TRUE(Portrait(px(420, 620)));
  EXPECT_TRUE(CityBlue(px(380, 871)));
  EXPECT_TRUE(CityBlue(px(540, 1400)));
}

// The booted client with the tool scene as its start scene, driven through the real input path.
class NpcToolSession : public ::testing::Test {
 protected:
  void SetUp() override {
    ClientOptions o;
    o.isUpdate = false;
    o.startScene = "NpcTool";
    client = std::make_unique<ClientFixture>(o);
    WriteNpcTemplates(client->appDir());
    WriteFile(table(), kHeader + "Old" + kRow);
    engine::InputSimulator::Reset();
    client->Boot();
    client->RunFrames(2);
    tool = engine::FindObjectOfType<NpcTool>();
    ASSERT_NE(tool, nullptr);
  }
  void TearDown() override {
    engine::InputSimulator::Reset();
    client.reset();
  }

  // The table goes beside the asset folder (qvclient's --app-dir), which is the fixture's app folder.
  fs::path table() const { return client->appDir().parent_path() / "tempNpcPoc.csv"; }
  engine::GameObject* Find(const std::string& path) {
    engine::Transform* t = tool->transform()->Find(path);
    EXPECT_NE(t, nullptr) << path;
    return t ? t->gameObject() : nullptr;
  }
  void Play() {
    ASSERT_TRUE(client->RunUntil([] { return !engine::InputSimulator::busy(); }, 300));
    client->RunFrames(1);
  }
  void ClickOn(const std::string& path) {
    engine::InputSimulator::Click(engine::InputSimulator::ScreenPointOf(Find(path)));
    Play();
  }

  std::unique_ptr<ClientFixture> client;
  NpcTool* tool = nullptr;
};

TEST_F(NpcToolSession, DragRecordSaveWritesTheTableAndTheLabelShowsThePlacement) {
  EXPECT_EQ(tool->npcTablePath, table().generic_string());
  ASSERT_NE(tool->npcPosDic().Find("Old"), nullptr) << "the table is read at start";

  ClickOn("top/btnList");
  ASSERT_TRUE(tool->scrollView->activeSelf());
  ClickOn("list/Viewport/listGrid/Wang");
  EXPECT_FALSE(tool->scrollView->activeSelf());
  EXPECT_EQ(tool->lhName, "Wang");

  // Five moves to the right: five steps of 10 units, whatever the pixels moved.
  engine::GameObject* portrait = tool->cityObj.get();
  const engine::Vector2 from = engine::InputSimulator::ScreenPointOf(portrait);
  engine::InputSimulator::Drag(from, {from.x + 37, from.y}, 5);
  Play();
  EXPECT_FLOAT_EQ(portrait->transform()->localPosition().x, 50);
  EXPECT_FLOAT_EQ(portrait->transform()->localPosition().y, 0);
  EXPECT_EQ(tool->txtPos->text(), "Wang\n动态立绘位置:\nX:1050\nY:1000\nScale:1");

  // The portrait is drawn where it was dragged: its old left edge shows the view, its new right edge
  // shows the portrait.
  const engine::Vector2 now = engine::InputSimulator::ScreenPointOf(portrait);
  const float shift = now.x - from.x;
  ASSERT_GT(shift, 10);
  const engine::FrameBuffer& fb = engine::DrawnFrame();
  const float halfWidth = shift / 50 * 150;  // the portrait is 300 units wide
  const int y = static_cast<int>(now.y);
  EXPECT_TRUE(CityBlue(fb.GetPixel(static_cast<int>(from.x - halfWidth + shift / 2), y)));
  EXPECT_TRUE(Portrait(fb.GetPixel(static_cast<int>(now.x + halfWidth - shift / 2), y)));
  EXPECT_TRUE(Portrait(fb.GetPixel(static_cast<int>(now.x), y)));

  ClickOn("top/btnRecord");  // no name typed: the NPC picked in the list
  ClickOn("top/nameInput");
  engine::InputSimulator::Type("Lihua\n");
  Play();
  ClickOn("top/btnRecord");
  engine::ScopedLogCapture log;
  ClickOn("top/btnSave");
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "保存成功!!!"));
  const std::string moved = ",10000,1050,1000,10000,1000,1000,10000,1000,1000,10000,1000,1000, \n";
  EXPECT_EQ(ReadFile(table()), kHeader + "Old" + kRow + "Wang" + moved + "Lihua" + moved);

  // Loading again lists the NPCs but keeps the records held: the table is read once.
  ClickOn("top/btnLoad");
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "check filles length 2"));
  EXPECT_TRUE(log.texts(engine::LogLevel::Error).empty());
  EXPECT_NE(tool->npcPosDic().Find("Lihua"), nullptr);
}

}  // namespace
}  // namespace e2e
