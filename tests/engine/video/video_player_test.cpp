/*
 * Plays short generated clips through VideoPlayer and checks the pictures, the sound, the end
 * event and the errors. The fixture runs a Player on a virtual clock of 60 steps per second, so a
 * number of frames is an exact stretch of time, and sends the mixer's output to a memory sink that
 * tests measure. Clips are written to a scratch directory. Make() creates a player and hooks its
 * events to the fixture's counters, and Play() notes the start time from which the end is
 * measured. Call them in that order, since Make() does not start playback.
 */
#include "engine/video/video_player.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/assets/sprite.h"
#include "engine/assets/texture2d.h"
#include "engine/audio/audio_sink.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/lua/bind/engine_lua.h"
#include "engine/lua/lua_state.h"
#include "engine/ui/image.h"
#include "engine/video/video_clip_writer.h"
#include "tests/support/http_test_server.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/wav_builder.h"

namespace engine {
namespace {

// Ten pictures at 10 fps, each its own colour, over a 440 Hz tone at half scale: a one-second clip.
const std::vector<Color32> kColors = {{220, 30, 30},  {30, 200, 40},  {40, 40, 220},  {240, 240, 240}, {20, 20, 20},
                                      {230, 220, 40}, {40, 210, 210}, {200, 40, 200}, {128, 128, 128}, {250, 140, 20}};

// Lossy coding shifts colours a little, so each channel may be off by `tolerance`. Alpha is not
// compared.
bool Near(Color32 got, Color32 want, int tolerance = 12) {
  return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
         std::abs(got.b - want.b) <= tolerance;
}

Color32 Centre(const Texture2D& t) {
  // GetPixel gives channels from 0 to 1. Rounding matters when scaling back: a stored 200 may
  // return as 199.99, which a plain cast would cut to 199.
  const Color c = t.GetPixel(t.width() / 2, t.height() / 2);
  return {static_cast<uint8_t>(std::lround(c.r * 255)), static_cast<uint8_t>(std::lround(c.g * 255)),
          static_cast<uint8_t>(std::lround(c.b * 255)), 255};
}

std::string ColorText(Color32 c) { return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b); }

// A well-formed container whose MPEG-4 track carries bytes no decoder makes a picture of.
void WriteUndecodableClip(const std::string& path) {
  // The ASSERT macros return from the function they stand in, which is why this helper returns
  // void. A failure here ends the helper but not the calling test.
  AVFormatContext* fmt = nullptr;
  ASSERT_GE(avformat_alloc_output_context2(&fmt, nullptr, nullptr, path.c_str()), 0);
  AVStream* st = avformat_new_stream(fmt, nullptr);
  st->time_base = AVRational{1, 10};
  st->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
  st->codecpar->codec_id = AV_CODEC_ID_MPEG4;
  st->codecpar->width = 64;
  st->codecpar->height = 48;
  ASSERT_GE(avio_open(&fmt->pb, path.c_str(), AVIO_FLAG_WRITE), 0);
  ASSERT_GE(avformat_write_header(fmt, nullptr), 0);
  AVPacket* pkt = av_packet_alloc();
  for (int i = 0; i < 10; ++i) {
    ASSERT_GE(av_new_packet(pkt, 64), 0);
    // Each packet is filled with one repeated byte, 0x5A to 0x63, so it has none of the 0, 0, 1
    // prefixes that MPEG-4 start codes begin with.
    std::fill(pkt->data, pkt->data + 64, static_cast<uint8_t>(0x5A + i));
    // Writing the header may replace the stream's time base with the container's own, so the
    // tenth-of-a-second index is rescaled to whatever it is now.
    pkt->pts = pkt->dts = av_rescale_q(i, AVRational{1, 10}, st->time_base);
    pkt->stream_index = 0;
    // This call takes over the packet's data and leaves the packet blank, so the next turn can
    // allocate into it again.
    ASSERT_GE(av_interleaved_write_frame(fmt, pkt), 0);
  }
  av_packet_free(&pkt);
  // The trailer is still written through fmt->pb, so it must come before the file is closed, and
  // the file must be closed before the context that holds it is freed.
  av_write_trailer(fmt);
  avio_closep(&fmt->pb);
  avformat_free_context(fmt);
}

class VideoPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    player = std::make_unique<Player>(std::make_unique<VirtualClock>(1.0 / 60));
    auto s = std::make_unique<MemorySink>();
    // The mixer takes ownership of the sink. This raw pointer is for reading samples and is valid
    // until TearDown replaces the sink.
    sink = s.get();
    AudioMixer::Get().SetSink(std::move(s));
    AudioMixer::Install(*player);
    player->RunFrame();
  }
  void TearDown() override {
    // The Player goes first, while the mixer still has its sink; then the sink is taken away and
    // the mixer, which outlives the test, is reset.
    player.reset();
    AudioMixer::Get().SetSink(nullptr);
    AudioMixer::Get().Reset();
  }

  // Writes the ten-colour clip and returns its path. A toneHz of 0 gives a clip without a sound
  // track.
  std::string Clip(const std::string& name = "clip.mkv", double toneHz = 440) {
    VideoClipOptions options;
    options.colors = kColors;
    options.toneHz = toneHz;
    std::string error;
    EXPECT_TRUE(WriteVideoClip(dir.File(name), options, error)) << error;
    return dir.File(name);
  }

  // A player on a new object, counting its events.
  VideoPlayer* Make(const std::string& url) {
    GameObject* go = GameObject::Create("video");
    auto* p = go->AddComponent<VideoPlayer>();
    p->url = url;
    // The listeners capture the fixture, whose counters are shared by all players made in a test.
    // A test with several players has to clear them or account for earlier events.
    p->endReached.AddListener([this] {
      ++ends;
      endClipTime = Time::unscaledTimeAsDouble() - playTime;
    });
    p->errorReceived.AddListener([this](const std::string& e) { errors.push_back(e); });
    return p;
  }
  // Tests start playback through this helper rather than p->Play(), because endClipTime is
  // measured from the playTime set here.
  void Play(VideoPlayer* p) {
    playTime = Time::unscaledTimeAsDouble();
    p->Play();
  }

  qv_test::ScratchDir dir{"qv_video"};
  std::unique_ptr<Player> player;
  MemorySink* sink = nullptr;
  int ends = 0;
  // The -1 stands until an end has been raised, so it can't be taken for a clip length.
  double playTime = 0, endClipTime = -1;
  std::vector<std::string> errors;
};

