/*
 * Checks the settings that describe the host and the static Application and Screen calls that read
 * and write them. Most tests install a HostSettings through ScopedHostSettings, adjust it through
 * the scope object and look at what the static calls return. The settings in force are shared
 * state, so the scopes must nest and give back the previous ones. The last tests build settings
 * from the real machine, with environment variables swapped for a scope.
 */
#include "engine/platform/host_settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "engine/platform/application.h"

namespace engine {
namespace {

TEST(PlatformKind, NamesRoundTripAndUnknownNamesAreRefused) {
  for (PlatformKind k : {PlatformKind::windows, PlatformKind::android, PlatformKind::ios}) {
    EXPECT_EQ(ParsePlatformKind(PlatformName(k)), k);
  }
  // Names must match exactly: a different case, an unsupported system and a trailing space are all
  // refused.
  for (const char* bad : {"", "Windows", "linux", "android "}) EXPECT_FALSE(ParsePlatformKind(bad)) << bad;
}

TEST(ScopedHostSettings, ReplacesAndRestoresNested) {
  const std::string before = Application::persistentDataPath();
  {
    HostSettings outer;
    outer.persistentDataPath = "/tmp/outer";
    outer.screenWidth = 1920;
    ScopedHostSettings a(outer);
    EXPECT_EQ(Application::persistentDataPath(), "/tmp/outer");
    EXPECT_EQ(Screen::width(), 1920);
    {
      ScopedHostSettings b(HostSettings{});
      // This writes to settings already installed, and the static call must see it at once.
      b->platform = PlatformKind::android;
      EXPECT_EQ(Application::platform(), PlatformKind::android);
      EXPECT_EQ(Application::persistentDataPath(), "");
    }
    // The outer settings never set a platform, so windows here is the default coming back after
    // the inner android.
    EXPECT_EQ(Application::platform(), PlatformKind::windows);
    EXPECT_EQ(Application::persistentDataPath(), "/tmp/outer");
  }
  EXPECT_EQ(Application::persistentDataPath(), before);
}

TEST(Application, StreamingAssetsPathFollowsThePlatform) {
  struct Case {
    PlatformKind platform;
    const char* set;
    const char* expected;
  };
  const Case cases[] = {
      {PlatformKind::windows, "", "/opt/game/StreamingAssets"},
      {PlatformKind::android, "", "jar:file:///data/app/game.apk!/assets"},
      {PlatformKind::ios, "", "/opt/game/Raw"},
      {PlatformKind::android, "/custom", "/custom"},
  };
  for (const auto& c : cases) {
    ScopedHostSettings host(HostSettings{});
    host->platform = c.platform;
    host->dataPath = "/opt/game";
    host->applicationPackage = "/data/app/game.apk";
    // A path set explicitly wins over the one derived from the platform, as the last row shows; an
    // empty one means derive it.
    host->streamingAssetsPath = c.set;
    EXPECT_EQ(Application::streamingAssetsPath(), c.expected) << PlatformName(c.platform);
  }
}

TEST(Application, QuitKeepsTheFirstRequestAndSettersWriteTheSettings) {
  ScopedHostSettings host(HostSettings{});
  EXPECT_FALSE(Application::isQuitRequested());
  Application::Quit(3);
  // A second request must not replace the first, so the code stays 3.
  Application::Quit(0);
  EXPECT_TRUE(Application::isQuitRequested());
  EXPECT_EQ(Application::quitCode(), 3);

  Application::set_targetFrameRate(30);
  Screen::set_sleepTimeout(SleepTimeout::NeverSleep);
  EXPECT_EQ(host->targetFrameRate, 30);
  EXPECT_EQ(Screen::sleepTimeout(), SleepTimeout::NeverSleep);
}

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied before the variable changes, because setenv may invalidate the
    // pointer getenv returned. The flag tells an unset variable from an empty one. A null value
    // unsets the variable for the scope.
    const char* old = ::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~ScopedEnv() { had_ ? ::setenv(name_, old_.c_str(), 1) : ::unsetenv(name_); }

 private:
  // Only the pointer is kept, so the name must outlive the scope; the tests pass string literals.
  const char* name_;
  bool had_;
  std::string old_;
};

TEST(HostSettingsFromMachine, PersistentDirFollowsXdgThenHome) {
  {
    ScopedEnv xdg("XDG_DATA_HOME", "/xdg/data");
    ScopedEnv home("HOME", "/home/someone");
    EXPECT_EQ(HostSettings::FromMachine().persistentDataPath, "/xdg/data/quelt");
  }
  {
    // The XDG rules accept absolute paths only, so a relative one falls back to HOME.
    ScopedEnv xdg("XDG_DATA_HOME", "relative/ignored");
    ScopedEnv home("HOME", "/home/someone");
    EXPECT_EQ(HostSettings::FromMachine().persistentDataPath, "/home/someone/.local/share/quelt");
  }
}

TEST(HostSettingsFromMachine, DescribesThisMachine) {
  HostSettings s = HostSettings::FromMachine();
  EXPECT_EQ(s.platform, PlatformKind::windows);
  EXPECT_FALSE(s.isEditor);
  EXPECT_TRUE(std::filesystem::is_directory(s.dataPath)) << s.dataPath;
  EXPECT_FALSE(s.deviceModel.empty());
  EXPECT_EQ(s.deviceUniqueIdentifier.size(), 32u);
  EXPECT_EQ(s.deviceUniqueIdentifier.find_first_not_of("0123456789abcdef"), std::string::npos);
  // The identifier must be the same each time it is worked out, not freshly random.
  EXPECT_EQ(HostSettings::FromMachine().deviceUniqueIdentifier, s.deviceUniqueIdentifier);
}

}  // namespace
}  // namespace engine
