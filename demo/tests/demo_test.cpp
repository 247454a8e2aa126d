// The demo game as shipped: its sources pack, version 2 changes only what the update overlay
// changes, and the real client runs it through extraction, the update and the scripted session
// against an update server on loopback.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "demo/tools/demo_art.h"
#include "demo/tools/demo_intro.h"
#include "engine/assets/asset_bundle.h"
#include "tests/support/required_tools.h"
#include "tests/support/wav_builder.h"
#include "tests/tools/qvpack/support/pack_fixtures.h"
#include "tools/qvpack/build.h"
#include "tools/qvpack/package.h"
#include "tools/qvpack/serve.h"
#include "tools/qvpack/update.h"

// The test's own PNG reader (static, so it cannot clash with the engine's copy of the decoder).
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
using ::testing::ElementsAre;
using ::testing::HasSubstr;

const fs::path kDemo = fs::path(QV_SOURCE_DIR) / "demo";

void CopyInto(const fs::path& from, const fs::path& to) {
  fs::create_directories(to);
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

// Version 1: the game's sources and freshly generated art; version 2: version 1 with the update's
// files laid over it, its art generated a second time (as a later build would).
void Stage(const fs::path& root) {
  std::string error;
  CopyInto(kDemo / "game", root / "v1");
  ASSERT_TRUE(demo_art::WriteAll(root / "v1", error)) << error;
  CopyInto(kDemo / "game", root / "v2");
  ASSERT_TRUE(demo_art::WriteAll(root / "v2", error)) << error;
  CopyInto(kDemo / "update", root / "v2");
}

void Build(const fs::path& src, const fs::path& out) {
  qvpack::BuildOptions o;
  o.src = src;
  o.out = out;
  o.key = qvpack::DefaultContentKey();
  o.engineLib = qvpack::DefaultEngineLib();
  qvpack::BuildSummary summary;
  std::string error;
  ASSERT_TRUE(qvpack::RunBuild(o, summary, error)) << error;
  // A script in a bundle the script host does not register would never run.
  EXPECT_THAT(summary.warnings, ElementsAre());
}

// files.txt: relative path -> MD5.
std::map<std::string, std::string> FileList(const fs::path& build) {
  std::map<std::string, std::string> out;
  std::istringstream in(qvpack_test::ReadFile(build / "files.txt"));
  for (std::string line; std::getline(in, line);) {
    auto a = line.find('|'), b = line.find('|', a + 1);
    out[line.substr(0, a)] = line.substr(a + 1, b - a - 1);
  }
  return out;
}

class DemoTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new qv_test::ScratchDir("qv_demo");
    Stage(*dir_ / "src");
    Build(*dir_ / "src/v1", *dir_ / "pack/v1");
    Build(*dir_ / "src/v2", *dir_ / "pack/v2");
    for (auto& b : engine::AssetBundle::GetAllLoadedAssetBundles()) b->Unload(true);
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static fs::path At(const std::string& rel) { return *dir_ / rel; }

  static qv_test::ScratchDir* dir_;
};
qv_test::ScratchDir* DemoTest::dir_ = nullptr;

// Art that differed between builds would make every update download it again.
TEST(DemoArtTest, SameBytesOnEveryRun) {
  const auto a = demo_art::MakeAll(), b = demo_art::MakeAll();
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(a[i].path);
    EXPECT_EQ(a[i].bytes, b[i].bytes);
  }
}

TEST(DemoArtTest, TheIntroClipIsTheSameOnEveryRun) {
  qv_test::ScratchDir a{"qv_demo_intro"}, b{"qv_demo_intro"};
  std::string error;
  ASSERT_TRUE(demo_art::WriteIntro(a.path(), error)) << error;
  ASSERT_TRUE(demo_art::WriteIntro(b.path(), error)) << error;
  const std::string bytes = qvpack_test::ReadFile(a / demo_art::kIntroPath);
  EXPECT_GT(bytes.size(), 1000u);
  EXPECT_TRUE(bytes == qvpack_test::ReadFile(b / demo_art::kIntroPath));
}

TEST_F(DemoTest, VersionTwoChangesOnlyTheUpdatedBundles) {
  const auto v1 = FileList(At("pack/v1")), v2 = FileList(At("pack/v2"));
  std::set<std::string> changed;
  for (const auto& [path, md5] : v2)
    if (!v1.count(path) || v1.at(path) != md5) changed.insert(path);
  EXPECT_THAT(changed, ElementsAre("lua/lua_logic.assetbundle", "ui_main.assetbundle"));
  EXPECT_EQ(v1.size(), v2.size());
  EXPECT_EQ(qvpack_test::ReadFile(At("pack/v1/version.txt")), "1|1000");
  EXPECT_EQ(qvpack_test::ReadFile(At("pack/v2/version.txt")), "2|1001");
}