TEST_F(VideoPlayerTest, ShowsTheLastPictureWhoseTimeHasComeOnAnImageOnTheSameObject) {
  VideoPlayer* p = Make(Clip());
  auto* image = p->gameObject()->AddComponent<Image>();
  Play(p);
  // 60 frames per second against 10 pictures per second: picture k from frame 6k after Play; the
  // checks sit between the switches.
  for (int k = 0; k < 10; ++k) {
    // Three frames first and then six at a time checks picture k at frame 6k + 3, halfway through
    // its tenth of a second: frame 3 for picture 0, frame 57 for picture 9, just before the end at
    // 60.
    player->RunFrames(k == 0 ? 3 : 6);
    ASSERT_TRUE(p->texture()) << "picture " << k;
    EXPECT_TRUE(Near(Centre(*p->texture()), kColors[k]))
        << "picture " << k << ": " << ColorText(Centre(*p->texture())) << " for " << ColorText(kColors[k]);
    // The reported time is the start of the picture on show, not the clock: at frame 9, 0.15 s in,
    // it is 0.1.
    EXPECT_NEAR(p->time(), k * 0.1, 1e-6);
  }
  EXPECT_EQ(p->texture()->width(), 64);
  EXPECT_EQ(p->texture()->height(), 48);
  // The test never gives the image a sprite, so this one must come from the player.
  ASSERT_TRUE(image->sprite());
  EXPECT_EQ(image->sprite()->texture(), p->texture());
  EXPECT_TRUE(errors.empty());
}

TEST_F(VideoPlayerTest, PicturesStandUpright) {
  VideoClipOptions options;
  options.frameCount = 2;
  options.paint = [&](int, uint8_t* rgba) {
    for (int y = 0; y < options.height; ++y)
      for (int x = 0; x < options.width; ++x) {
        uint8_t* px = rgba + (static_cast<size_t>(y) * options.width + x) * 4;
        // The writer's buffer has its top row first, whereas the texture counts y from the bottom.
        // The red half painted at low y must therefore show up near t.height() - 1.
        const bool top = y < options.height / 2;
        px[0] = top ? 230 : 20;
        px[1] = 20;
        px[2] = top ? 20 : 230;
        px[3] = 255;
      }
  };
  std::string error;
  ASSERT_TRUE(WriteVideoClip(dir.File("halves.avi"), options, error)) << error;
  VideoPlayer* p = Make(dir.File("halves.avi"));
  Play(p);
  player->RunFrame();
  ASSERT_TRUE(p->texture());
  const Texture2D& t = *p->texture();
  // Painted at 230, red should read about 0.9, which leaves some room for coding loss. The other
  // half has 20, about 0.08, so a flipped picture fails clearly.
  EXPECT_GT(t.GetPixel(32, t.height() - 4).r, 0.8f) << "the top row (y at the texture's top) is red";
  EXPECT_GT(t.GetPixel(32, 3).b, 0.8f) << "the bottom row is blue";
}

