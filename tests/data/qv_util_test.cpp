/*
 * Checks the static helpers of QvUtil together with the GB2312 conversion. The tests put a made-up
 * host, SDK, preference store or data root in place, call the helper, and look at its result and,
 * where it logs, at the captured lines. The channel name, the seeded generator and the battle
 * camera live in static state, so tests that touch them call ResetState. Hooks that refer to test
 * objects are cleared before those objects go away.
 */
#include "data/qv_util.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "data/util.h"
#include "engine/assets/sprite.h"
#include "engine/assets/texture2d.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/core/reflect.h"
#include "engine/io/prefs.h"
#include "engine/platform/host_settings.h"
#include "engine/render/camera.h"
#include "engine/ui/layout_group.h"
#include "tests/support/scratch_dir.h"

namespace {

using engine::HostSettings;
using engine::PlatformKind;
using engine::ScopedHostSettings;

// Starts from the real machine's settings and replaces just the three screen fields, so the rest
// of the host looks as usual to the helper under test.
HostSettings Screen(int w, int h, float dpi = 96) {
  HostSettings s = HostSettings::FromMachine();
  s.screenWidth = w;
  s.screenHeight = h;
  s.screenDpi = dpi;
  return s;
}

// At width 1080, heights 1920 and 2160 both give no margin, while 2400 gives 120, half of the 240
// pixels beyond 2160. The squarer 1536x2048 gets its margin on x instead. Each call must also log
// the raw size, as in "1080-2400".
TEST(QvUtilScreen, AdpScreenMarginOfTheDesignResolution) {
  struct Case {
    int w, h;
    float x, y;
  } cases[] = {{1080, 2400, 0, 120}, {1080, 1920, 0, 0}, {1536, 2048, 270, 0}, {1080, 2160, 0, 0}};
  for (const Case& c : cases) {
    ScopedHostSettings host(Screen(c.w, c.h));
    engine::ScopedLogCapture log;
    engine::Vector2 m = QvUtil::AdpScreen();
    EXPECT_FLOAT_EQ(m.x, c.x) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(m.y, c.y) << c.w << "x" << c.h;
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, std::to_string(c.w) + "-" + std::to_string(c.h)));
  }
}

// The diagonal is the pixel diagonal over the dpi: 1920x1080 is about 2203 pixels, so 320 dpi
// gives 6.9 inches and 300 dpi gives 7.3, one on each side of the limit. The inner block ends the
// first host override before the second one starts.
TEST(QvUtilScreen, PadNeedsSevenInchDiagonal) {
  {
    ScopedHostSettings host(Screen(1920, 1080, 320));  // 6.9 inches
    EXPECT_FALSE(QvUtil::Flag_PadScreen());
  }
  ScopedHostSettings host(Screen(1920, 1080, 300));  // 7.3 inches
  EXPECT_TRUE(QvUtil::Flag_PadScreen());
}

// The comparison takes the whole string and its case into account: "iPhone11" matches, but
// "iPhone11,2" and "iphone11" do not, and "iPhone10" fails without its ",3" or ",6" suffix.
TEST(QvUtilScreen, ExternScreenMatchesWholeModelsOnly) {
  struct Case {
    const char* model;
    bool notched;
  } cases[] = {{"iPhone10,3", true},  {"iPhone10,6", true}, {"iPhone11", true},  {"iPhone13", true},
               {"iPhone11,2", false}, {"iphone11", false},  {"iPhone10", false}, {"", false}};
  for (const Case& c : cases) {
    HostSettings s = HostSettings::FromMachine();
    s.deviceModel = c.model;
    ScopedHostSettings host(s);
    engine::ScopedLogCapture log;
    EXPECT_EQ(QvUtil::Flag_ExternScreen(), c.notched) << c.model;
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, c.model));
  }
}

// Answers like a platform SDK and counts what it was asked.
class FakeSdk : public QvSdkChannel {
 public:
  std::string channel = "vun_wexa", channelId, url = "http://sdk.example/";
  int subChannel = 1000;
  int asked = 0;
  // The comma operator bumps the count first and then yields the answer, so asked rises by one per
  // query.
  std::string GetChannelName() override { return ++asked, channel; }
  // A key other than "SubChannel" answers -1, so a caller using the wrong key fails the expected
  // values in SubChannelRules.
  int GetMetaInt(const std::string& key) override { return ++asked, key == "SubChannel" ? subChannel : -1; }
  std::string GetChannelId() override { return ++asked, channelId; }
  std::string GetUpdateUrl() override { return ++asked, url; }
};

