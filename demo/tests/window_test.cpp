// The demo in a real window: qvclient --window on a private X display (Xvfb), played with real
// clicks and keys (xdotool), its window's pixels read back from the X server (xwd), and the audio
// device sink played through SDL's disk driver, which writes what the device would play.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "demo/tools/demo_art.h"
#include "tests/e2e/support/child_process.h"
#include "tests/e2e/support/xvfb.h"
#include "tests/support/required_tools.h"
#include "tests/support/scratch_dir.h"
#include "tests/tools/qvpack/support/pack_fixtures.h"
#include "tools/qvpack/build.h"
#include "tools/qvpack/package.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

const fs::path kDemo = fs::path(QV_SOURCE_DIR) / "demo";
constexpr int kScreenW = 360, kScreenH = 640;

std::string ClientBinary() {
#ifdef QVCLIENT_BINARY
  return QVCLIENT_BINARY;
#else
  return {};
#endif
}

// Sets environment variables for the programs the test starts; the old values come back after.
class ScopedEnv {
 public:
  ScopedEnv(std::initializer_list<std::pair<const char*, const char*>> vars) {
    for (const auto& [name, value] : vars) {
      const char* old = std::getenv(name);
      saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
      if (value)
        setenv(name, value, 1);
      else
        unsetenv(name);
    }
  }
  ~ScopedEnv() {
    for (const auto& [name, old] : saved_)
      if (old)
        setenv(name.c_str(), old->c_str(), 1);
      else
        unsetenv(name.c_str());
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

std::vector<Json> ReadEvents(const fs::path& file) {
  std::vector<Json> out;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    Json j = Json::parse(line, nullptr, false);
    if (!j.is_discarded()) out.push_back(std::move(j));
  }
  return out;
}

std::vector<std::string> LogTexts(const fs::path& file) {
  std::vector<std::string> out;
  for (const Json& e : ReadEvents(file))
    if (e.value("kind", "") == "log") out.push_back(e.value("text", ""));
  return out;
}

// Polls the event log (flushed every frame) for the first log line matching `pattern`; its groups.
// The limit only bounds a client that never gets there.
using Groups = std::vector<std::string>;
std::optional<Groups> WaitForLog(const fs::path& events, const std::string& pattern, e2e::ChildProcess& client,
                                 double seconds = 60) {
  const std::regex re(pattern);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const std::string& text : LogTexts(events)) {
      std::smatch m;
      if (std::regex_search(text, m, re)) return Groups(m.begin(), m.end());
    }
    if (client.Poll()) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return std::nullopt;
}

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // top row first
};

Image ReadPng(const fs::path& file) {
  const std::string bytes = qvpack_test::ReadFile(file);
  Image img;
  int channels = 0;
  stbi_uc* px = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()),
                                      &img.width, &img.height, &channels, 4);
  if (!px) {
    ADD_FAILURE() << "cannot decode " << file;
    return {};
  }
  img.rgba.assign(px, px + static_cast<size_t>(img.width) * img.height * 4);
  stbi_image_free(px);
  return img;
}

// The share of the pictures' content (pixels not black in either) whose colour is the same in both;
// the black around the panel would make any two frames look alike.
double SameShare(const Image& a, const Image& b) {
  if (a.width != b.width || a.height != b.height || a.rgba.empty()) return 0;
  size_t same = 0, content = 0;
  for (size_t i = 0; i < a.rgba.size(); i += 4) {
    const bool black = (a.rgba[i] | a.rgba[i + 1] | a.rgba[i + 2] | b.rgba[i] | b.rgba[i + 1] | b.rgba[i + 2]) == 0;
    if (black) continue;
    ++content;
    same += a.rgba[i] == b.rgba[i] && a.rgba[i + 1] == b.rgba[i + 1] && a.rgba[i + 2] == b.rgba[i + 2];
  }
  return content ? static_cast<double>(same) / content : 1;
}

class DemoWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new qv_test::ScratchDir("qv_demo_window");
    std::string error;
    fs::create_directories(*dir_ / "src");
    fs::copy(kDemo / "game", *dir_ / "src", fs::copy_options::recursive);
    ASSERT_TRUE(demo_art::WriteAll(*dir_ / "src", error)) << error;
    qvpack::BuildOptions build;
    build.src = *dir_ / "src";
    build.out = *dir_ / "build";
    build.key = qvpack::DefaultContentKey();
    build.engineLib = qvpack::DefaultEngineLib();
    qvpack::BuildSummary summary;
    ASSERT_TRUE(qvpack::RunBuild(build, summary, error)) << error;
    qvpack::PackageOptions package;
    package.build = *dir_ / "build";
    package.out = *dir_ / "app";
    package.resources = fs::path(QV_SOURCE_DIR) / "app/Resources";
    ASSERT_TRUE(qvpack::RunPackage(package, error)) << error;
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    if (!qv_test::Executable(ClientBinary())) QV_SKIP_OR_FAIL(qv_test::kMissingClient);
  }

  static fs::path At(const std::string& rel) { return *dir_ / rel; }

  // The client on the packed demo without the update; `name` keeps each run's files apart.
  static std::vector<std::string> ClientArgs(const std::string& name, std::vector<std::string> more) {
    std::vector<std::string> args = {"--app-dir",     At("app").string(),
                                     "--persistent-dir", At(name + "/persist").string(),
                                     "--data-root",   At(name + "/persist/quelt_windows").string(),
                                     "--no-update",   "--event-log",
                                     At(name + "/events.jsonl").string(), "--max-seconds", "90"};
    args.insert(args.end(), more.begin(), more.end());
    fs::create_directories(At(name));
    return args;
  }

  static std::string X(const std::vector<std::string>& args, double seconds = 20) {
    const e2e::RunResult r = e2e::RunProgram(e2e::FindProgram(args[0]), {args.begin() + 1, args.end()}, dir_->path(), seconds);
    EXPECT_EQ(r.code, 0) << args[0] << ": " << r.err;
    return r.out;
  }

  // The client's window (the first whose title starts with "qvclient"), once it is mapped.
  static std::string WindowId() {
    std::string out = X({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^qvclient"});
    return out.substr(0, out.find('\n'));
  }

  // A screen point (y up) as the window's coordinates (y down), for xdotool.
  static std::vector<std::string> ClickAt(const std::string& window, int x, int y, int screenH) {
    return {"xdotool", "mousemove", "--window", window, std::to_string(x), std::to_string(screenH - 1 - y),
            "click", "1"};
  }

  static qv_test::ScratchDir* dir_;
};
qv_test::ScratchDir* DemoWindowTest::dir_ = nullptr;

// The player clicks the hello button, types a name into the field, resizes the window and leaves with
// Escape: the panel's handlers run with the typed text, the canvas scaling follows the new size, and
// the window shows what the renderer drew.
TEST_F(DemoWindowTest, APlayerClicksTypesResizesAndSeesTheRenderedFrame) {
  if (!e2e::XvfbDisplay::ToolsInstalled()) QV_SKIP_OR_FAIL(e2e::XvfbDisplay::kMissing);
  e2e::XvfbDisplay display(dir_->path());
  ASSERT_TRUE(display.ok()) << display.error();
  ScopedEnv env({{"DISPLAY", display.name().c_str()}, {"SDL_AUDIODRIVER", "dummy"}});
  const fs::path events = At("play/events.jsonl"), shot = At("play/frame.png");
  e2e::ChildProcess client(ClientBinary(),
                           ClientArgs("play", {"--window", "--screen", "360x640", "--screenshot", shot.string(),
                                               "--run-script", (kDemo / "tests/window_test.lua").string()}),
                           At("play/out.txt"), At("play/err.txt"));
  ASSERT_TRUE(client.started());

  const std::string layout =
      R"(\[window_test\] screen (\d+) (\d+) scale ([\d.]+) reference (\d+) (\d+) match ([\d.]+) hello (\d+),(\d+) name (\d+),(\d+))";
  auto first = WaitForLog(events, layout, client);
  ASSERT_TRUE(first) << client.Errors();
  ASSERT_EQ(std::stoi((*first)[1]), kScreenW);
  ASSERT_EQ(std::stoi((*first)[2]), kScreenH);
  const double refW = std::stod((*first)[4]), refH = std::stod((*first)[5]), match = std::stod((*first)[6]);
  const int helloX = std::stoi((*first)[7]), helloY = std::stoi((*first)[8]);
  const int nameX = std::stoi((*first)[9]), nameY = std::stoi((*first)[10]);
  const std::string window = WindowId();
  ASSERT_FALSE(window.empty());
  EXPECT_THAT(X({"xdotool", "getwindowname", window}), ::testing::HasSubstr("package 1, resources 1000"));

  X(ClickAt(window, helloX, helloY, kScreenH));
  EXPECT_TRUE(WaitForLog(events, R"(\[demo\] MainPanel\.OnHello\(<BtnHello>\))", client));
  X(ClickAt(window, nameX, nameY, kScreenH));
  X({"xdotool", "type", "--delay", "40", "Ming"});
  X({"xdotool", "key", "Return"});
  EXPECT_TRUE(WaitForLog(events, R"(\[demo\] MainPanel\.OnName\(<InputName>, "Ming"\))", client));
  EXPECT_TRUE(WaitForLog(events, R"(\[demo\] MainPanel\.SetStatus\("你好，Ming"\))", client));

  // Match height or width, the scaler's own rule, at the new size.
  const int newW = 400, newH = 600;
  X({"xdotool", "windowsize", window, std::to_string(newW), std::to_string(newH)});
  const double logW = std::log2(newW / refW), logH = std::log2(newH / refH);
  char expected[32];
  std::snprintf(expected, sizeof expected, "%.4f", std::pow(2.0, logW + (logH - logW) * match));
  auto resized =
      WaitForLog(events, "\\[window_test\\] screen 400 600 scale " + std::string(expected) + " .* hello (\\d+),(\\d+)", client);
  EXPECT_TRUE(resized) << "no scale " << expected << " after the resize";
  if (resized) {
    // The button is where the new scaling puts it: clicking there still reaches its handler.
    X(ClickAt(window, std::stoi((*resized)[1]), std::stoi((*resized)[2]), newH));
    EXPECT_TRUE(WaitForLog(events, R"(\[demo\] MainPanel\.SetStatus\("你好！第 2 次"\))", client));
  }

  // F12: the client's own screenshot, of the resized screen.
  X({"xdotool", "key", "F12"});
  auto saved = WaitForLog(events, "qvclient: screenshot saved to (.*\\.png)$", client);
  ASSERT_TRUE(saved);
  EXPECT_EQ(ReadPng((*saved)[1]).width, newW);

  // The window's pixels as the X server holds them, once the click's bounce has settled (two captures
  // agree), just before the player leaves.
  Image seen;
  for (int i = 0; i < 40; ++i) {
    X({"xwd", "-silent", "-id", window, "-out", At("play/window.xwd").string()});
    X({"convert", "xwd:" + At("play/window.xwd").string(), "png:" + At("play/window.png").string()});
    Image now = ReadPng(At("play/window.png"));
    const bool settled = SameShare(seen, now) > 0.995;
    seen = std::move(now);
    if (settled) break;
  }
  X({"xdotool", "key", "Escape"});
  const auto status = client.Wait(30);
  ASSERT_EQ(status, std::optional<int>(0)) << client.Errors();

  const std::vector<std::string> logs = LogTexts(events);
  EXPECT_THAT(logs, ::testing::Contains(::testing::HasSubstr("[demo] UIManager.OnExit(")));
  const std::vector<Json> all = ReadEvents(events);
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.back().value("kind", ""), "exit");
  EXPECT_EQ(all.back().value("reason", ""), "quit");
  for (const std::string& text : logs) EXPECT_THAT(text, ::testing::Not(::testing::HasSubstr("FAILED")));

  // The same frame apart from what changed in the last frames (the clock and the frame-rate labels,
  // about a twentieth of it):
  // a flipped, shifted, scaled or colour-swapped picture differs almost everywhere.
  const Image drawn = ReadPng(shot);
  ASSERT_EQ(seen.width, newW);
  ASSERT_EQ(seen.height, newH);
  ASSERT_EQ(drawn.width, newW);
  ASSERT_EQ(drawn.height, newH);
  EXPECT_GT(SameShare(seen, drawn), 0.8);
}