// Empty in a build without the client.
std::string ClientBinary() {
#ifdef QVCLIENT_BINARY
  return QVCLIENT_BINARY;
#else
  return {};
#endif
}

struct ClientRun {
  int status = -1;
  std::vector<Json> events;

  std::vector<Json> Of(const std::string& kind) const {
    std::vector<Json> out;
    for (const Json& e : events)
      if (e.value("kind", "") == kind) out.push_back(e);
    return out;
  }
  std::vector<std::string> Texts(const std::string& kind, const std::string& key) const {
    std::vector<std::string> out;
    for (const Json& e : Of(kind)) out.push_back(e.value(key, ""));
    return out;
  }
  bool Logged(const std::string& text) const {
    for (const std::string& t : Texts("log", "text"))
      if (t.find(text) != std::string::npos) return true;
    return false;
  }
};

std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

std::string UpdateFrom(int port) { return "--update-url http://127.0.0.1:" + std::to_string(port) + "/"; }

// Runs the client to its end; the frame and time limits only bound a client that never quits. Headless
// frames on the virtual clock cost microseconds while the update waits for the network in real time, so
// the frame limit is far above what a session takes and the time limit is what bounds a stuck client.
ClientRun RunClient(const fs::path& app, const fs::path& persist, const std::string& options, const fs::path& events) {
  fs::remove(events);
  const std::string cmd = ClientBinary() + " --app-dir " + Quote(app) + " --persistent-dir " + Quote(persist) +
                          " --data-root " + Quote(persist / "quelt_windows") + " " + options + " --event-log " +
                          Quote(events) + " --auto-confirm --virtual-clock --screen 360x640 --screenshot " +
                          Quote(persist.parent_path() / "shot.png") + " --max-frames 1000000 --max-seconds 120 >" +
                          Quote(events.string() + ".out") + " 2>&1";
  ClientRun run;
  run.status = std::system(cmd.c_str());
  if (run.status != 0) ADD_FAILURE() << cmd << "\n" << qvpack_test::ReadFile(events.string() + ".out");
  std::ifstream in(events);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) run.events.push_back(Json::parse(line));
  return run;
}

// Packages version 1 as the app `app` and runs the client on it with a Lua test script in place of the
// scripted session.
ClientRun RunScriptTest(const fs::path& pack, const fs::path& app, const fs::path& persist, const fs::path& script,
                        const fs::path& events) {
  std::string error;
  qvpack::PackageOptions package;
  package.build = pack;
  package.out = app;
  package.resources = fs::path(QV_SOURCE_DIR) / "app/Resources";
  if (!qvpack::RunPackage(package, error)) {
    ADD_FAILURE() << error;
    return {};
  }
  return RunClient(app, persist, "--no-update --run-script " + Quote(script), events);
}

struct Sound {
  int rate = 0, channels = 0;
  std::vector<float> samples;  // interleaved
};

Sound Decode(const fs::path& file) {
  SF_INFO info{};
  SNDFILE* f = sf_open(file.c_str(), SFM_READ, &info);
  if (!f) {
    ADD_FAILURE() << "no audio file " << file;
    return {};
  }
  Sound out{info.samplerate, info.channels, std::vector<float>(static_cast<size_t>(info.frames * info.channels))};
  out.samples.resize(static_cast<size_t>(sf_readf_float(f, out.samples.data(), info.frames) * info.channels));
  sf_close(f);
  return out;
}

// The mixed output of a run (48 kHz stereo), read back with libsndfile.
std::vector<float> ReadWav(const fs::path& file) {
  Sound heard = Decode(file);
  EXPECT_EQ(heard.rate, 48000);
  EXPECT_EQ(heard.channels, 2);
  return heard.samples;
}

// The loudest RMS over half-second windows.
double LoudestHalfSecond(const std::vector<float>& stereo) {
  double best = 0;
  for (double t = 0; t + 0.5 <= stereo.size() / 2 / 48000.0; t += 0.25)
    best = std::max(best, qv_test::Rms(stereo, t, t + 0.5));
  return best;
}

// Pooled stars: the fourth press reuses the star the third one gave back, so three objects serve
// four placements.
void ExpectStarsFromThePool(const ClientRun& run) {
  const std::string mark = "[demo] MainPanel.StarPlaced(<Star(Clone)>, ";
  std::vector<std::string> ids;
  for (const std::string& text : run.Texts("log", "text"))
    if (auto at = text.find(mark); at != std::string::npos) {
      const size_t from = at + mark.size();
      ids.push_back(text.substr(from, text.find(',', from) - from));
    }
  ASSERT_EQ(ids.size(), 4u);
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), 3u);
  EXPECT_EQ(ids[3], ids[0]);
}

