// The desktop client updating through a real nginx, finding the server down, and running as the
// simulated Android package.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/e2e/support/e2e_fixture.h"
#include "tests/e2e/support/nginx_server.h"

namespace e2e {
namespace {

using qvpack_test::ReadFile;
using ::testing::ElementsAreArray;

// Version 1 packaged as the application, version 2 on the update server.
class GameUpdateTest : public E2eTest {
 protected:
  // A failed assertion inside a helper returns from that helper alone, so HasFailure() is checked
  // after the builds and again after packaging and publishing. Without these checks the tests
  // would run on a half-made game.
  void SetUp() override {
    if (!HaveClient()) QV_SKIP_OR_FAIL(qv_test::kMissingClient);
    v1_ = BuildGame("v1", {1, "1000", "b1", "v1", 0});
    v2_ = BuildGame("v2", {2, "1001", "b1", "v2", 0});
    ASSERT_FALSE(HasFailure());
    app_ = PackageDesktop(v1_, "app");
    www_ = PublishUpdate(v2_, "www");
    ASSERT_FALSE(HasFailure());
  }

  // Null means that there is no nginx binary, which the callers turn into a skip or a failure. A
  // server that did not come up is still returned, with a failure recorded, so each caller asserts
  // running() before it uses the address.
  std::unique_ptr<NginxServer> StartNginx() {
    if (!NginxServer::Binary()) return nullptr;
    NginxOptions o;
    o.root = www_;
    o.prefix = scratch_ / "nginx";
    auto server = std::make_unique<NginxServer>(o);
    EXPECT_TRUE(server->running()) << server->error();
    return server;
  }

  // "1,n" .. "n,n" for the build's files that first start copies (lines with "lua/" or "net/").
  static std::vector<std::optional<std::string>> ExtractBodies(const fs::path& build) {
    // The expected count comes from the build's own list, so adding a script to the game does not
    // break the tests. With three matching lines the result is "1,3", "2,3", "3,3", and
    // ElementsAreArray then also checks the order and that no step is missing or repeated.
    std::istringstream in(ReadFile(build / "files.txt"));
    int n = 0;
    for (std::string line; std::getline(in, line);)
      if (line.find("lua/") != std::string::npos || line.find("net/") != std::string::npos) ++n;
    std::vector<std::optional<std::string>> bodies;
    for (int i = 1; i <= n; ++i) bodies.emplace_back(std::to_string(i) + "," + std::to_string(n));
    return bodies;
  }

  // "count|bytes" of the files that differ between the two builds' lists.
  std::string ChangedSummary() const {
    // The sizes are taken from the version 2 list, because those are the files the client has to
    // download. Two changed files of 100 and 250 bytes give "2|350".
    const auto changed = ChangedPaths(ReadFile(v1_ / "files.txt"), ReadFile(v2_ / "files.txt"));
    long long bytes = 0;
    for (const auto& f : ParseFilesTxt(ReadFile(v2_ / "files.txt")))
      if (std::find(changed.begin(), changed.end(), f.path) != changed.end()) bytes += f.size;
    return std::to_string(changed.size()) + "|" + std::to_string(bytes);
  }