// Installs the fake SDK around each test. The channel is registered by address and sdk is a member
// of the fixture, so TearDown must unregister it before the fixture is destroyed. ResetState runs
// on both sides because the cached channel name would otherwise carry over from one test to the
// next.
class QvUtilChannel : public ::testing::Test {
 protected:
  void SetUp() override {
    QvUtil::ResetState();
    QvUtil::SetSdkChannel(&sdk);
  }
  void TearDown() override {
    QvUtil::SetSdkChannel(nullptr);
    QvUtil::ResetState();
  }
  static HostSettings On(PlatformKind kind) {
    HostSettings s = HostSettings::FromMachine();
    s.platform = kind;
    return s;
  }
  FakeSdk sdk;
};

TEST_F(QvUtilChannel, DesktopUsesDefaultsAndNeverAsksTheSdk) {
  ScopedHostSettings host(On(PlatformKind::windows));
  EXPECT_EQ(QvUtil::GetChannelName(), "none");
  EXPECT_EQ(QvUtil::GetSubChannel(), "0");
  // The repeated call covers the path after a first answer, which must give the same text and
  // still leave the SDK alone.
  EXPECT_EQ(QvUtil::GetSubChannel(), "0");
  EXPECT_EQ(QvUtil::GetUpdateUrl(), QvUtil::DefaultUpdateUrl());
  EXPECT_EQ(sdk.asked, 0);
}

TEST_F(QvUtilChannel, SubChannelRules) {
  struct Case {
    const char* channel;
    int meta;
    const char* channelId;
    const char* sub;
  } cases[] = {
      {"vun_wexa", 1000, "", "1000"},                                       // empty channel id keeps 1000
      {"vun_wexa", 1000, "2345", "2345"},                                   // the channel id replaces 1000
      {"vun_wexa", 7, "2345", "7"},       {"other", 1000, "2345", "1000"},  // only vun_wexa asks for the channel id
      {"none", 1000, "2345", "0"},
  };
  ScopedHostSettings host(On(PlatformKind::android));
  for (const Case& c : cases) {
    // The channel name is cached after the first query, so without this reset the later rows would
    // still be judged by the first row's channel.
    QvUtil::ResetState();
    sdk.channel = c.channel;
    sdk.subChannel = c.meta;
    sdk.channelId = c.channelId;
    EXPECT_EQ(QvUtil::GetSubChannel(), c.sub) << c.channel << " " << c.meta << " '" << c.channelId << "'";
  }
}

TEST_F(QvUtilChannel, ChannelNameIsCachedAndUrlComesFromTheSdk) {
  ScopedHostSettings host(On(PlatformKind::android));
  EXPECT_EQ(QvUtil::GetChannelName(), "vun_wexa");
  sdk.channel = "changed";
  EXPECT_EQ(QvUtil::GetChannelName(), "vun_wexa");
  EXPECT_EQ(QvUtil::GetUpdateUrl(), "http://sdk.example/");
  // Forgets the cached name so that "none" is picked up. With that channel the default URL is used
  // even on Android, although the SDK still has a URL to offer.
  QvUtil::ResetState();
  sdk.channel = "none";
  EXPECT_EQ(QvUtil::GetUpdateUrl(), QvUtil::DefaultUpdateUrl());
}

// A missing key and the value "0" both count as a first start; "1" ends it. The doubled underscore
// in the key is the form Util::GetKey builds, with nothing in the user part. Swapping in a fresh
// PrefStore makes the missing-key case hold whatever was stored before, and the last line puts the
// old store back.
TEST(QvUtilFlags, FirstStartReadsTheFrameworkKey) {
  auto saved = engine::PlayerPrefs::Exchange(std::make_unique<engine::PrefStore>());
  EXPECT_TRUE(QvUtil::isFirstStart());
  engine::PlayerPrefs::SetString("quelt_windows__FirstStart", "0");
  EXPECT_TRUE(QvUtil::isFirstStart());
  engine::PlayerPrefs::SetString("quelt_windows__FirstStart", "1");
  EXPECT_FALSE(QvUtil::isFirstStart());
  engine::PlayerPrefs::Exchange(std::move(saved));
}