// One of the demo's generated clips as the sound manager loads it: mono, at its own rate.
struct Clip {
  Sound sound;
  double seconds() const { return static_cast<double>(sound.samples.size()) / sound.rate; }
  // The integral of the squared signal: what the clip adds to the mix at gain 1, whatever the
  // mixer's rate.
  double energy() const {
    double sum = 0;
    for (float v : sound.samples) sum += double(v) * v;
    return sum / sound.rate;
  }
};

Clip ReadClip(const fs::path& file) {
  Clip clip{Decode(file)};
  EXPECT_EQ(clip.sound.channels, 1) << file;
  return clip;
}

constexpr long long kMixRate = 48000;
// The virtual clock's frame: 1/60 s, so 800 output frames.
constexpr long long kFrameSamples = kMixRate / 60;

// The same energy measure over output frames [from, to) of the left channel of `a`, less `b`
// shifted by `shift` frames when given (b == nullptr: `a` alone).
double MixEnergy(const std::vector<float>& a, long long from, long long to, const std::vector<float>* b = nullptr,
                 long long shift = 0) {
  double sum = 0;
  for (long long i = std::max(0LL, from); i < to && 2 * i < static_cast<long long>(a.size()); ++i) {
    double v = a[2 * i];
    if (b) v -= (*b)[2 * (i + shift)];
    sum += v * v;
  }
  return sum / kMixRate;
}

// The event-log frame of the first log line that contains `text`; -1 when none does.
long long FrameOf(const ClientRun& run, const std::string& text) {
  for (const Json& e : run.Of("log"))
    if (e.value("text", "").find(text) != std::string::npos) return e.value("frame", -1LL);
  return -1;
}

std::vector<std::string> ScriptCalls(const ClientRun& run) {
  std::vector<std::string> out;
  for (const Json& e : run.Of("call")) {
    EXPECT_TRUE(e.value("found", false)) << e.dump();
    out.push_back(e.value("function", ""));
  }
  return out;
}

// The mixed output of the first run, against the generated clips in `art` and the effect volume
// stored in `prefs`. Both sounds must be heard at that volume, where the log says they were played:
// the speech alone, before the music starts with the session; the click over the music. The music
// loops with its clip's period, so the output one period after the click is the same music without
// it, and the difference between the two is the click alone.
void ExpectSpeechAndClickAtTheEffectVolume(const ClientRun& run, const std::vector<float>& heard, const fs::path& art,
                                           const fs::path& prefs) {
  const double volume = [&] {
    std::ifstream in(prefs);
    return Json::parse(in)["quelt_windows_EffectVolume"]["float"].get<double>();
  }();
  const Clip speech = ReadClip(art / "audio_py/PY_welcome.wav"), click = ReadClip(art / "audio_ui/click.wav"),
             music = ReadClip(art / "audio_bgm_bgm/bgm.wav");
  const long long greet = FrameOf(run, "[demo] MainPanel.Greet("), musicOn = FrameOf(run, "[demo] Session.Start("),
                  pressed = FrameOf(run, "[demo] MainPanel.OnSound(");
  ASSERT_GE(greet, 0);
  ASSERT_GE(musicOn, 0);
  ASSERT_GE(pressed, 0);
  // A sound started during a frame sounds from the start of that frame's block, and the output
  // begins with frame 0's.
  auto at = [](long long frame) { return frame * kFrameSamples; };
  auto length = [](const Clip& c) { return std::llround(c.seconds() * kMixRate); };

  // The speech: nothing before it, heard at once, and all of it before the music.
  EXPECT_EQ(MixEnergy(heard, 0, at(greet)), 0.0);
  EXPECT_GT(MixEnergy(heard, at(greet), at(greet + 2)), 0.0);
  ASSERT_LT(at(greet) + length(speech), at(musicOn));
  const double speechGain = std::sqrt(MixEnergy(heard, at(greet), at(musicOn)) / speech.energy());
  EXPECT_NEAR(speechGain, volume, 0.05 * volume);

  // The click, over the music: a margin of a few frames either side holds only the music, which
  // the difference cancels.
  const long long period = length(music), from = at(pressed) - 4 * kFrameSamples,
                  to = at(pressed) + length(click) + 4 * kFrameSamples;
  ASSERT_GE(static_cast<long long>(heard.size() / 2), to + period) << "too short to hold the music alone";
  EXPECT_GT(MixEnergy(heard, from + period, to + period), 0.1 * click.energy()) << "no music under the click";
  const double clickGain = std::sqrt(MixEnergy(heard, from, to, &heard, period) / click.energy());
  EXPECT_NEAR(clickGain, volume, 0.05 * volume);
}