// A screen taller than the display (1280x1024) is shown whole, scaled down, with the scale in the
// title. The window's focus reaches OnApplicationFocus. The close button ends the client as
// Application.Quit does: the quit path runs and the exit is logged. (Minimising needs a window
// manager, which Xvfb has not: the presenter's own test covers it.)
TEST_F(DemoWindowTest, ALargeScreenFitsTheFocusReachesTheGameAndTheCloseButtonQuits) {
  if (!e2e::XvfbDisplay::ToolsInstalled()) QV_SKIP_OR_FAIL(e2e::XvfbDisplay::kMissing);
  e2e::XvfbDisplay display(dir_->path());
  ASSERT_TRUE(display.ok()) << display.error();
  ScopedEnv env({{"DISPLAY", display.name().c_str()}, {"SDL_AUDIODRIVER", "dummy"}});
  const fs::path events = At("close/events.jsonl");
  e2e::ChildProcess client(ClientBinary(),
                           ClientArgs("close", {"--window", "--screen", "1080x2160", "--run-script",
                                                (kDemo / "tests/window_test.lua").string()}),
                           At("close/out.txt"), At("close/err.txt"));
  ASSERT_TRUE(WaitForLog(events, R"(\[window_test\] screen)", client)) << client.Errors();
  const std::string window = WindowId();
  EXPECT_THAT(X({"xdotool", "getwindowname", window}), ::testing::HasSubstr("1080x2160 at 47%"));
  EXPECT_THAT(X({"xdotool", "getwindowgeometry", window}), ::testing::HasSubstr("Geometry: 512x1024"));
  // The focus going to the desktop and back reaches the scripts' focus handling.
  const std::string root = X({"xdotool", "search", "--maxdepth", "0", "--name", ""});
  X({"xdotool", "windowfocus", root.substr(0, root.find('\n'))});
  EXPECT_TRUE(WaitForLog(events, "qvclient: the window lost the focus", client));
  X({"xdotool", "windowfocus", window});
  EXPECT_TRUE(WaitForLog(events, "qvclient: the window has the focus", client));

  std::string error;
  ASSERT_TRUE(e2e::CloseWindow(display.name(), std::stoul(window), error)) << error;
  ASSERT_EQ(client.Wait(30), std::optional<int>(0)) << client.Errors();
  const std::vector<Json> all = ReadEvents(events);
  EXPECT_THAT(LogTexts(events), ::testing::Contains("qvclient: the window was closed"));
  std::vector<std::string> calls;
  // The intro clip ends on the real clock here, whenever it does: not part of the sequence.
  for (const Json& e : all)
    if (e.value("kind", "") == "call" && e.value("function", "") != "CreatePanel.OnVideoEnd")
      calls.push_back(e.value("function", ""));
  // Main.OnApplicationFocus's calls, then the scripts' quit handling, as after Application.Quit.
  const std::vector<std::string> tail(std::find(calls.begin(), calls.end(), "Network.BackKickoutNet"), calls.end());
  EXPECT_THAT(tail, ::testing::ElementsAre("Network.BackKickoutNet", "Network.FocusCheckNet", "Network.kickout",
                                           "Network.Unload"));
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.back().value("kind", ""), "exit");
  EXPECT_EQ(all.back().value("code", -1), 0);
  EXPECT_EQ(all.back().value("reason", ""), "quit");
}