// Drawing before setSeed throws, as does a minimum above the maximum. The upper bound is
// exclusive, so RangedRandomInt(-2, 2) gives -2 to 1, yet equal bounds are allowed and return that
// value.
TEST(QvUtilRandom, SeededGeneratorAndItsErrors) {
  QvUtil::ResetState();
  EXPECT_THROW(QvUtil::RangedRandom(0, 1), std::runtime_error);
  EXPECT_THROW(QvUtil::RangedRandomInt(0, 1), std::runtime_error);
  QvUtil::setSeed(7);
  EXPECT_THROW(QvUtil::RangedRandomInt(5, 4), std::runtime_error);
  EXPECT_EQ(QvUtil::RangedRandomInt(3, 3), 3);
  std::vector<int> first;
  for (int i = 0; i < 50; ++i) {
    int v = QvUtil::RangedRandomInt(-2, 2);
    EXPECT_GE(v, -2);
    EXPECT_LT(v, 2);
    first.push_back(v);
    float f = QvUtil::RangedRandom(1.5f, 2.5f);
    EXPECT_GE(f, 1.5f);
    EXPECT_LT(f, 2.5f);
  }
  QvUtil::setSeed(7);
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(QvUtil::RangedRandomInt(-2, 2), first[i]);
    // The result is dropped on purpose: the first loop drew a float after each integer from the
    // same generator, so the replay must consume draws in the same order for the integers to line
    // up.
    QvUtil::RangedRandom(1.5f, 2.5f);
  }
  for (int i = 0; i < 200; ++i) {
    int r = QvUtil::Range();
    EXPECT_GE(r, -10000);
    EXPECT_LE(r, 9999);
  }
  QvUtil::ResetState();
}

struct Probe {
  void Ping() {}
};

// Lookup goes through the reflection registry, so Probe has to be registered first, and it is
// found under the registered name "QvTest.Probe" rather than its C++ name. An empty method name
// asks about the class alone; an empty class name gives false whatever the method.
TEST(QvUtilTypes, IsClassExsit) {
  engine::Reflect<Probe>("QvTest.Probe").Method("Ping", &Probe::Ping);
  EXPECT_FALSE(QvUtil::IsClassExsit("", "Ping"));
  EXPECT_TRUE(QvUtil::IsClassExsit("QvTest.Probe", ""));
  EXPECT_TRUE(QvUtil::IsClassExsit("QvTest.Probe", "Ping"));
  EXPECT_FALSE(QvUtil::IsClassExsit("QvTest.Probe", "Pong"));
  EXPECT_FALSE(QvUtil::IsClassExsit("Probe", ""));  // full names only
  EXPECT_FALSE(QvUtil::IsClassExsit("QvTest.Missing", "Ping"));
}

TEST(QvUtilTextures, TextureAndSprite) {
  auto tex = QvUtil::GetTexture2D(64, 32);
  EXPECT_EQ(tex->format(), engine::TextureFormat::RGBA32);
  EXPECT_EQ(tex->mipmapCount(), 1);
  auto sprite = QvUtil::Texture2Sprite(tex, 32, 16);
  // Must be fatal on failure, because the lines below dereference the sprite.
  ASSERT_TRUE(sprite);
  EXPECT_EQ(sprite->rect().width, 32);
  // The pivot is the centre in pixels, not a fraction: half of 32x16 is (16, 8).
  EXPECT_EQ(sprite->pivot().x, 16);
  EXPECT_EQ(sprite->pivot().y, 8);
  EXPECT_THROW(QvUtil::GetTexture2D(0, 4), std::runtime_error);
}

// WorldToUIPoint throws while no battle camera is set. The first SetBattleCamera wins: the later
// call with camB changes nothing, and the receiver hears of camA just once.
TEST(QvUtilPoints, BattleCameraIsTakenOnceAndRequired) {
  engine::Player player(std::make_unique<engine::VirtualClock>(0.02));
  QvUtil::ResetState();
  std::vector<engine::Camera*> handed;
  QvUtil::worldCameraReceiver = [&](engine::Camera* c) { handed.push_back(c); };
  auto* t = engine::GameObject::Create("unit")->transform();
  EXPECT_THROW(QvUtil::WorldToUIPoint(t), std::runtime_error);
  auto* a = engine::GameObject::Create("camA");
  auto* camA = a->AddComponent<engine::Camera>();
  auto* b = engine::GameObject::Create("camB");
  b->AddComponent<engine::Camera>();
  QvUtil::SetBattleCamera(a);
  QvUtil::SetBattleCamera(b);
  EXPECT_EQ(QvUtil::battleCamera.get(), camA);
  EXPECT_EQ(handed, std::vector<engine::Camera*>{camA});
  // The receiver captures the local vector by reference, so it must be cleared before the vector
  // goes out of scope.
  QvUtil::worldCameraReceiver = nullptr;
  QvUtil::ResetState();
}