// A decoded screenshot: RGBA, top row first, read at screen points counted from the bottom.
struct Shot {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;

  std::array<int, 3> At(int x, int y) const {
    const uint8_t* p = &rgba[(static_cast<size_t>(height - 1 - y) * width + x) * 4];
    return {p[0], p[1], p[2]};
  }
  // Whether some pixel within `radius` of (x, y) has colour `rgb`, each channel within `tolerance`.
  bool Holds(int x, int y, int radius, std::array<int, 3> rgb, int tolerance) const {
    for (int yy = std::max(0, y - radius); yy <= std::min(height - 1, y + radius); ++yy)
      for (int xx = std::max(0, x - radius); xx <= std::min(width - 1, x + radius); ++xx) {
        const auto c = At(xx, yy);
        if (std::abs(c[0] - rgb[0]) <= tolerance && std::abs(c[1] - rgb[1]) <= tolerance &&
            std::abs(c[2] - rgb[2]) <= tolerance)
          return true;
      }
    return false;
  }
};

Shot ReadShot(const fs::path& file) {
  const std::string bytes = qvpack_test::ReadFile(file);
  Shot shot;
  int channels = 0;
  stbi_uc* px = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()),
                                      &shot.width, &shot.height, &channels, 4);
  if (!px) {
    ADD_FAILURE() << "cannot decode " << file << ": " << stbi_failure_reason();
    return {};
  }
  shot.rgba.assign(px, px + static_cast<size_t>(shot.width) * shot.height * 4);
  stbi_image_free(px);
  return shot;
}

// The numbers the chat screen logged in "ChatPanel.Points(...)": where the first item picture's
// centre and the two lines of its link are on the screen.
std::vector<int> ChatPoints(const ClientRun& run) {
  const std::string mark = "[demo] ChatPanel.Points(";
  for (const std::string& text : run.Texts("log", "text"))
    if (auto at = text.find(mark); at != std::string::npos) {
      std::vector<int> out;
      std::istringstream in(text.substr(at + mark.size()));
      for (std::string n; std::getline(in, n, ',');) out.push_back(std::stoi(n));
      return out;
    }
  return {};
}

// The chat screen is the last thing shown, so the final frame holds it: the item picture fills the
// gap its tag left (its own fill colour at the centre), and the link's text, on both of its lines,
// is drawn in the link colour #171DFF.
// The intro plays from the game's start: two seconds later its end reaches the scripts with every
// picture shown and the last one's colour on the texture.
void ExpectTheIntro(const ClientRun& run) {
  const long long played = FrameOf(run, "[demo] CreatePanel.Play("),
                  ended = FrameOf(run, "[demo] CreatePanel.OnVideoEnd(");
  ASSERT_GE(played, 0);
  ASSERT_GE(ended, 0);
  EXPECT_NEAR(static_cast<double>(ended - played), 120, 2) << "a two-second clip at 60 frames per second";
  int shown = 0, r = 0, g = 0, b = 0;
  for (const std::string& t : run.Texts("log", "text")) {
    if (!t.starts_with("[demo] CreatePanel.OnVideoEnd(")) continue;
    ASSERT_EQ(std::sscanf(t.c_str(), "[demo] CreatePanel.OnVideoEnd(%d, %d, %d, %d)", &shown, &r, &g, &b), 4) << t;
  }
  EXPECT_EQ(shown, demo_art::kIntroPictures);
  const engine::Color32 last = demo_art::kIntroLast;
  EXPECT_NEAR(r, last.r, 12);
  EXPECT_NEAR(g, last.g, 12);
  EXPECT_NEAR(b, last.b, 12);
}

