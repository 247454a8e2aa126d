// qvclient's exit status for help, bad options and a fatal start-up error, and that a refused
// command line leaves nothing on disk; the audio output survives a signal.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "tests/e2e/support/child_process.h"
#include "tests/e2e/support/e2e_fixture.h"

namespace e2e {
namespace {

using ::testing::HasSubstr;

class ClientOptionsTest : public E2eTest {};

TEST_F(ClientOptionsTest, ExitStatusNamesTheProblem) {
  if (!HaveClient()) QV_SKIP_OR_FAIL(qv_test::kMissingClient);
  fs::create_directories(scratch_ / "app");
  const std::string app = (scratch_ / "app").string();
  const std::string persistent = (scratch_ / "persistent").string();
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string err;  // expected in standard error
  };
  const Case cases[] = {
      {{"--help"}, 0, ""},
      {{"--persistent-dir", persistent}, 2, "--app-dir"},
      {{"--app-dir", app, "--persistent-dir", persistent, "--platform", "linux"}, 2, "--platform"},
      {{"--app-dir", app, "--persistent-dir", persistent, "--platform", "android"}, 2, "--apk"},
      {{"--app-dir", app, "--persistent-dir", persistent, "--screen", "1080"}, 2, "--screen"},
      {{"--app-dir", app, "--persistent-dir", persistent, "--max-frames", "-1"}, 2, "--max-frames"},
      {{"--app-dir", app, "--persistent-dir", persistent, "--update-parallel", "0"}, 2, "--update-parallel"},
      {{"--app-dir", app, "--persistent-dir", persistent, "--inspect", "70000"}, 2, "--inspect"},
      {{"--app-dir", app, "--persistent-dir", persistent, "--inspect", "80a"}, 2, "--inspect"},
      {{"--app-dir", (scratch_ / "missing").string(), "--persistent-dir", persistent}, 1, "--app-dir"},
      {{"--app-dir", app, "--persistent-dir", persistent, "--audio-out", (scratch_ / "no/such/a.wav").string()},
       1,
       "audio file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    RunResult r = RunProgram(ClientBinary(), c.args, scratch_.path(), 60);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_THAT(r.err, HasSubstr(c.err));
    if (c.code == 0) {
      EXPECT_THAT(r.out, HasSubstr("--update-url"));
    }
    if (c.code == 2) {
      EXPECT_FALSE(fs::exists(persistent)) << "a refused command line wrote files";
    }
  }
}

// A signal ends the client like any stopping rule: the WAV file is completed and renamed into place.
TEST_F(ClientOptionsTest, AudioOutIsWrittenWholeWhenASignalStopsTheClient) {
  if (!HaveClient()) QV_SKIP_OR_FAIL(qv_test::kMissingClient);
  fs::create_directories(scratch_ / "app");
  const fs::path wav = scratch_ / "out.wav";
  ChildProcess client(ClientBinary(),
                      {"--app-dir", (scratch_ / "app").string(), "--persistent-dir", (scratch_ / "persistent").string(),
                       "--audio-out", wav.string()},
                      scratch_ / "c.out", scratch_ / "c.err", scratch_.path());
  ASSERT_TRUE(client.started());
  // Half a second of real time after the output opened, so some frames are mixed.
  for (int i = 0; i < 500 && !fs::exists(wav.string() + ".part") && !client.Poll(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(fs::exists(wav.string() + ".part")) << client.Errors();
  EXPECT_FALSE(fs::exists(wav));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  client.Signal(SIGTERM);
  EXPECT_EQ(client.Wait(30), 0) << client.Errors();
  EXPECT_FALSE(fs::exists(wav.string() + ".part"));
  SF_INFO info{};
  SNDFILE* f = sf_open(wav.c_str(), SFM_READ, &info);
  ASSERT_TRUE(f) << sf_strerror(nullptr);
  sf_close(f);
  EXPECT_EQ(info.samplerate, 48000);
  EXPECT_EQ(info.channels, 2);
  EXPECT_GT(info.frames, 0);
}

}  // namespace
}  // namespace e2e