TEST_F(DemoWindowTest, WithoutADisplayTheWindowIsABadOption) {
  ScopedEnv env({{"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr}, {"SDL_VIDEODRIVER", nullptr}});
  const e2e::RunResult r = e2e::RunProgram(ClientBinary(), ClientArgs("nodisplay", {"--window"}), dir_->path(), 30);
  EXPECT_EQ(r.code, 2);
  EXPECT_THAT(r.err, ::testing::HasSubstr("--window: no display"));
}

// Raw 32-bit float stereo, as SDL's disk driver writes the device's output.
std::vector<float> ReadRawFloats(const fs::path& file) {
  const std::string bytes = qvpack_test::ReadFile(file);
  std::vector<float> out(bytes.size() / sizeof(float));
  std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
  return out;
}

std::vector<float> ReadWavFloats(const fs::path& file) {
  SF_INFO info{};
  SNDFILE* f = sf_open(file.c_str(), SFM_READ, &info);
  if (!f) return {};
  std::vector<float> out(static_cast<size_t>(info.frames * info.channels));
  out.resize(static_cast<size_t>(sf_readf_float(f, out.data(), info.frames) * info.channels));
  sf_close(f);
  return out;
}

// The start (stereo frame) of each sound in `pcm`: non-silent after at least `gap` silent frames.
std::vector<size_t> Onsets(const std::vector<float>& pcm, size_t gap) {
  std::vector<size_t> out;
  size_t silent = gap;
  for (size_t i = 0; i + 1 < pcm.size(); i += 2) {
    if (pcm[i] == 0 && pcm[i + 1] == 0) {
      ++silent;
      continue;
    }
    if (silent >= gap) out.push_back(i / 2);
    silent = 0;
  }
  return out;
}

// The scripted session presses the sound button; the device's output holds the click exactly as the
// mixer made it (the --audio-out file beside it, from the same run). Music off, so the greeting and
// the click are the only sounds.
TEST_F(DemoWindowTest, TheAudioDevicePlaysTheClick) {
  const fs::path played = At("audio/device.raw"), mixed = At("audio/mixed.wav");
  fs::create_directories(At("audio/persist"));
  // As a first start stores them, with the music switched off.
  std::ofstream(At("audio/persist/prefs.json"))
      << R"({"quelt_windows_BackSound":{"int":0},"quelt_windows_BackVolume":{"float":0.4},)"
      << R"("quelt_windows_EffectSound":{"int":1},"quelt_windows_EffectVolume":{"float":0.4}})";
  {
    ScopedEnv env({{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", played.c_str()}});
    const e2e::RunResult r = e2e::RunProgram(
        ClientBinary(), ClientArgs("audio", {"--audio-device", "--audio-out", mixed.string()}), dir_->path(), 120);
    ASSERT_EQ(r.code, 0) << r.err;
  }
  EXPECT_THAT(LogTexts(At("audio/events.jsonl")), ::testing::Contains(::testing::HasSubstr("[demo] MainPanel.OnSound(")));
  const std::vector<float> device = ReadRawFloats(played), mix = ReadWavFloats(mixed);
  const std::vector<size_t> sounds = Onsets(mix, 4800);
  ASSERT_EQ(sounds.size(), 2u) << "the greeting and the click";
  // The click's first 512 frames lie in one mixer block, which the device queue takes whole.
  constexpr size_t kFrames = 512;
  const size_t click = sounds[1];
  ASSERT_LE((click + kFrames) * 2, mix.size());
  const auto begin = mix.begin() + static_cast<long>(click * 2), end = begin + kFrames * 2;
  EXPECT_NE(std::search(device.begin(), device.end(), begin, end), device.end()) << "the click is not in what played";

  // No device: one warning, the null sink, and the run goes on.
  ScopedEnv none({{"SDL_AUDIODRIVER", "no-such-driver"}});
  const e2e::RunResult r = e2e::RunProgram(
      ClientBinary(), ClientArgs("noaudio", {"--audio-device", "--virtual-clock", "--max-frames", "5"}), dir_->path(), 60);
  EXPECT_EQ(r.code, 0) << r.err;
  int warnings = 0;
  for (const std::string& text : LogTexts(At("noaudio/events.jsonl")))
    warnings += text.find("qvclient: no audio device") != std::string::npos;
  EXPECT_EQ(warnings, 1);
}

}  // namespace
