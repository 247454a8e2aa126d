/*
 * Checks the Util helpers: value conversion, hashing, file access, per-platform paths,
 * preferences, scene lookups and the script call hook. The path rules are tested twice, first
 * through the ...For functions with hand-made HostFacts, then through the plain functions, which
 * take their facts from the host settings in force. File tests work in a scratch directory. Tests
 * that change process-wide state, such as AppConst::UserId, the preference store or the script
 * caller, put it back at the end.
 */
#include "data/util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/core/scene.h"
#include "engine/io/prefs.h"
#include "engine/platform/host_settings.h"
#include "shell/base/app_const.h"
#include "tests/support/scratch_dir.h"

namespace {

// Halves round to the even neighbour, so 2.5 gives 2 but 3.5 gives 4. An absent value counts as 0,
// and strings may have spaces around the number or a leading plus sign.
TEST(UtilConvert, Int) {
  struct Case {
    UtilValue in;
    int32_t out;
  };
  const Case cases[] = {
      {std::monostate{}, 0},
      {true, 1},
      {int64_t{-7}, -7},
      {2.5, 2},
      {3.5, 4},
      {-2.5, -2},
      {std::string(" 42 "), 42},
      {std::string("+5"), 5},
      {int64_t{INT32_MAX}, INT32_MAX},
  };
  for (const auto& c : cases) EXPECT_EQ(Util::Int(c.in), c.out) << c.in.index();
}

// Strings must be whole numbers, so "1.5" is refused although the double 2.5 is accepted. The
// range is checked after rounding: 2147483647.5 rounds to 2147483648, one past INT32_MAX. For
// Long, 9.3e18 lies above the 64-bit limit of about 9.22e18.
TEST(UtilConvert, BadValuesRaise) {
  const UtilValue bad[] = {std::string("abc"),     std::string("1.5"), std::string(""),
                           int64_t{INT32_MAX} + 1, 2147483647.5,       std::nan("")};
  for (const auto& v : bad) EXPECT_THROW(Util::Int(v), std::runtime_error) << v.index();
  EXPECT_EQ(Util::Long(std::string("9000000000")), 9000000000LL);
  EXPECT_THROW(Util::Long(9.3e18), std::runtime_error);
  EXPECT_THROW(Util::Float(std::string("x1")), std::runtime_error);
}

// Rounds to the nearest hundredth rather than cutting off: 2.678 becomes 2.68.
TEST(UtilConvert, FloatRoundsToTwoDecimals) {
  EXPECT_FLOAT_EQ(Util::Float(3.14159), 3.14f);
  EXPECT_FLOAT_EQ(Util::Float(std::string("2.678")), 2.68f);
  EXPECT_FLOAT_EQ(Util::Float(int64_t{3}), 3.0f);
  EXPECT_FLOAT_EQ(Util::Float(std::monostate{}), 0.0f);
}

// Uid returns what follows the last underscore: the whole text if there is none, and an empty
// string if it comes last. GetKey puts the current UserId in the middle, so the same name gives
// another key for another user.
TEST(UtilText, UidAndKey) {
  EXPECT_EQ(Util::Uid("zone_12_3456"), "3456");
  EXPECT_EQ(Util::Uid("abc"), "abc");
  EXPECT_EQ(Util::Uid("trailing_"), "");
  AppConst::UserId = "77";
  EXPECT_EQ(Util::GetKey("Music"), "quelt_windows_77_Music");
  AppConst::ResetSettings();
}

TEST(UtilHash, Md5AndBase64) {
  EXPECT_EQ(Util::md5(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Util::md5("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(Util::Base64(""), "");
  EXPECT_EQ(Util::Base64("ab"), "YWI=");
  EXPECT_EQ(Util::Base64("\xE4\xB8\xAD"), "5Lit");
}

class UtilFiles : public ::testing::Test {
 protected:
  // The temporary stream is destroyed at the end of its statement, which flushes and closes the
  // file before the path is returned. It does not create directories, so tests that write into a
  // subfolder make it first.
  std::string Write(const std::string& name, const std::string& bytes) {
    auto p = (dir_ / name).string();
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  qv_test::ScratchDir dir_{"qv_util"};
};

TEST_F(UtilFiles, ReadHashAndMeasure) {
  // Larger than one read chunk, so the streaming digest is exercised across chunks.
  std::string big(3 * 1024 * 1024 + 17, 'z');
  std::string path = Write("big.bin", big);
  EXPECT_EQ(Util::md5file(path), Util::md5(big));
  EXPECT_EQ(Util::lenOfFile(path), static_cast<int64_t>(big.size()));
  // The text comes back with its line break; callers that need a bare number have to strip it.
  EXPECT_EQ(Util::GetFileText(Write("t.txt", "1000\n")), "1000\n");
  EXPECT_EQ(Util::md5file(Write("empty", "")), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST_F(UtilFiles, MissingFileRaisesNamingThePath) {
  std::string missing = (dir_ / "nope.txt").string();
  // The unary plus turns each captureless lambda into a plain function pointer; without it the
  // three lambdas would have different types and could not share one list.
  for (auto op : {+[](const std::string& p) { Util::md5file(p); }, +[](const std::string& p) { Util::GetFileText(p); },
                  +[](const std::string& p) { Util::lenOfFile(p); }}) {
    // Caught by hand rather than with EXPECT_THROW because the message has to be inspected as
    // well.
    try {
      op(missing);
      ADD_FAILURE() << "missing file accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("nope.txt"), std::string::npos) << e.what();
    }
  }
}

TEST(UtilRoots, PerPlatform) {
  HostFacts desktop;
  desktop.dataPath = "/opt/game/Data";
  desktop.shippedFilesPath = "/opt/game/Data/StreamingAssets";
  EXPECT_EQ(Util::DataPathFor(desktop), "d:/quelt_windows/");
  EXPECT_EQ(Util::AppContentPathFor(desktop), "/opt/game/Data/StreamingAssets/");
  EXPECT_EQ(Util::GetRelativePathFor(desktop), "file:///opt/game/Data/StreamingAssets/");

  HostFacts mac = desktop;
  mac.isEditor = mac.isMacEditor = true;
  mac.dataPath = "/Users/dev/proj/Assets";
  // The backslashes show that the working directory is normalised to forward slashes in the URL
  // below.
  mac.workingDirectory = "C:\\work\\proj";
  // The data root sits beside the Assets folder: the last path segment is dropped and the product
  // folder takes its place.
  EXPECT_EQ(Util::DataPathFor(mac), "/Users/dev/proj/quelt_windows/");
  EXPECT_EQ(Util::GetRelativePathFor(mac), "file://C:/work/proj/Assets/StreamingAssets/");

  HostFacts android;
  android.platform = "android";
  android.persistentDataPath = "/data/user/0/com.q/files";
  android.packagePath = "/data/app/q.apk";
  EXPECT_EQ(Util::DataPathFor(android), "/data/user/0/com.q/files/quelt_windows/");
  EXPECT_EQ(Util::AppContentPathFor(android), "jar:file:///data/app/q.apk!/assets/");
  EXPECT_EQ(Util::GetRelativePathFor(android), "file:////data/user/0/com.q/files/quelt_windows/");

  HostFacts ios;
  ios.platform = "ios";
  ios.dataPath = "/var/app/Data";
  EXPECT_EQ(Util::AppContentPathFor(ios), "/var/app/Data/Raw/");
  EXPECT_EQ(Util::platformFor("ios"), "ios");
  EXPECT_EQ(Util::platformFor("linux"), "windows");
}

// SetString must replace the integer already held under the same key, and reading a missing key
// gives an empty string. Bytes that are not valid UTF-8 are refused with a fixed message.
TEST(UtilPrefs, PerUserKeys) {
  auto saved = engine::PlayerPrefs::Exchange(std::make_unique<engine::PrefStore>());
  AppConst::UserId = "9";
  engine::PlayerPrefs::SetInt("quelt_windows_9_Music", 3);  // another type under the same key
  Util::SetString("Music", "on");
  EXPECT_EQ(engine::PlayerPrefs::GetString("quelt_windows_9_Music"), "on");
  EXPECT_EQ(Util::GetString("Music"), "on");
  EXPECT_EQ(Util::GetString("Other"), "");
  try {
    Util::SetString("Bad", "\xFF\xFE");
    ADD_FAILURE() << "invalid text stored";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Could not store preference value");
  }
  Util::RemoveData("Music");
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("quelt_windows_9_Music"));
  AppConst::ResetSettings();
  engine::PlayerPrefs::Exchange(std::move(saved));
}

// Carrier data counts as available but not as wifi; a local network counts as both. The Android
// part below confirms that the plain path functions follow the host settings.
TEST(UtilHost, ReachabilityAndPlatform) {
  using R = engine::NetworkReachability;
  struct Case {
    R reach;
    bool available, wifi;
  };
  for (auto c : {Case{R::NotReachable, false, false}, Case{R::ReachableViaCarrierDataNetwork, true, false},
                 Case{R::ReachableViaLocalAreaNetwork, true, true}}) {
    engine::HostSettings h;
    h.internetReachability = c.reach;
    engine::ScopedHostSettings scoped(h);
    EXPECT_EQ(Util::NetAvailable(), c.available);
    EXPECT_EQ(Util::IsWifi(), c.wifi);
  }
  engine::HostSettings android;
  android.platform = engine::PlatformKind::android;
  android.persistentDataPath = "/data/files";
  android.applicationPackage = "/data/app/q.apk";
  engine::ScopedHostSettings scoped(android);
  EXPECT_EQ(Util::platform(), "android");
  EXPECT_EQ(Util::DataPath(), "/data/files/quelt_windows/");
  EXPECT_EQ(Util::AppContentPath(), "jar:file:///data/app/q.apk!/assets/");
}

// The result depends on how far the setup has got. Outside the editor the check is skipped and
// gives 0. In the editor, -1 means StreamingAssets or its files.txt is missing, -2 means Generated
// is missing or empty, and 0 means both are in place. The steps add one piece at a time, so their
// order matters.
TEST_F(UtilFiles, CheckRuntimeFileInTheEditor) {
  engine::HostSettings h;
  h.dataPath = dir_.path().string();
  {
    engine::ScopedHostSettings outside(h);
    EXPECT_EQ(Util::CheckRuntimeFile(), 0);
  }
  h.isEditor = true;
  engine::ScopedHostSettings editor(h);
  EXPECT_EQ(Util::CheckRuntimeFile(), -1);  // no StreamingAssets
  std::filesystem::create_directories(dir_ / "StreamingAssets");
  Write("StreamingAssets/lua.assetbundle", "x");
  EXPECT_EQ(Util::CheckRuntimeFile(), -1);  // no files.txt
  Write("StreamingAssets/files.txt", "x");
  EXPECT_EQ(Util::CheckRuntimeFile(), -2);
  std::filesystem::create_directories(dir_ / "Generated");
  EXPECT_EQ(Util::CheckRuntimeFile(), -2);  // empty
  Write("Generated/UtilWrap.cpp", "x");
  EXPECT_EQ(Util::CheckRuntimeFile(), 0);
}

TEST_F(UtilFiles, VersionFilesComeFromTheDataRoot) {
  engine::HostSettings h;
  // On iOS the data root lies below persistentDataPath, which can point at the scratch directory;
  // the desktop root is a fixed path.
  h.platform = engine::PlatformKind::ios;
  h.persistentDataPath = dir_.path().string();
  engine::ScopedHostSettings scoped(h);
  std::filesystem::create_directories(dir_ / "quelt_windows");
  Write("quelt_windows/version.txt", "1.2.3");
  EXPECT_EQ(Util::getVersion(), "1.2.3");
  EXPECT_THROW(Util::getBuildVersion(), std::runtime_error);
}

// The two overloads differ at the top: integers exclude the maximum, so Random(3, 6) gives 3 to 5,
// while floats may reach it. Equal bounds return that value in both.
TEST(UtilRandom, StaysInRange) {
  for (int i = 0; i < 2000; ++i) {
    int n = Util::Random(3, 6);
    EXPECT_TRUE(n >= 3 && n < 6) << n;
    float f = Util::Random(-1.0f, 1.0f);
    EXPECT_TRUE(f >= -1.0f && f <= 1.0f) << f;
  }
  EXPECT_EQ(Util::Random(5, 5), 5);
  EXPECT_EQ(Util::Random(2.5f, 2.5f), 2.5f);
}

TEST(UtilScene, ChildPeerAndClear) {
  engine::Player player(std::make_unique<engine::VirtualClock>(0.02));
  auto* root = engine::GameObject::Create("root");
  auto* a = engine::GameObject::Create("a", root->transform());
  auto* b = engine::GameObject::Create("b", root->transform());
  auto* deep = engine::GameObject::Create("deep", a->transform());
  EXPECT_EQ(Util::Child(root, "a/deep"), deep);
  EXPECT_EQ(Util::Child(root->transform(), "missing"), nullptr);
  EXPECT_EQ(Util::Peer(a, "b"), b);
  EXPECT_EQ(Util::Peer(root, "a"), nullptr);  // a root has no parent
  // The cast picks the GameObject overload, since a bare nullptr would fit the transform overload
  // equally well.
  EXPECT_EQ(Util::Child(static_cast<engine::GameObject*>(nullptr), "a"), nullptr);
  EXPECT_NE(Util::AddButtonComponent(b), nullptr);

  Util::ClearChild(root->transform());
  // The children are counted only after a frame has run, which gives the destruction requested by
  // ClearChild time to take effect.
  player.RunFrame();
  EXPECT_EQ(root->transform()->childCount(), 0);
}

// The installed caller sees the call as given; without one nothing is called.
struct RecordedCall {
  std::string module, func;
  size_t args = 0;
};
RecordedCall g_lastCall;
Util::ScriptResults Recording(std::string_view module, std::string_view func,
                              engine::LuaArgs args) {
  // Copies both names into strings, because the views may point at text that is gone once the call
  // returns.
  g_lastCall = {std::string(module), std::string(func), args.size()};
  return std::vector<engine::LuaValue>{engine::LuaValue(7)};
}

// Without a caller the result is an empty optional, which differs from a call that returned no
// values. The caller is process-wide, so it is cleared again right after use, before the checks
// that could end the test early.
TEST(UtilCallMethod, ForwardsToTheInstalledCallerOnly) {
  g_lastCall = {};
  Util::SetScriptCaller(nullptr);
  EXPECT_FALSE(Util::CallMethod("Game", "OnInitOK").has_value());
  EXPECT_TRUE(g_lastCall.module.empty());

  Util::SetScriptCaller(&Recording);
  Util::ScriptResults r = Util::CallMethod("Game", "OnInitOK", {engine::LuaValue(1), engine::LuaValue("x")});
  Util::SetScriptCaller(nullptr);
  ASSERT_TRUE(r.has_value());
  EXPECT_DOUBLE_EQ(r->at(0).AsNumber(), 7);
  EXPECT_EQ(g_lastCall.module, "Game");
  EXPECT_EQ(g_lastCall.func, "OnInitOK");
  EXPECT_EQ(g_lastCall.args, 2u);
}

}  // namespace
