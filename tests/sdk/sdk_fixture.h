// A Player on a virtual clock, a fake Java environment, recorded script calls and host settings of an
// Android device whose persistent data directory is a scratch folder.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/qv_util.h"
#include "engine/core/player.h"
#include "engine/platform/host_settings.h"
#include "sdk/sdk_script.h"
#include "sdk/vun_sdk_imp.h"
#include "tests/support/fake_java.h"
#include "tests/support/scratch_dir.h"

namespace vunsdk::testing {

// Java class names that begin the expected static calls in the traces of the SDK tests.
inline const std::string kSdk = "com.zorvik.platform.PlatformInterface";
inline const std::string kConfig = "com.zorvik.platform.PlatformConfig";

class SdkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::HostSettings s = engine::HostSettings::FromMachine();
    // Starts from the real machine's settings and overrides just what the tests depend on, so the
    // Android paths run on a desktop.
    s.platform = engine::PlatformKind::android;
    s.isEditor = false;
    s.persistentDataPath = dir.path().string();
    s.screenWidth = 64;
    s.screenHeight = 32;
    host = std::make_unique<engine::ScopedHostSettings>(s);
    player = std::make_unique<engine::Player>(std::make_unique<engine::VirtualClock>(0.02));
    java = std::make_unique<engine::testing::FakeJava>();
    // The adaptor and QvUtil keep state for the whole process, so it is cleared before and after a
    // test to stop a channel name or bridge leaking into the next one.
    VunSdkImp::Instance().Reset();
    QvUtil::ResetState();
    // Records a script call as text, such as PlatformSdk.ExitPanel(), with arguments joined by
    // commas. The lambda captures this, so TearDown must put the saved caller back before the
    // fixture dies.
    saved = SetScriptCaller([this](std::string_view m, std::string_view f, const std::vector<std::string>& args) {
      std::string call = std::string(m) + "." + std::string(f) + "(";
      for (size_t i = 0; i < args.size(); ++i) call += (i ? "," : "") + args[i];
      scripts.push_back(call + ")");
    });
  }
  void TearDown() override {
    SetScriptCaller(saved);
    VunSdkImp::Instance().Reset();
    QvUtil::ResetState();
    java.reset();
    player.reset();
    host.reset();
  }
  // Init with the fake installed, then forget its calls.
  void InitSdk() {
    VunSdkImp::Instance().Init();
    java->ClearCalls();
  }
  void SetPlatform(engine::PlatformKind kind) { engine::Host().platform = kind; }
  // Hands over the recorded calls and leaves the list empty, so the next check sees only newer
  // ones.
  std::vector<std::string> TakeScripts() { return std::exchange(scripts, {}); }

  // Declared first and therefore destroyed last, after the objects that may use the folder.
  qv_test::ScratchDir dir{"qv_sdk"};
  std::unique_ptr<engine::ScopedHostSettings> host;
  std::unique_ptr<engine::Player> player;
  std::unique_ptr<engine::testing::FakeJava> java;
  std::vector<std::string> scripts;
  ScriptCaller saved;
};

}  // namespace vunsdk::testing