void ExpectTheChatScreen(const ClientRun& run, const fs::path& screenshot) {
  EXPECT_TRUE(run.Logged("[demo] Account.HyperlinkListener(\"item_1001\")"));
  const std::vector<int> p = ChatPoints(run);
  std::string chat;
  for (const std::string& text : run.Texts("log", "text"))
    if (text.find("ChatPanel") != std::string::npos) chat += text + "\n";
  ASSERT_EQ(p.size(), 6u) << "no chat screen points in the log:\n" << chat;
  const Shot shot = ReadShot(screenshot);
  ASSERT_GT(shot.width, 0);
  const std::array<int, 3> fill = {demo_art::kItemIconFill[0], demo_art::kItemIconFill[1], demo_art::kItemIconFill[2]};
  const auto c = shot.At(p[0], p[1]);
  EXPECT_TRUE(shot.Holds(p[0], p[1], 0, fill, 3))
      << "icon centre " << p[0] << "," << p[1] << " is " << c[0] << " " << c[1] << " " << c[2];
  constexpr std::array<int, 3> kLink = {0x17, 0x1D, 0xFF};
  for (int line : {0, 1}) {
    const int x = p[2 + 2 * line], y = p[3 + 2 * line];
    EXPECT_TRUE(shot.Holds(x, y, 6, kLink, 12)) << "link line " << line + 1 << " near " << x << "," << y;
  }
  // Away from the link (the picture's middle) there is no link colour.
  EXPECT_FALSE(shot.Holds(p[0], p[1], 3, kLink, 12));
}

TEST_F(DemoTest, ClientExtractsUpdatesPlaysTheSessionAndQuits) {
  if (!qv_test::Executable(ClientBinary())) QV_SKIP_OR_FAIL(qv_test::kMissingClient);
  std::string error;
  qvpack::PackageOptions package;
  package.build = At("pack/v1");
  package.out = At("app");
  package.resources = fs::path(QV_SOURCE_DIR) / "app/Resources";
  ASSERT_TRUE(qvpack::RunPackage(package, error)) << error;
  qvpack::UpdateOptions update;
  update.build = At("pack/v2");
  update.server = At("www");
  std::string line;
  ASSERT_TRUE(qvpack::RunUpdate(update, line, error)) << error;
  fs::copy_file(kDemo / "web/wenjuan.html", At("www/wenjuan.html"), fs::copy_options::overwrite_existing);
  std::ostringstream requests;
  qvpack::FileServer server(At("www"), requests);
  ASSERT_TRUE(server.Start("127.0.0.1", 0, error)) << error;

  const ClientRun first =
      RunClient(At("app"), At("persist"), UpdateFrom(server.port()) + " --audio-out " + Quote(At("audio1.wav")),
                At("events1.jsonl"));
  ASSERT_EQ(first.status, 0);
  ASSERT_FALSE(first.Of("exit").empty());
  EXPECT_EQ(first.Of("exit").back().value("reason", ""), "quit");
  // The battle pick, the chat screen's link tap and its typewriter's end call into the scripts before
  // the exit.
  EXPECT_THAT(ScriptCalls(first),
              ElementsAre("Network.Start", "Game.OnInitOK", "CreatePanel.OnVideoEnd", "WenJuanPanel.OnWebViewClose",
                          "BattlePanel.SelectEnemy", "Account.HyperlinkListener", "CsCall.WriterEnd",
                          "PlatformSdk.ExitPanel", "Network.kickout", "Network.Unload"));
  std::set<std::string> downloaded;
  for (const Json& e : first.Of("notify"))
    if (e.value("name", "") == "UpdateDownload") downloaded.insert(fs::path(e.value("body", "")).filename());
  EXPECT_THAT(downloaded, ElementsAre("lua_logic.assetbundle", "ui_main.assetbundle"));
  // The updated script and the updated bundle are the ones that ran.
  EXPECT_TRUE(first.Logged("[demo] Game.ContentVersion(2, \"更新版\")"));
  EXPECT_TRUE(first.Logged("[demo] MainPanel.SetStatus(\"你好！第 3 次\")"));
  EXPECT_TRUE(first.Logged("[demo] MainPanel.SetStatus(\"音效 click.wav：0.09 秒\")"));
  EXPECT_TRUE(first.Logged("[demo] MainPanel.OnMusic(<ToggleMusic>, false)"));
  EXPECT_TRUE(first.Logged("[demo] MainPanel.OnVolume(<SliderVolume>, 80)"));
  // The session's click on the battle scene, in choose mode, picked the goblin through its collider.
  EXPECT_TRUE(first.Logged("[demo] BattlePanel.SelectEnemy(\"Goblin\")"));
  EXPECT_TRUE(first.Logged("[demo] Session.End()"));
  // The questionnaire page came from the update server and its Submit link answered through the web view.
  EXPECT_TRUE(
      first.Logged("_webView_OnPageFinished 200:http://127.0.0.1:" + std::to_string(server.port()) + "/wenjuan.html"));
  EXPECT_TRUE(first.Logged("[demo] WenJuanPanel.OnWebViewClose(\"score=5&done=1&\")"));
  ExpectStarsFromThePool(first);
  // The session's effects: the burst came back to its pool by itself, the bloom toggle went on and
  // off, and the chat screen showed once the black transition had lifted.
  EXPECT_TRUE(first.Logged("[demo] MainPanel.BurstReturned(<Burst(Clone)>"));
  EXPECT_TRUE(first.Logged("[demo] Backdrop.SetBloom(true)"));
  EXPECT_TRUE(first.Logged("[demo] Backdrop.SetBloom(false)"));
  const long long black = FrameOf(first, "[demo] MainPanel.Black()");
  EXPECT_GE(black, 0);
  EXPECT_LT(black, FrameOf(first, "[demo] MainPanel.ChatShown()"));
  ExpectTheIntro(first);
  for (const Json& e : first.Of("log")) EXPECT_NE(e.value("level", ""), "error") << e.dump();
  EXPECT_TRUE(fs::exists(At("shot.png")));
  ExpectTheChatScreen(first, At("shot.png"));
  // The music plays from the session's start until the toggle turns it off; the end is silent.
  const std::vector<float> heard = ReadWav(At("audio1.wav"));
  EXPECT_GT(LoudestHalfSecond(heard), 0.05);
  EXPECT_EQ(qv_test::Rms(heard, heard.size() / 2 / 48000.0 - 0.5, heard.size() / 2 / 48000.0), 0.0);
  ExpectSpeechAndClickAtTheEffectVolume(first, heard, At("src/v1/bundles"), At("persist/prefs.json"));

  // The toggle left music off in the preferences; effects go off too, so nothing may be heard.
  {
    std::ifstream in(At("persist/prefs.json"));
    Json prefs = Json::parse(in);
    EXPECT_EQ(prefs["quelt_windows_BackSound"]["int"], 0);
    prefs["quelt_windows_EffectSound"] = {{"int", 0}};
    std::ofstream(At("persist/prefs.json")) << prefs.dump();
  }
  const ClientRun second =
      RunClient(At("app"), At("persist"), UpdateFrom(server.port()) + " --audio-out " + Quote(At("audio2.wav")),
                At("events2.jsonl"));
  const std::vector<float> silent = ReadWav(At("audio2.wav"));
  EXPECT_GT(silent.size(), 48000u * 2);
  EXPECT_EQ(LoudestHalfSecond(silent), 0.0);
  ASSERT_EQ(second.status, 0);
  EXPECT_THAT(second.Texts("tips", "text"), ::testing::Contains("检查更新完毕，准备进入游戏。"));
  EXPECT_THAT(second.Texts("notify", "name"), ::testing::Not(::testing::Contains("UpdateDownload")));
  EXPECT_THAT(ScriptCalls(second),
              ElementsAre("Network.Start", "Game.OnInitOK", "CreatePanel.OnVideoEnd", "WenJuanPanel.OnWebViewClose",
                          "BattlePanel.SelectEnemy", "Account.HyperlinkListener", "CsCall.WriterEnd",
                          "PlatformSdk.ExitPanel", "Network.kickout", "Network.Unload"));
}