  // v1_ and v2_ are build folders whose lists supply the expected values, app_ is the desktop
  // package the client starts from, and www_ is the folder nginx serves.
  fs::path v1_, v2_, app_, www_;
};

// Two runs share one persistent folder. The first has to copy the packaged version 1 and then
// update it to version 2; the second finds that result and must neither copy nor download files.
TEST_F(GameUpdateTest, FirstStartExtractsAndUpdatesThenASecondStartHasNothingToDo) {
  auto server = StartNginx();
  if (!server) QV_SKIP_OR_FAIL(qv_test::kMissingNginx);
  ASSERT_TRUE(server->running());
  // Taken before the first run, so that a file added or changed in the application folder shows up
  // in the later comparison.
  const auto appBefore = qvpack_test::Snapshot(app_);
  const fs::path data = scratch_ / "persistent/quelt_windows";

  ClientRun first =
      RunClient(ClientArgs(app_, scratch_ / "persistent", server->url(), scratch_ / "first.jsonl"), "first");
  const std::string trace = first.events.Summary() + first.err;
  EXPECT_EQ(first.code, 0) << trace;
  EXPECT_EQ(first.events.ExitCode(), 0) << trace;
  EXPECT_THAT(first.events.Bodies("ExtractProgress"), ElementsAreArray(ExtractBodies(v1_))) << trace;
  EXPECT_THAT(first.events.Bodies("UpdateStart"), ElementsAreArray({std::optional<std::string>(ChangedSummary())}))
      << trace;
  EXPECT_TRUE(first.events.Notified("UpdateFinish", "")) << trace;
  EXPECT_TRUE(first.events.Bodies("UpdateFailure").empty()) << trace;
  EXPECT_EQ(first.events.CallFound("Game.OnInitOK"), true) << trace;
  EXPECT_TRUE(first.events.Logged("Game.OnInitOK v2")) << "the updated scripts did not run\n" << trace;

  // The number and the label given to BuildGame for version 2, joined by "|". The label is also
  // the server folder the release is fetched from, as in /1001/files.txt.
  EXPECT_EQ(ReadFile(data / "version.txt"), "2|1001");
  EXPECT_EQ(ReadFile(data / "files.txt"), ReadFile(www_ / "1001/files.txt"));
  ExpectUpToDate(data, app_ / "StreamingAssets", www_ / "1001",
                 ChangedPaths(ReadFile(v1_ / "files.txt"), ReadFile(v2_ / "files.txt")));
  EXPECT_EQ(qvpack_test::Snapshot(app_), appBefore) << "the client wrote into its application folder";
  // Every request carries the 14-digit cache stamp.
  const std::string access = server->AccessLog();
  for (const char* path : {"/version.txt", "/1001/files.txt", "/1001/lua/lua_logic.assetbundle"})
    EXPECT_TRUE(HasStampedGet(access, path, " HTTP/")) << path << "\n" << access;

  // The access log has one line per request, so counting newlines counts requests. The second run
  // may add exactly one to this number.
  const size_t requestsBefore = std::count(access.begin(), access.end(), '\n');
  ClientRun second =
      RunClient(ClientArgs(app_, scratch_ / "persistent", server->url(), scratch_ / "second.jsonl"), "second");
  const std::string trace2 = second.events.Summary() + second.err;
  EXPECT_EQ(second.code, 0) << trace2;
  EXPECT_TRUE(second.events.Bodies("ExtractStart").empty()) << trace2;
  // The body tells the two outcomes apart: "NOT" when there was nothing to update, and an empty
  // one after the real update of the first run.
  EXPECT_THAT(second.events.Bodies("UpdateFinish"), ElementsAreArray({std::optional<std::string>("NOT")})) << trace2;
  EXPECT_TRUE(second.events.Bodies("UpdateStart").empty()) << trace2;
  EXPECT_TRUE(second.events.Logged("Game.OnInitOK v2")) << trace2;
  const std::string access2 = server->AccessLog();
  EXPECT_EQ(std::count(access2.begin(), access2.end(), '\n'), requestsBefore + 1)
      << "only version.txt should be fetched\n"
      << access2;
  EXPECT_EQ(ReadFile(data / "version.txt"), "2|1001");
}

// A release signed by qvpack and checked by the client through nginx; then the same release with one
// byte of its list changed on the server.
TEST_F(GameUpdateTest, SignedReleaseUpdatesAndATamperedListIsRefused) {
  const std::string key = (scratch_ / "keys/release.key").string();
  fs::create_directories(scratch_ / "keys");
  Qvpack({"keygen", key});
  // SetUp has already published this release without a key. Publishing it again into the same
  // folder with the key adds the signature, and the client gets the matching public half from the
  // ".pub" file beside the key.
  Qvpack({"update", v2_.string(), www_.string(), "--sign-key", key});
  auto server = StartNginx();
  if (!server) QV_SKIP_OR_FAIL(qv_test::kMissingNginx);
  ASSERT_TRUE(server->running());
  struct Case {
    const char* name;
    bool tampered;
  };
  // The signed case has to come first: the tampered case changes the served list in place and
  // nothing restores it afterwards.
  for (const Case c : {Case{"signed", false}, Case{"tampered", true}}) {
    SCOPED_TRACE(c.name);
    // A folder for each case makes both runs start from the packaged version 1. With a shared one
    // the tampered run would find version 2 already installed by the signed run.
    const fs::path persistent = scratch_ / (std::string("persistent-") + c.name);
    const fs::path data = persistent / "quelt_windows";
    if (c.tampered) {
      std::string list = ReadFile(www_ / "1001/files.txt");
      // Flipping the lowest bit changes the character but not the length, '4' becoming '5' for
      // instance. The list keeps its layout and differs from the signed text in this one byte,
      // while its signature file is left as it was.
      list[list.find('|') + 1] ^= 1;  // a digit of the first MD5
      qvpack_test::WriteFile(www_ / "1001/files.txt", list);
    }
    std::vector<std::string> args =
        ClientArgs(app_, persistent, server->url(), scratch_ / (std::string(c.name) + ".jsonl"));
    args.insert(args.end(), {"--update-key", key + ".pub"});
    // A refused update waits for the player's retry: the run ends at the refusal; the signed run ends
    // at the scripts' start.
    if (c.tampered) args.insert(args.end(), {"--exit-on", "UpdateFailure"});
    // Both cases write to the same access log. Its length before the run is the offset at which
    // this run's own requests begin, so the signed run's downloads are not mistaken for those of
    // the refused one.
    const std::string accessBefore = server->AccessLog();
    ClientRun run = RunClient(args, c.name);
    const std::string trace = run.events.Summary() + run.err;
    EXPECT_EQ(run.code, 0) << trace;
    if (!c.tampered) {
      EXPECT_TRUE(run.events.Notified("UpdateFinish", "")) << trace;
      EXPECT_TRUE(run.events.Logged("Game.OnInitOK v2")) << trace;
      EXPECT_EQ(ReadFile(data / "version.txt"), "2|1001");
      continue;
    }
    // A refused list is reported with the body "Error", whereas the test with the server down
    // expects an empty body.
    EXPECT_THAT(run.events.Bodies("UpdateFailure"), ElementsAreArray({std::optional<std::string>("Error")})) << trace;
    EXPECT_TRUE(run.events.Bodies("UpdateStart").empty()) << trace;
    const auto errors = run.events.Logs("error");
    EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [](const std::string& e) {
      // rfind with position 0 can match only at the start of the string, so this is a prefix test;
      // what follows the file name in the message is left open.
      return e.rfind("update refused: 1001/files.txt ", 0) == 0;
    })) << trace;
    // The refusal must leave the data folder as the first start made it, with the packaged version
    // and the packaged list rather than the server's.
    EXPECT_EQ(ReadFile(data / "version.txt"), "1|1000");
    EXPECT_EQ(ReadFile(data / "files.txt"), ReadFile(v1_ / "files.txt"));
    const std::string access = server->AccessLog().substr(accessBefore.size());
    // Together these two checks place the refusal: the signature was asked for, but the download
    // of the listed files had not begun.
    EXPECT_TRUE(HasStampedGet(access, "/1001/files.txt.sig", " HTTP/")) << access;
    EXPECT_FALSE(HasStampedGet(access, "/1001/lua/lua_logic.assetbundle", " HTTP/"))
        << "a file of the refused list was fetched\n"
        << access;
  }
}