TEST_F(VideoPlayerTest, EndReachedOnceAtTheStreamsEndKeepingTheLastPicture) {
  VideoPlayer* p = Make(Clip());
  Play(p);
  player->RunFrames(59);
  EXPECT_EQ(ends, 0) << "0.98 s into a one-second clip";
  EXPECT_TRUE(p->isPlaying());
  // This brings the total to 62 frames, or 1.03 s. The end can only be noticed on a frame, so its
  // time may be up to one frame (1/60 s) past 1.0.
  player->RunFrames(3);
  EXPECT_EQ(ends, 1);
  EXPECT_NEAR(endClipTime, 1.0, 1.0 / 60 + 1e-6);
  EXPECT_FALSE(p->isPlaying());
  player->RunFrames(30);
  EXPECT_EQ(ends, 1) << "the end is raised once";
  ASSERT_TRUE(p->texture());
  EXPECT_TRUE(Near(Centre(*p->texture()), kColors.back()));
  // Played again, it starts over and ends again.
  Play(p);
  // Three frames after the restart the first colour is back, and 60 more carry the clip past its
  // end again, making two ends in total.
  player->RunFrames(3);
  EXPECT_TRUE(Near(Centre(*p->texture()), kColors.front()));
  player->RunFrames(60);
  EXPECT_EQ(ends, 2);
}

TEST_F(VideoPlayerTest, TheSoundTrackReachesTheMixerWhilePlaying) {
  VideoPlayer* p = Make(Clip());
  const double start = Time::unscaledTimeAsDouble();
  Play(p);
  // At 60 frames per second this is 1.33 s, enough to cover the silent stretch measured from 1.1
  // to 1.3 s.
  player->RunFrames(80);
  ASSERT_EQ(ends, 1);
  // A sine's RMS is its peak divided by the square root of two, so half scale gives about 0.354.
  // The window from 0.1 to 0.9 s keeps clear of the tone's start and end.
  const double kToneRms = 0.5 * 0.70710678;
  EXPECT_NEAR(qv_test::Rms(sink->samples(), start + 0.1, start + 0.9), kToneRms, 0.01);
  EXPECT_LT(qv_test::Rms(sink->samples(), start + 1.1, start + 1.3), 1e-4) << "silent after the end";
}

TEST_F(VideoPlayerTest, StopAndDestroyEndPicturesAndSoundWithoutAnEnd) {
  VideoPlayer* p = Make(Clip());
  Play(p);
  player->RunFrames(20);
  p->Stop();
  const double stopped = Time::unscaledTimeAsDouble();
  EXPECT_FALSE(p->isPlaying());
  // The frame count is kept after Stop, so comparing it a second later shows whether further
  // pictures came up.
  const long long shown = p->frame();
  player->RunFrames(60);
  EXPECT_EQ(p->frame(), shown);
  EXPECT_EQ(ends, 0);
  // The first 0.02 s after Stop is left out, which allows for sound already on its way to the
  // sink.
  EXPECT_LT(qv_test::Rms(sink->samples(), stopped + 0.02, stopped + 0.9), 1e-4);

  // Destroyed mid-clip, with the worker likely waiting for room: it is stopped and joined.
  Play(p);
  player->RunFrames(5);
  Destroy(p->gameObject());
  // Further frames run after the object is destroyed, so a late end or error would still reach the
  // counters.
  player->RunFrames(5);
  EXPECT_EQ(ends, 0);
  EXPECT_TRUE(errors.empty());
}

TEST_F(VideoPlayerTest, WithoutASoundTrackThePicturesPlaySilent) {
  VideoPlayer* p = Make(Clip("mute.mkv", 0));
  const double start = Time::unscaledTimeAsDouble();
  Play(p);
  // Without sound the clip must keep time all the same: 62 frames pass the one-second mark, and
  // the end is held to the same one-frame margin as with a sound track.
  player->RunFrames(62);
  EXPECT_EQ(ends, 1);
  EXPECT_NEAR(endClipTime, 1.0, 1.0 / 60 + 1e-6);
  EXPECT_LT(qv_test::Rms(sink->samples(), start, start + 1), 1e-6);
}

