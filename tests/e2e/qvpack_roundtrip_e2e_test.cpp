// The build tool's whole path: build two versions, list them, package one, publish the other,
// serve it with `qvpack serve` and let the client update from it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "tests/e2e/support/e2e_fixture.h"

namespace e2e {
namespace {

using qvpack_test::ReadFile;
using ::testing::HasSubstr;

// The port of `qvpack serve`'s first line ("Serving DIR at http://127.0.0.1:PORT/"); 0 if it never came.
int ServedPort(ChildProcess& serve) {
  // Reads the child's output file again on each pass, up to 500 times at 20 ms, so it gives up
  // after about 10 seconds, or sooner once the server has exited.
  const std::string at = " at http://127.0.0.1:";
  for (int i = 0; i < 500 && !serve.Poll(); ++i) {
    const std::string out = serve.Output();
    const size_t nl = out.find('\n');
    if (nl != std::string::npos) {
      const std::string line = out.substr(0, nl);
      const size_t p = line.find(at);
      // Only a complete first line is judged, so a half-written port number is never read. The
      // closing slash is where atoi stops: "...127.0.0.1:8123/" gives 8123.
      if (line.rfind("Serving ", 0) != 0 || p == std::string::npos || line.back() != '/') return 0;
      return std::atoi(line.c_str() + p + at.size());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return 0;
}

class QvpackRoundTripTest : public E2eTest {};

TEST_F(QvpackRoundTripTest, BuildListPackageUpdateServeAndUpdateTheClient) {
  if (!HaveClient()) QV_SKIP_OR_FAIL(qv_test::kMissingClient);
  // The versions differ in package number, game number and tag, so the second has changed files to
  // download and its version.txt reads "2|1001".
  const fs::path v1 = BuildGame("v1", {1, "1000", "b1", "v1", 0});
  const fs::path v2 = BuildGame("v2", {2, "1001", "b1", "v2", 0});
  // Qvpack reports a bad exit with EXPECT, which doesn't stop the test, so this keeps later steps
  // from running on a broken build.
  ASSERT_FALSE(HasFailure());

  const std::string logic = Qvpack({"list", (v2 / "lua/lua_logic.assetbundle").string()});
  for (const char* asset :
       {"account.lua.bytes\tTextAsset\n", "game.lua.bytes\tTextAsset\n", "network.lua.bytes\tTextAsset\n"})
    EXPECT_THAT(logic, HasSubstr(asset));
  // The leading newline makes the bundle name start a line of its own.
  EXPECT_THAT(Qvpack({"list", (v2 / "StreamingAssets").string()}), HasSubstr("\nui_common.assetbundle:"));

  const fs::path app = PackageDesktop(v1, "app");
  const fs::path www = PublishUpdate(v2, "www");
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(ReadFile(www / "version.txt"), "2|1001");

  ChildProcess serve(PackBinary(), {"serve", www.string(), "--port", "0"}, scratch_ / "serve.out",
                     scratch_ / "serve.err");
  ASSERT_TRUE(serve.started());
  const int port = ServedPort(serve);
  ASSERT_GT(port, 0) << serve.Output() << serve.Errors();

  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
  ClientRun run = RunClient(ClientArgs(app, scratch_ / "persistent", url, scratch_ / "client.jsonl"), "client");
  const std::string trace = run.events.Summary() + run.err;
  EXPECT_EQ(run.code, 0) << trace;
  EXPECT_TRUE(run.events.Notified("UpdateFinish", "")) << trace;
  EXPECT_TRUE(run.events.Logged("Game.OnInitOK v2")) << trace;
  const fs::path data = scratch_ / "persistent/quelt_windows";
  EXPECT_EQ(ReadFile(data / "version.txt"), "2|1001");
  // Files whose MD5 changed between the builds must have been downloaded; the others may still be
  // read from the package.
  ExpectUpToDate(data, app / "StreamingAssets", www / "1001",
                 ChangedPaths(ReadFile(v1 / "files.txt"), ReadFile(v2 / "files.txt")));

  serve.Signal(SIGTERM);
  // A server that dies from the signal gives 143 (128 + 15) and one that outlasts the limit gives
  // none, so only a handled SIGTERM passes. Its output is read after this, when nothing more can
  // be added.
  EXPECT_EQ(serve.Wait(10), 0);
  const std::string served = serve.Output();
  for (const char* path : {"/version.txt", "/1001/files.txt", "/1001/lua/lua_logic.assetbundle"})
    EXPECT_TRUE(HasStampedGet(served, path, " 200 ")) << path << "\n" << served;
}

}  // namespace
}  // namespace e2e
