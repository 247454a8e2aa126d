#include "ui/video.h"

#include "engine/assets/template.h"
#include "engine/core/scene.h"
#include "engine/video/video_clip_writer.h"
#include "tests/support/scratch_dir.h"
#include "tests/ui/ui_fixture.h"

namespace uitest {
namespace {

using engine::GameObject;
using engine::VideoPlayer;

// Two pictures at 10 fps: a clip that ends 0.2 s after it starts.
class VideoTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    lua->DoString("CreatePanel = {OnVideoEnd = function(...) table.insert(log, 'end/' .. select('#', ...)) end}");
    engine::VideoClipOptions options;
    options.colors = {{200, 0, 0}, {0, 200, 0}};
    std::string error;
    ASSERT_TRUE(engine::WriteVideoClip(clip, options, error)) << error;
  }
  // An object with a player of the clip and a `video`, started.
  std::pair<VideoPlayer*, video*> Make() {
    GameObject* go = GameObject::Create("intro");
    auto* player = go->AddComponent<VideoPlayer>();
    player->url = clip;
    auto* v = go->AddComponent<video>();
    Frames(1);
    return {player, v};
  }

  qv_test::ScratchDir dir{"qv_ui_video"};
  std::string clip = dir.File("intro.mkv");
};

TEST_F(VideoTest, EachEndOfTheClipCallsTheScriptOnceWithoutArguments) {
  auto [player, v] = Make();
  EXPECT_EQ(v->mvideo.get(), player);
  player->Play();
  Frames(10);
  EXPECT_EQ(Calls(), "") << "0.17 s into a 0.2 s clip";
  Frames(5);
  EXPECT_EQ(Calls(), "end/0");
  player->Play();
  Frames(30);
  EXPECT_EQ(Calls(), "end/0");
}

TEST_F(VideoTest, OnVideoStopStopsTheClipSoNoEndIsReported) {
  auto [player, v] = Make();
  player->Play();
  Frames(3);
  // By name, as a widget bound in a template calls it.
  v->gameObject()->SendMessage("OnVideoStop");
  EXPECT_FALSE(player->isPlaying());
  Frames(30);
  EXPECT_EQ(Calls(), "");

  GameObject* lone = GameObject::Create("no player");
  lone->AddComponent<video>()->OnVideoStop();  // nothing to stop: nothing happens
}

TEST_F(VideoTest, AVideoDestroyedBeforeTheEndReportsNothing) {
  auto [player, v] = Make();
  player->Play();
  Frames(3);
  engine::Destroy(v);
  Frames(30);
  EXPECT_FALSE(player->isPlaying());
  EXPECT_EQ(Calls(), "");
}

TEST_F(VideoTest, ATemplatePlacesAPlayerThatPlaysOnItsOwnAndReportsItsEnd) {
  const std::string json = R"({"name": "Intro", "components": [
      {"type": "engine.VideoPlayer", "fields": {"url": ")" +
                           clip + R"(", "playOnAwake": true}},
      {"type": "video"}]})";
  std::string error;
  std::shared_ptr<GameObject> tree = engine::BuildTemplate(json, nullptr, error);
  ASSERT_TRUE(tree) << error;
  GameObject* go = engine::Instantiate(tree.get());
  Frames(20);
  EXPECT_EQ(Calls(), "end/0");
  EXPECT_TRUE(go->GetComponent<VideoPlayer>()->texture());
}

}  // namespace
}  // namespace uitest
