/*
 * Turns text messages from the platform into script calls, a quit, a log line or a screen capture.
 * Callbacks that need data parse it with ParseObject or Members and return early when it does not
 * fit; script calls run inside Guard, which logs standard exceptions. Most results go to the
 * script module Account through CallAccount. Captures wait in a coroutine for the end of the frame
 * and then use the static CaptureScreenTo, which other code can also call directly.
 */
#include "sdk/vun_sdk_listener.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>

#include "data/qv_util.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/io/file_util.h"
#include "engine/io/json_limits.h"
#include "engine/platform/application.h"
#include "engine/render/screen_capture.h"
#include "sdk/sdk_script.h"
#include "shell/base/my_debugger.h"

namespace vunsdk {

namespace {

using Json = nlohmann::ordered_json;

// The message as a JSON object, or none. A message nested too deep counts as not JSON; within the
// limit, Text() may dump any member.
std::optional<Json> ParseObject(const std::string& message) {
  if (message.empty()) return std::nullopt;
  bool tooDeep = false;
  Json doc = engine::ParseJsonLimited<Json>(message, tooDeep);
  // A failed parse shows up as a discarded value, not as an exception; arrays and bare values are
  // turned away here too.
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  return doc;
}

// A member's plain text form: a text as is, anything else as written in JSON (an integer in decimal).
std::string Text(const Json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

// Member texts in the order asked, or none when one is missing.
std::optional<std::vector<std::string>> Members(const std::string& message, std::initializer_list<const char*> names) {
  auto doc = ParseObject(message);
  if (!doc) return std::nullopt;
  std::vector<std::string> out;
  // The result is all or nothing, so callers may index it by the position of the name they asked
  // for: {"msg", "token"} gives msg at 0 and token at 1.
  for (const char* n : names) {
    auto it = doc->find(n);
    if (it == doc->end()) return std::nullopt;
    // A member that is present but null is not missing; it becomes the text "null".
    out.push_back(Text(*it));
  }
  return out;
}

// Platform callbacks must never throw into the engine's message delivery.
template <class F>
void Guard(const char* callback, F&& body) {
  try {
    body();
  } catch (const std::exception& e) {
    engine::Log::Error(std::string(callback) + ": " + e.what());
  }
}

void CallAccount(const char* function, const std::vector<std::string>& args = {}) {
  CallMethod("Account", function, args);
}

}  // namespace

// The platform addresses this object by name at any time, so it has to outlive the scene it was
// made in.
void VunSdkListener::Awake() { engine::DontDestroyOnLoad(gameObject()); }

// Only the arrival of the message counts; its text is ignored.
void VunSdkListener::SdkInitSuccess(const std::string&) { QvUtil::isInitSucc = 1; }

// Flattens the members into one argument in message order, which ordered_json preserves:
// {"uid":12,"name":"bob"} becomes "uid=12&name=bob". An empty object still calls LoginSucc, with
// an empty text.
void VunSdkListener::LoginSuccess(const std::string& message) {
  Guard("LoginSuccess", [&] {
    auto doc = ParseObject(message);
    if (!doc) return;
    std::string joined;
    for (const auto& [name, value] : doc->items()) {
      if (!joined.empty()) joined += "&";
      joined += name + "=" + Text(value);
    }
    CallAccount("LoginSucc", {joined});
  });
}

void VunSdkListener::LoginCancel(const std::string& message) {
  Guard("LoginCancel", [&] {
    // The content is not used, but a message that is not a JSON object suppresses the call.
    if (ParseObject(message)) CallAccount("LoginFail");
  });
}

void VunSdkListener::PlatformToGameLogout(const std::string&) {
  Guard("PlatformToGameLogout", [] { CallAccount("LogoutSucc"); });
}

void VunSdkListener::OnPlatformExit(const std::string& message) {
  Guard("OnPlatformExit", [&] {
    auto doc = ParseObject(message);
    if (!doc) return;
    auto it = doc->find("showGameExit");
    // The member must be a JSON integer: "1" as text or 1.0 neither opens the panel nor quits.
    if (it == doc->end() || !it->is_number_integer()) return;
    // 1 hands the exit to the script's panel; any other integer, such as 0, quits at once.
    if (it->get<long long>() == 1)
      CallMethod("PlatformSdk", "ExitPanel");
    else
      engine::Application::Quit();
  });
}

// A second message name for the same capture.
void VunSdkListener::DoScreenCapture(const std::string& message) { DoCapture(message); }

void VunSdkListener::DoCapture(const std::string& message) {
  MyDebugger::Log("DoCapture---------");
  Guard("DoCapture", [&] {
    auto m = Members(message, {"filePath"});
    if (!m) return;
    // The name comes from the platform: an absolute path or ".." would overwrite any file we can write.
    if (!engine::IsSafeRelativePath((*m)[0])) {
      engine::Log::Error("DoCapture: refused the file path '" + (*m)[0] +
                         "': it leads outside the persistent data directory");
      return;
    }
    // The path operator drops its left side when the right side is absolute, so this join depends
    // on the check above. "/data" and "shots/a.jpg" give "/data/shots/a.jpg".
    std::string path = (std::filesystem::path(engine::Application::persistentDataPath()) / (*m)[0]).string();
    // The capture is deferred, so this callback returns before the file exists, and a later write
    // failure is only logged.
    StartCoroutine(CaptureAtFrameEnd(std::move(path)));
  });
}

// The path is taken by value because the coroutine resumes after the caller's string is gone.
engine::Task VunSdkListener::CaptureAtFrameEnd(std::string path) {
  engine::WaitForEndOfFrame end;
  co_await end;
  CaptureScreenTo(path);
}

// Does not wait for the frame to end itself; the caller picks the moment. The data is JPEG
// whatever extension the path has.
bool VunSdkListener::CaptureScreenTo(const std::string& path) {
  std::shared_ptr<engine::Texture2D> shot = engine::ScreenCapture::CaptureScreenshotAsTexture();
  shot->Apply(false);
  engine::IoStatus s = engine::WriteAtomic(path, shot->EncodeToJPG(95));
  if (!s) engine::Log::Error(s.error());
  return s.ok();
}

// Payment results are only logged; no script function is called.
void VunSdkListener::onPaySuccess(const std::string& message) { MyDebugger::Log("onPaySuccess " + message); }
void VunSdkListener::onPayCancel(const std::string& message) { MyDebugger::Log("onPayCancel " + message); }

void VunSdkListener::OnGetBangDingVal(const std::string& message) {
  Guard("OnGetBangDingVal", [&] {
    auto m = Members(message, {"msg", "token"});
    if (!m) return;
    // Both members must be present before either call is made. If the first call throws, Guard
    // logs it and SetToken is not called.
    CallMethod("MainPanel", "IsShowBangDing", {(*m)[0]});
    CallMethod("MainPanel", "SetToken", {(*m)[1]});
  });
}

// The video callbacks ignore their message and pass on just the event, under the same name in
// Account.
void VunSdkListener::PlayVideoAdSuccess(const std::string&) {
  Guard("PlayVideoAdSuccess", [] { CallAccount("PlayVideoAdSuccess"); });
}
void VunSdkListener::PlayVideoError(const std::string&) {
  Guard("PlayVideoError", [] { CallAccount("PlayVideoError"); });
}
void VunSdkListener::PlayVideoAdClose(const std::string&) {
  Guard("PlayVideoAdClose", [] { CallAccount("PlayVideoAdClose"); });
}
void VunSdkListener::PlayVideoAdShow(const std::string&) {
  Guard("PlayVideoAdShow", [] { CallAccount("PlayVideoAdShow"); });
}
void VunSdkListener::PlayVideoAdShowFail(const std::string&) {
  Guard("PlayVideoAdShowFail", [] { CallAccount("PlayVideoAdShowFail"); });
}

// {"title":"T","content":"C","modal":1} reaches the script as the single argument "T&C&1".
void VunSdkListener::PlatformAntiExecute(const std::string& message) {
  Guard("PlatformAntiExecute", [&] {
    auto m = Members(message, {"title", "content", "modal"});
    if (m) CallAccount("AntiExecute", {(*m)[0] + "&" + (*m)[1] + "&" + (*m)[2]});
  });
}

void VunSdkListener::PlatformAntiFail(const std::string&) {
  Guard("PlatformAntiFail", [] { CallAccount("AntiFail"); });
}

void VunSdkListener::PlatformAntiState(const std::string& message) {
  Guard("PlatformAntiState", [&] {
    // Parsing serves only as a check here; the script receives the original text, not a rebuilt
    // one.
    if (ParseObject(message)) CallAccount("AntiState", {message});
  });
}

}  // namespace vunsdk