TEST_F(GameUpdateTest, ServerDownSkipsTheUpdateAndStartsTheScripts) {
  // The test needs a port on which nothing answers. Both assertions come before the client starts,
  // since a listener on that port would make this a different situation from a server that is
  // down.
  const int closed = FreeLoopbackPort();
  ASSERT_GT(closed, 0);
  ASSERT_FALSE(Accepts(closed));
  const std::string url = "http://127.0.0.1:" + std::to_string(closed) + "/";
  // No --exit-on is passed here. Unlike a refused list, an unreachable server must not hold the
  // client up, so the run has to reach the scripts' start by itself.
  ClientRun run = RunClient(ClientArgs(app_, scratch_ / "persistent", url, scratch_ / "down.jsonl"), "down");
  const std::string trace = run.events.Summary() + run.err;
  EXPECT_EQ(run.code, 0) << trace;
  EXPECT_THAT(run.events.Bodies("UpdateFailure"), ElementsAreArray({std::optional<std::string>("")})) << trace;
  EXPECT_TRUE(run.events.Bodies("UpdateStart").empty()) << trace;
  EXPECT_TRUE(run.events.Bodies("UpdateFinish").empty()) << trace;
  EXPECT_EQ(run.events.CallFound("Game.OnInitOK"), true) << trace;
  // The scripts that run are those of version 1, copied from the package, because no newer ones
  // could be fetched.
  EXPECT_TRUE(run.events.Logged("Game.OnInitOK v1")) << trace;
  EXPECT_EQ(ReadFile(scratch_ / "persistent/quelt_windows/version.txt"), "1|1000");
}

