// Messages the platform SDK sends to the game: the first line names the callback, the rest is the
// message, delivered to "VunSDKListener" as the platform's SendMessage does. Script calls are recorded,
// not run; the Java side is the fake; the persistent data directory is the scratch folder.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "data/qv_util.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/core/scene.h"
#include "engine/platform/host_settings.h"
#include "sdk/sdk_script.h"
#include "sdk/vun_sdk_imp.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/fake_java.h"

namespace {

// Captures write to the persistent data directory joined with "filePath"; an absolute or climbing path
// would write outside the scratch folder, so such messages are not delivered.
bool CaptureStaysInScratch(const std::string& message) {
  auto doc = nlohmann::ordered_json::parse(message, nullptr, false);
  if (!doc.is_object() || !doc.contains("filePath")) return true;
  const auto& v = doc["filePath"];
  std::string path = v.is_string() ? v.get<std::string>() : v.dump();
  return !path.empty() && path.front() != '/' && path.find("..") == std::string::npos &&
         path.find('\0') == std::string::npos;
}

struct Sdk {
  std::unique_ptr<engine::ScopedHostSettings> host;
  std::unique_ptr<engine::Player> player;
  std::unique_ptr<engine::testing::FakeJava> java;
  std::vector<std::string> calls;

  Sdk() {
    engine::HostSettings s = engine::HostSettings::FromMachine();
    s.platform = engine::PlatformKind::android;
    s.isEditor = false;
    s.persistentDataPath = qvfuzz::ScratchDir().string();
    s.screenWidth = 16;
    s.screenHeight = 8;
    host = std::make_unique<engine::ScopedHostSettings>(s);
    player = std::make_unique<engine::Player>(std::make_unique<engine::VirtualClock>(0.02));
    java = std::make_unique<engine::testing::FakeJava>();
    vunsdk::SetScriptCaller([this](std::string_view m, std::string_view f, const std::vector<std::string>&) {
      calls.push_back(std::string(m) + "." + std::string(f));
    });
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qvfuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Sdk sdk;
  const std::string_view text = qvfuzz::AsText(data, size);
  const size_t eol = text.find('\n');
  const std::string method(text.substr(0, eol));
  const std::string message(eol == std::string_view::npos ? "" : text.substr(eol + 1));
  if ((method == "DoCapture" || method == "DoScreenCapture") && !CaptureStaysInScratch(message)) return 0;

  // Every input meets a freshly initialised SDK.
  vunsdk::VunSdkImp::Instance().Reset();
  QvUtil::ResetState();
  engine::Host().quitRequested = false;
  vunsdk::VunSdkImp::Instance().Init();
  sdk.java->ClearCalls();
  sdk.calls.clear();
  engine::SendMessage("VunSDKListener", method, message);
  sdk.player->RunFrame();
  // The listener survives scene loads; it goes with the input that made it.
  while (engine::GameObject* listener = engine::GameObject::Find("VunSDKListener")) engine::DestroyImmediate(listener);
  return 0;
}
