/*
 * Runs a whole client session: Client::Run calls Setup, then LoadStartScene, then Loop, and ends
 * in Finish whether the start succeeded or not. Setup builds things in order of need: logs, host
 * settings, player, mixer, framework, presenter, observers, inspector. Each turn of Loop polls
 * input, runs one player frame and calls AfterFrame, unless the inspector holds it, and StopReason
 * then decides whether to go on. Impl holds the shared state; framework callbacks reach it through
 * a captured `this` and steer the loop by flags such as exitNotified or by work posted to the
 * player.
 */
#include "app/client.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <thread>

#include "app/framework.h"
#include "app/inspector.h"
#include "app/presenter.h"
#include "app/sdl_audio_sink.h"
#include "engine/assets/resources.h"
#include "engine/assets/template.h"
#include "engine/audio/audio_mixer.h"
#include "engine/audio/wav_file_sink.h"
#include "engine/core/clock.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/io/file_util.h"
#include "engine/io/prefs.h"
#include "engine/platform/application.h"
#include "engine/platform/host_settings.h"
#include "engine/render/frame_buffer.h"
#include "shell/base/app_facade.h"
#include "shell/script/lua_manager.h"
#include "shell/update/game_manager.h"

namespace fs = std::filesystem;

namespace qvclient {

namespace {

// Atomic because a signal handler sets it while Loop reads it. Run clears it at its start, so a
// request made before Run does not count.
std::atomic<bool> g_stop{false};

// Resolves Linux's link to the running binary; if that fails, the current folder stands in for the
// program's folder.
std::string ExeDir() {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : p.parent_path().string();
}

// Works on the text of the path, so the target need not exist: lexically_normal turns "/a/b/../c"
// into "/a/c". If the current folder cannot be read, p is used as given.
std::string Absolute(const std::string& p) {
  std::error_code ec;
  fs::path a = fs::absolute(p, ec);
  return engine::NormalizePath(ec ? p : a.lexically_normal().string());
}

// Turns a notification's body into text for the event log. The pointer form of any_cast gives null
// on a mismatch instead of throwing, and it matches the exact type: an int 3 becomes "3", but a
// type not tried here, such as bool, falls through to its implementation-defined type name in
// angle brackets.
std::string BodyText(const std::any& body) {
  if (!body.has_value()) return {};
  if (auto s = std::any_cast<std::string>(&body)) return *s;
  if (auto c = std::any_cast<const char*>(&body)) return *c;
  if (auto f = std::any_cast<float>(&body)) return engine::ToString(*f);
  if (auto d = std::any_cast<double>(&body)) return engine::ToString(*d);
  if (auto i = std::any_cast<int>(&body)) return std::to_string(*i);
  if (auto l = std::any_cast<int64_t>(&body)) return std::to_string(*l);
  return "<" + std::string(body.type().name()) + ">";
}

}  // namespace

void RequestStop() { g_stop.store(true); }

struct Client::Impl {
  ClientOptions o;
  EventLog events;
  std::FILE* logFile = nullptr;
  int logSink = 0;
  std::unique_ptr<engine::Player> player;
  std::unique_ptr<Presenter> presenter;
  std::unique_ptr<Inspector> inspector;  // --inspect
  int setupExitCode = 1;                 // what a failed Setup exits with
  int retriesLeft = 0;
  bool runScriptDone = false;
  bool exitNotified = false;  // --exit-on saw its notification
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();

  // The sink writes to logFile, so it is removed before the file is closed; a line logged in
  // between would otherwise go to a closed file. The members are destroyed after this body, events
  // later than the presenter and the inspector that refer to it.
  ~Impl() {
    if (logSink) engine::Log::RemoveSink(logSink);
    if (logFile) std::fclose(logFile);
  }