TEST_F(GameUpdateTest, SimulatedAndroidPackageExtractsThroughTheArchiveAndUpdates) {
  auto server = StartNginx();
  if (!server) QV_SKIP_OR_FAIL(qv_test::kMissingNginx);
  ASSERT_TRUE(server->running());
  const fs::path app = scratch_ / "android";
  // The same version 1 as in the desktop tests, but packed into app.apk, so the expected progress
  // steps and the expected update are unchanged.
  Qvpack({"package", v1_.string(), app.string(), "--resources", QV_SOURCE_DIR "/app/Resources", "--android"});
  ASSERT_TRUE(fs::exists(app / "app.apk"));
  // The package root can only come from the archive.
  ASSERT_FALSE(fs::exists(app / "StreamingAssets"));
  // Given to the client as --data-root, so the files are expected directly in this folder and not
  // in a quelt_windows folder below the persistent one.
  const fs::path data = scratch_ / "android-data";

  std::vector<std::string> args = ClientArgs(app, scratch_ / "persistent", server->url(), scratch_ / "android.jsonl");
  args.insert(args.end(), {"--platform", "android", "--apk", (app / "app.apk").string(), "--data-root", data.string()});
  ClientRun run = RunClient(args, "android");
  const std::string trace = run.events.Summary() + run.err;
  EXPECT_EQ(run.code, 0) << trace;
  EXPECT_THAT(run.events.Bodies("ExtractProgress"), ElementsAreArray(ExtractBodies(v1_))) << trace;
  EXPECT_TRUE(run.events.Notified("UpdateFinish", "")) << trace;
  EXPECT_EQ(run.events.CallFound("Game.OnInitOK"), true) << trace;
  EXPECT_TRUE(run.events.Logged("Game.OnInitOK v2")) << trace;
  EXPECT_EQ(ReadFile(data / "version.txt"), "2|1001");
  // Both builds were given "b1", so this value shows that the file was written but not which of
  // the two versions it came from.
  EXPECT_EQ(ReadFile(data / "buildversion.txt"), "b1");
  // The build folder holds what the archive holds.
  ExpectUpToDate(data, v1_, www_ / "1001", ChangedPaths(ReadFile(v1_ / "files.txt"), ReadFile(v2_ / "files.txt")));
}

}  // namespace
}  // namespace e2e