// The demo's own UI test (demo/tests/ui_test.lua) clicks through the main panel in place of the
// scripted session; its verdict is the client's exit status.
TEST_F(DemoTest, UiTestClicksThroughTheMainPanel) {
  if (!qv_test::Executable(ClientBinary())) QV_SKIP_OR_FAIL(qv_test::kMissingClient);
  const ClientRun run =
      RunScriptTest(At("pack/v1"), At("app-ui"), At("persist-ui"), kDemo / "tests/ui_test.lua", At("events-ui.jsonl"));
  std::string verdicts;
  for (const std::string& text : run.Texts("log", "text"))
    if (text.find("[ui_test]") != std::string::npos) verdicts += text + "\n";
  ASSERT_EQ(run.status, 0) << verdicts;
  ASSERT_FALSE(run.Of("exit").empty());
  EXPECT_EQ(run.Of("exit").back().value("reason", ""), "quit");
  EXPECT_TRUE(run.Logged("[ui_test] passed")) << verdicts;
  EXPECT_TRUE(run.Logged("[demo] MainPanel.OnName(<InputName>, \"小明\")"));
  EXPECT_FALSE(run.Logged("[demo] Session.Step")) << "the test, not the scripted session, played the panel";
  for (const Json& e : run.Of("log")) EXPECT_NE(e.value("level", ""), "error") << e.dump();

  // A failed check quits with a code, and that code is the client's exit status.
  const fs::path failing = At("failing_test.lua");
  std::ofstream(failing) << "Application.Quit(3)\n";
  const std::string cmd = ClientBinary() + " --app-dir " + Quote(At("app-ui")) + " --persistent-dir " +
                          Quote(At("persist-ui")) + " --data-root " + Quote(At("persist-ui/quelt_windows")) +
                          " --no-update --virtual-clock --max-frames 3000 --run-script " + Quote(failing) +
                          " >/dev/null 2>&1";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
}