  bool Setup(std::string& error);
  bool OpenAudio(std::string& error);
  bool OpenLogs(std::string& error);
  void ObserveFramework();
  bool LoadStartScene(std::string& error);
  bool StartInspector(std::string& error);
  std::optional<std::string> StopReason() const;
  std::string Loop();
  void AfterFrame();
  void Finish(int code, const std::string& reason);
};

bool Client::Impl::OpenLogs(std::string& error) {
  std::string logDir = o.persistentDir + "/logs";
  if (auto st = engine::CreateDirectories(logDir); !st.ok()) {
    error = st.error();
    return false;
  }
  // Mode "w" empties the file, so it holds the latest run alone.
  logFile = std::fopen((logDir + "/qvclient.log").c_str(), "w");
  if (!logFile) {
    error = "cannot create the log file " + logDir + "/qvclient.log";
    return false;
  }
  if (!o.eventLog.empty() && !events.Open(o.eventLog, error)) return false;
  // Added once both files are open, as the callback writes to logFile without a test. The text is
  // a string_view with no terminating zero, hence the explicit length in the format.
  logSink = engine::Log::AddSink([this](engine::LogLevel level, std::string_view text) {
    std::fprintf(logFile, "[%s] %.*s\n", engine::LogLevelName(level), static_cast<int>(text.size()), text.data());
    events.LogLine(engine::LogLevelName(level), text);
  });
  // The terminal shows the loading line; full logs go to the file.
  engine::Log::SetStderrEnabled(false);
  return true;
}

bool Client::Impl::Setup(std::string& error) {
  o.appDir = Absolute(o.appDir);
  o.persistentDir = Absolute(o.persistentDir);
  // An empty root must stay empty: ApplyOverrides takes that as "no override", while an absolute
  // path would replace the platform's rule.
  if (!o.dataRoot.empty()) o.dataRoot = Absolute(o.dataRoot);
  if (!engine::DirectoryExists(o.appDir)) {
    error = "--app-dir " + o.appDir + " is not a folder";
    return false;
  }
  if (auto st = engine::CreateDirectories(o.persistentDir); !st.ok()) {
    error = st.error();
    return false;
  }
  if (!OpenLogs(error)) return false;

  engine::HostSettings& h = engine::Host();
  // The result is dereferenced without a test, so o.platform must already hold a name that
  // ParsePlatformKind accepts.
  h.platform = *engine::ParsePlatformKind(o.platform);
  h.isEditor = false;
  h.screenWidth = o.screenWidth;
  h.screenHeight = o.screenHeight;
  h.screenDpi = o.screenDpi;
  h.persistentDataPath = o.persistentDir;
  h.dataPath = o.appDir;
  h.applicationPackage = o.apk.empty() ? std::string() : Absolute(o.apk);
  h.streamingAssetsPath.clear();

  engine::PlayerPrefs::Open(o.persistentDir + "/prefs.json");
  engine::Resources::SetSearchPaths({o.appDir + "/Resources", ExeDir() + "/Resources"});
  engine::SceneFile::UseResourcesAsSceneProvider();

  player = std::make_unique<engine::Player>(
      o.virtualClock ? std::unique_ptr<engine::Clock>(std::make_unique<engine::VirtualClock>(1.0 / 60)) : nullptr);
  // Needs the player made just above, and must come before OpenAudio, which gives its sink to this
  // mixer.
  engine::AudioMixer::Install(*player);
  // The values are matched to FrameworkSettings by position: a field added or moved there must be
  // added or moved here too.
  InstallFramework({o.updateUrl, o.dataRoot, o.key, o.noUpdate, o.updateKey, o.noSpaceCheck, o.updateParallel});
  if (o.headless) {
    presenter = MakeHeadlessPresenter(events);
  } else {
    WindowOptions w;
    w.width = o.screenWidth;
    w.height = o.screenHeight;
    // "on" turns mouse touches on for any platform, "auto" for android alone; any other value
    // leaves them off.
    w.touchFromMouse = o.touchFromMouse == "on" || (o.touchFromMouse == "auto" && o.platform == "android");
    w.screenshotDir = o.persistentDir + "/screenshots";
    presenter = MakeWindowPresenter(events, w, error);
    // No display is a wrong way to run, not a failure of the game.
    if (!presenter) {
      // The one place that changes the exit code from its default of 1.
      setupExitCode = 2;
      return false;
    }
  }
  if (!OpenAudio(error)) return false;
  retriesLeft = o.autoRetry;
  // Comes after the presenter exists, since the callbacks press its buttons, and before the start
  // scene loads, so that managers and messages from the loading are recorded.
  ObserveFramework();
  return StartInspector(error);
}

bool Client::Impl::StartInspector(std::string& error) {
  if (!o.inspect) return true;
  inspector = std::make_unique<Inspector>(events);
  if (!inspector->Start({o.inspectPort, o.persistentDir + "/screenshots"}, error)) {
    inspector.reset();
    return false;
  }
  std::printf("qvclient: inspector at %s\n", inspector->url().c_str());
  // Standard output is buffered when it is a pipe; without the flush a tool waiting for the
  // address would not see it until much later.
  std::fflush(stdout);
  // The log is a file others may read: the token stays on the terminal.
  events.Inspect("listen", {{"address", "http://127.0.0.1:" + std::to_string(inspector->port()) + "/"}});
  return true;
}

// The WAV file and the device can both take the output; a machine without a device plays nothing.
bool Client::Impl::OpenAudio(std::string& error) {
  // A WAV file that cannot be created fails the setup, since it was asked for by name; a missing
  // device is merely a warning.
  std::unique_ptr<engine::AudioSink> file, device;
  if (!o.audioOut.empty()) {
    file = engine::WavFileSink::Open(Absolute(o.audioOut), error);
    if (!file) return false;
  }
  if (o.audioDevice) {
    std::string why;
    device = SdlAudioSink::Open(why);
    if (!device) engine::Log::Warning("qvclient: no audio device (" + why + "): the sound is not played");
  }
  // The tee sink takes both. Otherwise the one that exists is set, and with neither the mixer gets
  // a null sink.
  if (file && device)
    engine::AudioMixer::Get().SetSink(std::make_unique<engine::TeeSink>(std::move(device), std::move(file)));
  else
    engine::AudioMixer::Get().SetSink(file ? std::move(file) : std::move(device));
  return true;
}

// Connects the framework's managers, messages and script calls to the event log, and turns some
// messages into answers on the loading screen.
void Client::Impl::ObserveFramework() {
  AppFacade& facade = AppFacade::Instance();
  facade.ObserveManagers([this](const std::string& name) { events.Manager(name); });
  facade.ObserveMessages([this](const Message& m) {
    bool main = engine::MainThread::IsMainThread();
    std::optional<std::string> body;
    if (m.Body.has_value()) body = BodyText(m.Body);
    events.Notify(m.Name, body, main);
    // Messages can arrive on worker threads. They are logged above, but exitNotified, retriesLeft
    // and the presenter are unguarded and belong to the main thread.
    if (!main) return;
    if (!o.exitOn.empty() && m.Name == o.exitOn) exitNotified = true;
    // Unattended runs answer the loading screen as a player would, on the next frame.
    if (m.Name == "UpdateAsk" && o.autoConfirm) {
      engine::Player::Post([this] { presenter->PressConfirm(); });
    } else if (m.Name == "UpdateFailure" && (body == "Timed out" || body == "Error") && retriesLeft > 0) {
      // Counted down per answer: with autoRetry at 2, the first two matching failures press retry
      // and the third is left unanswered. Failures with another body, or with none, do not use up
      // a retry.
      --retriesLeft;
      engine::Player::Post([this] { presenter->PressRetry(); });
    }
  });
  SetScriptCallObserver([this](const std::string& function, bool found) { events.Call(function, found); });
}

bool Client::Impl::LoadStartScene(std::string& error) {
  if (!engine::SceneManager::LoadSceneNow(o.startScene)) {
    error = "cannot load the start scene \"" + o.startScene + "\" from " + o.appDir + "/Resources or " + ExeDir() +
            "/Resources";
    return false;
  }
  return true;
}

// Runs after each player frame. The frame number is set first, so that lines written from here on
// carry it; the event log is flushed after the presenter and the inspector have added theirs.
void Client::Impl::AfterFrame() {
  events.SetFrame(engine::Time::frameCount());
  presenter->Frame();
  // The inspector's snapshot point: the frame has ended and been shown.
  if (inspector) inspector->AfterFrame();
  events.Flush();
  if (GameManager::initialize && !o.runScript.empty() && !runScriptDone) {
    // Set before the script runs, so a script that throws is not tried again on the next frame.
    runScriptDone = true;
    auto* lua = AppFacade::Instance().GetManager<LuaManager>("LuaScriptMgr");
    std::string text;
    if (auto bytes = engine::ReadAllText(o.runScript); bytes.ok()) text = bytes.value();
    if (lua && lua->LUASTATTE()) {
      try {
        // In Lua a chunk name starting with "@" marks a file, so error messages show the script's
        // path and line.
        lua->LUASTATTE()->DoString(text, "@" + o.runScript);
      } catch (const std::exception& e) {
        engine::Log::Error(std::string("--run-script: ") + e.what());
      }
    }
  }
}

// The first rule that holds names the reason, so the order matters: Run takes the script's exit
// code for "quit" alone, and a signal arriving in the same frame wins and gives 0.
std::optional<std::string> Client::Impl::StopReason() const {
  if (g_stop.load()) return "signal";
  if (player->quitRequested() || engine::Application::isQuitRequested()) return "quit";
  if (o.exitAfterInit && GameManager::initialize) return "initialized";
  if (exitNotified) return "notified";
  // Zero means no limit. With maxFrames at 100 the run ends after the frame that brings the count
  // to 100.
  if (o.maxFrames > 0 && engine::Time::frameCount() >= o.maxFrames) return "max-frames";
  // Measured in real time from the creation of Impl, so the setup counts too and a virtual clock
  // has no influence.
  if (o.maxSeconds > 0 &&
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= o.maxSeconds)
    return "max-seconds";
  return std::nullopt;
}

// Runs frames until a stopping rule; returns the reason. Paused by the inspector, it keeps taking input
// and answering the inspector but runs no frame until a step or a resume.
std::string Client::Impl::Loop() {
  for (;;) {
    presenter->PollInput();
    // HoldFrame uses up a pending step when it lets a frame through, so it is asked once per turn.
    if (inspector && inspector->HoldFrame()) {
      inspector->Idle();
      events.Flush();
      // Checked here as well, so that a signal or the time limit can end a paused run.
      if (auto reason = StopReason()) return *reason;
      // Keeps a paused client from spinning: at most about 100 turns a second.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    if (presenter->WantsEveryFrame()) engine::WantFrame();
    player->RunFrame();
    AfterFrame();
    if (auto reason = StopReason()) return *reason;
  }
}

// Also runs after a failed Setup, when the inspector, the presenter or the player may not exist
// yet; hence the null tests.
void Client::Impl::Finish(int code, const std::string& reason) {
  // First: requests still waiting for the main thread are answered before the scene goes.
  if (inspector) inspector->Stop();
  if (presenter) {
    presenter->Finish();
    // Taken before the player shuts down, while the scene that was drawn still exists.
    if (!o.screenshot.empty()) {
      std::string error;
      if (!presenter->Screenshot(o.screenshot, error)) engine::Log::Error(error);
    }
  }
  // Shutdown first: the quit and destruction calls belong in the log before its exit line.
  if (player) player->Shutdown();
  // After the shutdown, so the file holds every frame that ran; a signal ends here as well.
  if (std::string error; !engine::AudioMixer::Get().CloseSink(error)) engine::Log::Error(error);
  // Saved after the shutdown, so preferences that scripts set in their quit calls are kept.
  engine::PlayerPrefs::Save();
  events.Exit(code, reason);
}

Client::Client(ClientOptions options) : impl_(std::make_unique<Impl>()) { impl_->o = std::move(options); }
// Defined here, where Impl is complete; unique_ptr could not delete it from the header.
Client::~Client() = default;

int Client::Run() {
  g_stop.store(false);
  std::signal(SIGINT, [](int) { RequestStop(); });
  std::signal(SIGTERM, [](int) { RequestStop(); });
  std::string error;
  // LoadStartScene is skipped when Setup fails, so error holds the first failure.
  if (!impl_->Setup(error) || !impl_->LoadStartScene(error)) {
    // Printed directly, because OpenLogs may already have turned off the logger's output to
    // standard error.
    std::fprintf(stderr, "qvclient: %s\n", error.c_str());
    engine::Log::Error(error);
    const int code = impl_->setupExitCode;
    impl_->Finish(code, error);
    return code;
  }
  std::string reason = impl_->Loop();
  // A script that quits with a code decides the status: an automated UI test reports a failure so.
  const int code = reason == "quit" ? engine::Application::quitCode() : 0;
  impl_->Finish(code, reason);
  return code;
}

}  // namespace qvclient