TEST_F(VideoPlayerTest, AClipThatCannotBePlayedGivesOneErrorAndNoEnd) {
  // The bytes of a good clip, from which the header_only case takes the first 120.
  const std::vector<uint8_t> clip = [&] {
    std::string path = Clip("good.mkv");
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }();
  struct Case {
    std::string name;
    std::vector<uint8_t> bytes;
    bool write;
  };
  // Written in advance, so its case below has `write` false. The missing.mkv case has it false as
  // well, but there the file really doesn't exist.
  WriteUndecodableClip(dir.File("noise.mkv"));
  std::vector<uint8_t> garbage(4096);
  // A fixed pattern instead of random bytes, so the case behaves the same on each run.
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 7 + 3);
  const std::vector<Case> cases = {
      {"missing.mkv", {}, false},
      {"empty.mkv", {}, true},
      {"garbage.mkv", garbage, true},
      {"header_only.mkv", std::vector<uint8_t>(clip.begin(), clip.begin() + 120), true},
      // Opens (a sound container with an MPEG-4 track), but no packet holds a picture.
      {"noise.mkv", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.write) dir.Write(c.name, c.bytes);
    // The counters belong to the fixture and would otherwise still hold the previous case's error.
    errors.clear();
    ends = 0;
    ScopedLogCapture log;
    VideoPlayer* p = Make(dir.File(c.name));
    Play(p);
    player->RunFrames(3);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(c.name), std::string::npos) << errors[0];
    EXPECT_EQ(p->lastError(), errors[0]);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "VideoPlayer: " + errors[0]));
    EXPECT_FALSE(p->isPlaying());
    EXPECT_FALSE(p->texture());
    // A further second, as long as a good clip, shows that the error isn't repeated and that no
    // end follows it.
    player->RunFrames(60);
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(ends, 0);
  }
}

TEST_F(VideoPlayerTest, AClipCutShortPlaysWhatIsThereAndEndsWhereItsDataEnds) {
  const std::string path = Clip("cut.mkv");
  // Half the file remains, so the clip still opens but runs out of data early. That counts as a
  // normal end, not an error, and has to come clearly before the full second.
  std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
  VideoPlayer* p = Make(path);
  Play(p);
  player->RunFrames(70);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(ends, 1);
  EXPECT_GT(p->frame(), 0);
  EXPECT_LT(endClipTime, 0.95);
}

TEST_F(VideoPlayerTest, PlaysFromAnHttpAddressAndReportsOneThatIsMissing) {
  const std::string path = Clip();
  std::ifstream in(path, std::ios::binary);
  qvtest::HttpTestServer server;
  server.SetFile("/clips/intro.mkv", std::string(std::istreambuf_iterator<char>(in), {}));
  VideoPlayer* p = Make(server.Url("clips/intro.mkv"));
  Play(p);
  // Frame 33 is 0.55 s in, the middle of picture 5. The 30 frames that follow bring it to 63, past
  // the end at 60.
  player->RunFrames(33);
  ASSERT_TRUE(p->texture());
  EXPECT_TRUE(Near(Centre(*p->texture()), kColors[5]));
  player->RunFrames(30);
  EXPECT_EQ(ends, 1);
  EXPECT_TRUE(errors.empty());

  ScopedLogCapture log;
  VideoPlayer* missing = Make(server.Url("clips/none.mkv"));
  Play(missing);
  player->RunFrames(3);
  // The list was empty after the first player, so this one entry comes from the address the server
  // has no file for.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("clips/none.mkv"), std::string::npos) << errors[0];
}

TEST_F(VideoPlayerTest, ScriptsSetUpPlayAndReadAPlayer) {
  const std::string clip = Clip();
  LuaState lua;
  lua.AddSearchPath(QV_LUA_LIB_DIR);
  lua.Start();
  RegisterEngineBindings(lua);
  // Long brackets take the path literally, so backslashes in it aren't read as escapes. `clip` and
  // `player` are Lua globals so that the second script can still reach the player; this `player`
  // is the VideoPlayer, not the fixture's Player.
  lua.DoString("clip = [[" + clip + R"(]]
    local go = GameObject.New("scripted")
    player = go:AddComponent("VideoPlayer")
    player.url = clip
    player.volume = 0.5
    assert(player.url == clip and not player.isPlaying and player.texture == nil)
    player:Play()
    assert(player.isPlaying)
  )");
  player->RunFrames(9);
  // Nine frames at 60 fps: the second picture (green) is up.
  lua.DoString(R"(
    local t = player.texture
    local c = t:GetPixel(t.width / 2, t.height / 2)
    assert(player.frame == 2, "pictures shown: " .. player.frame)
    assert(math.abs(c.g * 255 - 200) <= 12 and c.r * 255 < 50, "green: " .. c.g * 255)
    player:Stop()
    assert(not player.isPlaying and player.lastError == "")
  )");
}

}  // namespace
}  // namespace engine