// The numbers logged in "[demo] <name>(...)", or none.
std::vector<int> LoggedNumbers(const ClientRun& run, const std::string& name) {
  const std::string mark = "[demo] " + name + "(";
  for (const std::string& text : run.Texts("log", "text"))
    if (auto at = text.find(mark); at != std::string::npos) {
      std::vector<int> out;
      std::istringstream in(text.substr(at + mark.size()));
      for (std::string n; std::getline(in, n, ',');) out.push_back(std::stoi(n));
      return out;
    }
  return {};
}

// The list screen (demo/tests/list_test.lua): 500 script-filled rows dragged up. The last frame
// shows, where the script found a row's swatch, the colour that row was given; the rows filled are
// the ones scrolled through, not all 500.
TEST_F(DemoTest, ListScreenScrollsFiveHundredScriptFilledRows) {
  if (!qv_test::Executable(ClientBinary())) QV_SKIP_OR_FAIL(qv_test::kMissingClient);
  const ClientRun run = RunScriptTest(At("pack/v1"), At("app-list"), At("list/persist"), kDemo / "tests/list_test.lua",
                                      At("events-list.jsonl"));
  std::string verdicts;
  for (const std::string& text : run.Texts("log", "text"))
    if (text.find("[list_test]") != std::string::npos || text.find("ListPanel") != std::string::npos)
      verdicts += text + "\n";
  ASSERT_EQ(run.status, 0) << verdicts;
  EXPECT_TRUE(run.Logged("[list_test] passed")) << verdicts;
  EXPECT_TRUE(run.Logged("[demo] ListPanel.Open(500)")) << verdicts;
  for (const Json& e : run.Of("log")) EXPECT_NE(e.value("level", ""), "error") << e.dump();

  const std::vector<int> rows = LoggedNumbers(run, "ListPanel.Rows");  // first, last, views made, filled
  ASSERT_EQ(rows.size(), 4u) << verdicts;
  EXPECT_GT(rows[0], 0);
  EXPECT_LT(rows[1] - rows[0], 14);
  EXPECT_LT(rows[3], 100);

  const std::vector<int> sw = LoggedNumbers(run, "ListPanel.Swatch");  // row, x, y, r, g, b
  ASSERT_EQ(sw.size(), 6u) << verdicts;
  EXPECT_GE(sw[0], rows[0]);
  EXPECT_LE(sw[0], rows[1]);
  const Shot shot = ReadShot(At("list/shot.png"));
  ASSERT_GT(shot.width, 0);
  const auto c = shot.At(sw[1], sw[2]);
  EXPECT_TRUE(shot.Holds(sw[1], sw[2], 0, {sw[3], sw[4], sw[5]}, 3))
      << "row " << sw[0] << " swatch at " << sw[1] << "," << sw[2] << " is " << c[0] << " " << c[1] << " " << c[2];
}

// The greatest rise of a channel from `before` to `after` within `radius` of (x, y).
int BrightestRise(const Shot& before, const Shot& after, int x, int y, int radius) {
  int best = 0;
  for (int yy = std::max(0, y - radius); yy <= std::min(after.height - 1, y + radius); ++yy)
    for (int xx = std::max(0, x - radius); xx <= std::min(after.width - 1, x + radius); ++xx) {
      const auto a = before.At(xx, yy), b = after.At(xx, yy);
      for (int c = 0; c < 3; ++c) best = std::max(best, b[c] - a[c]);
    }
  return best;
}