TEST(QvUtilPoints, GridCellAndConversions) {
  engine::Player player(std::make_unique<engine::VirtualClock>(0.02));
  auto* grid = engine::GameObject::Create("grid")->AddComponent<engine::Grid>();
  grid->cellSize = {2, 3, 0};
  // Cell indices scale by the cell size on each axis: x is 2 * 2 = 4 and y is 1 * 3 = 3.
  engine::Vector3 p = QvUtil::Vector3IntMapPos(grid, 2, 1);
  EXPECT_FLOAT_EQ(p.x, 4);
  EXPECT_FLOAT_EQ(p.y, 3);
  EXPECT_EQ(QvUtil::Vec2ConvertVec3({1, 2}).z, 0);
}

// GB2312 conversion and the private chat store below a scratch data root.
class QvUtilChat : public ::testing::Test {
 protected:
  void SetUp() override { Util::SetDataRootOverride(root_.path().string()); }
  void TearDown() override { Util::SetDataRootOverride(""); }
  qv_test::ScratchDir root_{"qv_chat"};
};

TEST_F(QvUtilChat, Gb2312EncodingAndSubstitution) {
  // The literals are split because a hex escape takes in as many hex digits as follow, and "a" is
  // one; joined, it would become part of the last escape.
  EXPECT_EQ(Utf8ToGb2312("\xE4\xB8\xAD"
                         "a"),
            "\xD6\xD0"
            "a");  // 中
  struct Case {
    const char* utf8;
    const char* back;
  } cases[] = {
      {"你好，世界 abc 123", "你好，世界 abc 123"},
      {"a😀b", "a?b"},     // outside the code page
      {"한글", "??"},     // Hangul is not in the code page
      {"x\xFFy", "x?y"},  // a broken UTF-8 byte
      {"", ""},
  };
  // Substitution is per character, not per byte: the emoji takes four bytes in UTF-8 but comes
  // back as a single "?".
  for (const Case& c : cases) EXPECT_EQ(Gb2312ToUtf8(Utf8ToGb2312(c.utf8)), c.back) << c.utf8;
  EXPECT_EQ(Gb2312ToUtf8("\xD6"), "?");  // a lead byte without its trail
}

// Reading already creates the conversation's directory, named after the first two ids, but not the
// siliao file for the third.
TEST_F(QvUtilChat, NeverSavedReadsEmptyAndCreatesTheDirectory) {
  EXPECT_EQ(QvUtil::ReadPrivateChat(12, 3, 0), "");
  EXPECT_TRUE(std::filesystem::is_directory(root_ / "privatechat_12_3"));
  EXPECT_FALSE(std::filesystem::exists(root_ / "privatechat_12_3" / "siliao_0"));
}

TEST_F(QvUtilChat, SaveThenReadAndOverwrite) {
  QvUtil::SavePrivateChat(12, 3, 4, "第一条 hello");
  // Reads the raw bytes to prove that the file holds GB2312; a round trip alone would also pass if
  // both directions used another encoding.
  std::ifstream f(root_ / "privatechat_12_3" / "siliao_4", std::ios::binary);
  std::string raw((std::istreambuf_iterator<char>(f)), {});
  EXPECT_EQ(raw, Utf8ToGb2312("第一条 hello"));
  EXPECT_EQ(QvUtil::ReadPrivateChat(12, 3, 4), "第一条 hello");
  // The new text is shorter than the old one, so bytes left over from the first save would show up
  // in the read.
  QvUtil::SavePrivateChat(12, 3, 4, "短");
  EXPECT_EQ(QvUtil::ReadPrivateChat(12, 3, 4), "短");
  EXPECT_EQ(QvUtil::ReadPrivateChat(12, 3, 5), "");
}

// A plain file sits where the directory should be, so the read and the save each log one error;
// the read returns an empty string and the save returns normally.
TEST_F(QvUtilChat, InputOutputErrorsAreLoggedNotRaised) {
  std::ofstream(root_ / "privatechat_1_1") << "a file where the directory belongs";
  engine::ScopedLogCapture log;
  EXPECT_EQ(QvUtil::ReadPrivateChat(1, 1, 0), "");
  EXPECT_NO_THROW(QvUtil::SavePrivateChat(1, 1, 0, "x"));
  EXPECT_EQ(log.texts(engine::LogLevel::Error).size(), 2u);
  // A conversation path taken by a directory: the failed write leaves it as it was.
  std::filesystem::create_directories(root_ / "privatechat_2_2" / "siliao_0" / "keep");
  QvUtil::SavePrivateChat(2, 2, 0, "x");
  EXPECT_TRUE(std::filesystem::is_directory(root_ / "privatechat_2_2" / "siliao_0" / "keep"));
  EXPECT_EQ(QvUtil::ReadPrivateChat(2, 2, 0), "");
  // The save and the read on the blocked path add one error between them, taking the count from 2
  // to 3.
  EXPECT_EQ(log.texts(engine::LogLevel::Error).size(), 3u);
}

}  // namespace