// The effects (demo/tests/fx_test.lua), in the frames it saved: sparks over the burst button that
// are gone once the burst is back in its pool; a halo around the backdrop's white sun with the bloom
// on and none with it off; the stream's stripes in new places a quarter second later while the sun
// stays put; a wholly black frame in the middle of the transition, and the chat screen after it.
TEST_F(DemoTest, EffectsTestShowsTheBurstBloomScrollingAndTheBlackTransition) {
  if (!qv_test::Executable(ClientBinary())) QV_SKIP_OR_FAIL(qv_test::kMissingClient);
  const ClientRun run =
      RunScriptTest(At("pack/v1"), At("app-fx"), At("fx/persist"), kDemo / "tests/fx_test.lua", At("events-fx.jsonl"));
  std::string verdicts;
  for (const std::string& text : run.Texts("log", "text"))
    if (text.find("[fx_test]") != std::string::npos || text.find("Burst") != std::string::npos)
      verdicts += text + "\n";
  ASSERT_EQ(run.status, 0) << verdicts;
  EXPECT_TRUE(run.Logged("[fx_test] passed")) << verdicts;
  // The script saw the burst leave its pool (none idle) and the same object come back (one idle).
  auto idAndIdle = [&](const std::string& name) {
    const std::string mark = "[demo] MainPanel." + name + "(<Burst(Clone)>, ";
    std::pair<long long, int> out{-1, -1};
    for (const std::string& text : run.Texts("log", "text"))
      if (auto at = text.find(mark); at != std::string::npos)
        std::sscanf(text.c_str() + at + mark.size(), "%lld, %d", &out.first, &out.second);
    return out;
  };
  const auto placed = idAndIdle("BurstPlaced"), returned = idAndIdle("BurstReturned"),
             released = idAndIdle("BurstReleased");
  EXPECT_EQ(placed.second, 0) << verdicts;
  EXPECT_EQ(returned.second, 1) << verdicts;
  EXPECT_EQ(returned.first, placed.first);
  // Out again, the same object (the last placement logged) came back through the script.
  EXPECT_EQ(released.first, placed.first) << verdicts;
  EXPECT_EQ(released.second, 1) << verdicts;
  auto shot = [&](const char* name) { return ReadShot(At("fx/persist") / name); };

  const std::vector<int> burst = LoggedNumbers(run, "FxTest.BurstAt");
  ASSERT_EQ(burst.size(), 2u) << verdicts;
  // Within 40 pixels of the button: the sparks, not the status line above it, which changes too.
  const Shot before = shot("fx_before.png"), sparks = shot("fx_burst.png"), after = shot("fx_after.png");
  ASSERT_GT(sparks.width, 0);
  ASSERT_GT(after.width, 0);
  EXPECT_GT(BrightestRise(before, sparks, burst[0], burst[1], 40), 60) << "no sparks over the button";
  EXPECT_LT(BrightestRise(before, after, burst[0], burst[1], 40), 4) << "the burst left something behind";

  const std::vector<int> sun = LoggedNumbers(run, "FxTest.Sun");
  ASSERT_EQ(sun.size(), 2u) << verdicts;
  const Shot off = shot("bloom_off.png"), on = shot("bloom_on.png");
  ASSERT_GT(on.width, 0);
  EXPECT_TRUE(off.Holds(sun[0], sun[1], 0, {255, 255, 255}, 2)) << "the sun is white";
  // Just outside the sun's disc (32 pixels across on this screen), left of it.
  const int hx = sun[0] - 24, hy = sun[1];
  EXPECT_TRUE(off.Holds(hx, hy, 0, {0, 0, 0}, 2)) << "no halo without the bloom";
  const auto halo = on.At(hx, hy);
  EXPECT_GT(halo[0], 20) << "a halo with the bloom: " << halo[0] << " " << halo[1] << " " << halo[2];
  EXPECT_GT(BrightestRise(off, on, sun[0], sun[1], 40), 20);

  const std::vector<int> stream = LoggedNumbers(run, "FxTest.Stream");
  ASSERT_EQ(stream.size(), 2u) << verdicts;
  const Shot a = shot("stream_a.png"), b = shot("stream_b.png");
  ASSERT_GT(b.width, 0);
  int moved = 0;
  for (int x = 0; x < a.width; ++x)
    if (a.At(x, stream[1]) != b.At(x, stream[1])) ++moved;
  EXPECT_GT(moved, a.width / 4) << "the stripes scrolled";
  EXPECT_TRUE(a.Holds(stream[0], stream[1], 16, {38, 191, 204}, 16)) << "the stripes' light colour";
  EXPECT_EQ(a.At(sun[0], sun[1]), b.At(sun[0], sun[1]));

  const Shot black = shot("black.png");
  ASSERT_GT(black.width, 0);
  int lit = 0;
  for (int y = 0; y < black.height; ++y)
    for (int x = 0; x < black.width; ++x)
      if (black.At(x, y) != std::array<int, 3>{0, 0, 0}) ++lit;
  EXPECT_EQ(lit, 0) << "pixels not black in the middle of the transition";
  EXPECT_TRUE(run.Logged("[demo] MainPanel.ChatShown()"));
  const Shot chat = shot("chat.png");
  ASSERT_GT(chat.width, 0);
  EXPECT_TRUE(chat.Holds(sun[0], sun[1], 0, {255, 255, 255}, 2)) << "the black screen lifted";
}

}  // namespace
