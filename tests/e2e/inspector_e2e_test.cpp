// qvclient --inspect: the JSON API against a running client of the small test game, the requests it
// refuses, pause and step, and that nothing listens without the option.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <thread>

#include "tests/e2e/support/child_process.h"
#include "tests/e2e/support/e2e_fixture.h"

namespace e2e {
namespace {

using Json = nlohmann::json;
using qvpack_test::ReadFile;
using ::testing::HasSubstr;

// One qvclient run with the inspector, and an HTTP client for it.
class InspectedClient {
 public:
  // Starts the client at once, then reads its output until the address line appears, for at most
  // 600 tries 50 ms apart (about 30 s) or until the process has ended. If the line never comes,
  // port_ stays 0 and token_ stays empty, so callers must check port() before sending requests.
  InspectedClient(const std::string& binary, const std::vector<std::string>& args, const fs::path& dir)
      : process_(binary, args, dir / "client.out", dir / "client.err") {
    // Group 1 is the port and group 2 the 32-digit token. The closing newline makes the match wait
    // until the whole line has been written.
    const std::regex line(R"(qvclient: inspector at http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{32})\n)");
    // A safety limit while the client starts, not a measurement.
    for (int i = 0; i < 600 && port_ == 0 && !process_.Poll(); ++i) {
      std::smatch m;
      // The match results point into this string, so it must be a named copy that outlives the
      // reads of m[1] and m[2].
      const std::string out = process_.Output();
      if (std::regex_search(out, m, line)) {
        port_ = std::stoi(m[1]);
        token_ = m[2];
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }
  }
  ~InspectedClient() { Stop(); }
  // Polls first, so a client that has already ended is not signalled. The destructor calls this
  // too, so a test that stops early on a failed assertion leaves no client running.
  void Stop() {
    if (process_.Poll()) return;
    process_.Signal(SIGTERM);
    process_.Wait(30);
  }

  int port() const { return port_; }
  const std::string& token() const { return token_; }
  pid_t pid() const { return process_.pid(); }
  std::string errors() const { return process_.Errors(); }

  // Sends just the headers it is given, without adding the token, and checks no status. The
  // refusal tests depend on both.
  httplib::Result Get(const std::string& path, httplib::Headers headers = {}) {
    return Client().Get(path.c_str(), headers);
  }
  // The answer's JSON with the token sent; fails the test on another status.
  Json GetJson(const std::string& path) {
    auto r = Client().Get(path.c_str(), Auth());
    EXPECT_TRUE(r && r->status == 200) << path << ": " << (r ? r->body : "no answer");
    // With exceptions turned off, a body that is not JSON becomes a discarded value, and no answer
    // at all becomes a null value. The check above is not fatal, so callers still receive one of
    // these.
    return r ? Json::parse(r->body, nullptr, false) : Json();
  }
  // Like GetJson, but posts the body as plain text: Lua source goes over as it is, and actions
  // such as pause send an empty body.
  Json PostJson(const std::string& path, const std::string& body = {}) {
    auto r = Client().Post(path.c_str(), Auth(), body, "text/plain");
    EXPECT_TRUE(r && r->status == 200) << path << ": " << (r ? r->body : "no answer");
    return r ? Json::parse(r->body, nullptr, false) : Json();
  }
  httplib::Headers Auth() const { return {{"X-Inspector-Token", token_}}; }

 private:
  // Makes a new client for each request, so no connection or header carries over from one request
  // to the next.
  httplib::Client Client() {
    httplib::Client c("127.0.0.1", port_);
    c.set_read_timeout(20, 0);
    return c;
  }
  ChildProcess process_;
  int port_ = 0;
  std::string token_;
};

class InspectorTest : public E2eTest {
 protected:
  void SetUp() override {
    // Checked before the game is built and packaged, so that work is not done when there is no
    // client to run.
    if (!HaveClient()) QV_SKIP_OR_FAIL(qv_test::kMissingClient);
    app_ = PackageDesktop(BuildGame("game", {}), "app");
  }
  // The name keeps the persistent folder and event log of each run apart: "pause" gives
  // pause-persist and pause-events.jsonl. The extra arguments go last, so a closing --inspect has
  // no value after it.
  std::vector<std::string> Args(const std::string& name, std::vector<std::string> extra) {
    std::vector<std::string> a =
        ClientArgs(app_, scratch_ / (name + "-persist"), "file:///nowhere/", scratch_ / (name + "-events.jsonl"));
    for (const char* s : {"--no-update", "--max-seconds", "90"}) a.push_back(s);
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  }
  std::unique_ptr<InspectedClient> Start(const std::string& name) {
    auto c = std::make_unique<InspectedClient>(ClientBinary(), Args(name, {"--inspect"}), scratch_.path());
    // A fatal assertion cannot be used in a function that returns a value, so this one only
    // records the failure. Each caller repeats the check with ASSERT_GT before using the client.
    EXPECT_GT(c->port(), 0) << c->errors();
    return c;
  }
  // Runs a Lua line; its result text (the test fails when the line fails).
  static std::string Lua(InspectedClient& c, const std::string& line) {
    Json r = c.PostJson("/api/lua", line);
    EXPECT_EQ(r.value("ok", false), true) << line << ": " << r.dump();
    // A statement has no result text, so it gives an empty string here.
    return r.value("result", "");
  }
  fs::path app_;
};

// Listening TCP sockets (IPv4 and IPv6) that the process holds.
std::set<std::string> ListeningSockets(pid_t pid) {
  // Works by joining two sources: the inode numbers of the sockets among the process's open
  // descriptors, and the system's TCP tables, which list the sockets of other processes too. The
  // result holds local addresses as the tables print them, in hexadecimal.
  std::set<std::string> inodes, out;
  for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
    std::error_code ec;
    // A descriptor can be closed between listing the folder and reading its link; the error code
    // lets such an entry be skipped instead of throwing.
    const std::string target = fs::read_symlink(e.path(), ec).string();
    // The link reads like "socket:[12345]": 8 characters precede the number and one follows it, so
    // 14 - 9 = 5 characters are kept.
    if (!ec && target.rfind("socket:[", 0) == 0) inodes.insert(target.substr(8, target.size() - 9));
  }
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    // The first line holds the column titles.
    std::getline(in, line);
    while (std::getline(in, line)) {
      std::istringstream f(line);
      std::string sl, local, remote, state, queues, timer, retr, uid, timeout, inode;
      // The inode is the tenth column, so the nine before it have to be read to reach it.
      f >> sl >> local >> remote >> state >> queues >> timer >> retr >> uid >> timeout >> inode;
      // State 0A is LISTEN. Without the inode test, listeners of other processes would be counted
      // as well.
      if (state == "0A" && inodes.count(inode)) out.insert(local);
    }
  }
  return out;
}

TEST_F(InspectorTest, RefusesRequestsWithoutTheTokenOrFromAnotherOrigin) {
  auto c = Start("refuse");
  ASSERT_GT(c->port(), 0);
  const std::string self = "127.0.0.1:" + std::to_string(c->port());
  const std::string token = c->token();
  std::string wrong = token;
  // Changes one digit but keeps the length and the hexadecimal alphabet, so the token can be
  // refused for its value and not for its form.
  wrong[0] = wrong[0] == 'a' ? 'b' : 'a';
  struct Case {
    const char* what;
    std::string path;
    httplib::Headers headers;
    int status;
  };
  // The Host and Origin cases carry the right token, so a 403 there can come only from the header
  // under test. The last three rows show that the checks still let proper requests through.
  const Case cases[] = {
      {"no token", "/api/stats", {}, 403},
      {"wrong token", "/api/stats", {{"X-Inspector-Token", wrong}}, 403},
      {"a longer token", "/api/stats", {{"X-Inspector-Token", token + "0"}}, 403},
      {"the query token is for the page only", "/api/stats?token=" + token, {}, 403},
      {"foreign Host (DNS rebinding)",
       "/api/stats",
       {{"X-Inspector-Token", token}, {"Host", "evil.example:" + std::to_string(c->port())}},
       403},
      {"Host on another port", "/api/stats", {{"X-Inspector-Token", token}, {"Host", "127.0.0.1:1"}}, 403},
      {"foreign Origin", "/api/pause", {{"X-Inspector-Token", token}, {"Origin", "http://evil.example"}}, 403},
      {"page without the token", "/", {}, 403},
      {"page with a wrong token", "/?token=" + wrong, {}, 403},
      {"the page", "/?token=" + token, {}, 200},
      {"localhost names the loopback too",
       "/api/stats",
       {{"X-Inspector-Token", token}, {"Host", "localhost:" + std::to_string(c->port())}},
       200},
      {"same Origin", "/api/stats", {{"X-Inspector-Token", token}, {"Origin", "http://" + self}}, 200},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    auto r = c->Get(k.path, k.headers);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, k.status) << r->body;
    // Checked on accepted answers too: without this header a browser does not let a script from
    // another origin read the answer.
    EXPECT_FALSE(r->has_header("Access-Control-Allow-Origin"));
    if (k.path.rfind("/?", 0) == 0 && k.status == 200) {
      EXPECT_EQ(r->get_header_value("X-Frame-Options"), "DENY");
      EXPECT_THAT(r->body, HasSubstr("<title>qvclient inspector</title>"));
    }
    if (k.status == 403) {
      EXPECT_EQ(r->get_header_value("Content-Type"), "application/json");
      EXPECT_TRUE(Json::parse(r->body).contains("error"));
    }
  }
  // A refused action did nothing: the client still runs frames.
  const int before = c->GetJson("/api/stats?fresh=1")["frame"];
  // Had the refused pause been carried out, the frame number would be the same after this wait.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_GT(c->GetJson("/api/stats?fresh=1")["frame"].get<int>(), before);
}

TEST_F(InspectorTest, ApiShowsTheLoaderThePoolsAndRunsLua) {
  auto c = Start("api");
  ASSERT_GT(c->port(), 0);
  // Gives 0 for a bundle that is not in the list, so "not loaded" and "no references" look alike
  // to the steps below.
  auto bundleRefs = [&](const std::string& name) {
    for (const Json& b : c->GetJson("/api/bundles?fresh=1"))
      if (b["name"] == name) return b["refs"].get<int>();
    return 0;
  };
  auto pool = [&](const std::string& name) {
    // Kept in a variable because the loop walks a part of it; a temporary would be destroyed
    // before the loop body ran.
    const Json pools = c->GetJson("/api/pools?fresh=1");
    for (const Json& p : pools["pools"])
      if (p["name"] == name) return std::make_pair(p["free"].get<int>(), p["used"].get<int>());
    // No real count is negative, so a missing pool cannot be mistaken for an empty one.
    return std::make_pair(-1, -1);
  };
  // The first field is just the label shown when a step fails; check sends its own Lua. The steps
  // run in order against one client and leave their globals, bundles and objects behind for what
  // follows.
  struct Step {
    const char* lua;
    std::function<void()> check;
  };
  const Step steps[] = {
      {"1 + 2", [&] { EXPECT_EQ(Lua(*c, "1 + 2"), "3"); }},
      {"several results", [&] { EXPECT_EQ(Lua(*c, "'a', nil, true"), "a\tnil\ttrue"); }},
      {"a statement",
       [&] {
         EXPECT_EQ(Lua(*c, "inspectorProbe = 41"), "");
         // The global set by the previous request is still there, so requests share one Lua state.
         EXPECT_EQ(Lua(*c, "inspectorProbe + 1"), "42");
       }},
      {"a Lua error",
       [&] {
         // Posts directly because the Lua helper would fail the test on ok == false. PostJson
         // still expects status 200: a failing script is reported in the JSON, not by the HTTP
         // status.
         Json r = c->PostJson("/api/lua", "error('boom')");
         EXPECT_EQ(r["ok"], false);
         EXPECT_THAT(r.value("error", ""), HasSubstr("boom"));
       }},
      {"a syntax error",
       [&] {
         Json r = c->PostJson("/api/lua", "local = 1");
         EXPECT_EQ(r["ok"], false);
         EXPECT_FALSE(r.value("error", "").empty());
       }},
      {"a bundle opened twice counts two",
       [&] {
         // The counts are exact, 1, 2 and then 1 after one unload, so this holds only while
         // nothing else in the game has the bundle open.
         Lua(*c, "QvAssetCacheMgr.Instance:SyncLoadInstance('ui_common', function() end)");
         EXPECT_EQ(bundleRefs("ui_common.assetbundle"), 1);
         Lua(*c, "QvAssetCacheMgr.Instance:SyncLoadInstance('ui_common', function() end)");
         EXPECT_EQ(bundleRefs("ui_common.assetbundle"), 2);
         Lua(*c, "QvAssetCacheMgr.UnloadAssets2('ui_common')");
         EXPECT_EQ(bundleRefs("ui_common.assetbundle"), 1);
       }},
      {"a pool's counts after a get and a release",
       [&] {
         Lua(*c,
             "probePool = LuaHelper.GetPoolManager(); probePool:CreatePool('probe', 2, 4, "
             "GameObject.New('ProbeTemplate'))");
         EXPECT_EQ(pool("probe"), std::make_pair(2, 0));
         Lua(*c, "probeObj = probePool:Get('probe')");
         EXPECT_EQ(pool("probe"), std::make_pair(1, 1));
         // One object is free at this point, so the first Get takes it and the second has to make
         // a new one: (1, 1) becomes (0, 3). Releasing one then gives (1, 2).
         Lua(*c, "probeObj2 = probePool:Get('probe'); probeObj3 = probePool:Get('probe')");
         EXPECT_EQ(pool("probe"), std::make_pair(0, 3)) << "an empty pool grows";
         Lua(*c, "probePool:Release('probe', probeObj)");
         EXPECT_EQ(pool("probe"), std::make_pair(1, 2));
       }},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.lua);
    s.check();
  }
  // The managers in start-up order, the scene with the manager host.
  Json managers = c->GetJson("/api/managers");
  // Must be fatal, since front() and back() on an empty array are undefined.
  ASSERT_FALSE(managers.empty());
  EXPECT_EQ(managers.front()["name"], "LuaScriptMgr");
  EXPECT_EQ(managers.back()["name"], "GameManager");
  // dump() without an indent puts no spaces after colons, which the "name" search below relies on.
  // ProbeTemplate is in the scene because the pool step created it.
  const std::string scene = c->GetJson("/api/scene").dump();
  EXPECT_THAT(scene, HasSubstr(R"("name":"GameManager")"));
  EXPECT_THAT(scene, HasSubstr(R"("ProbeTemplate")"));
  // Every action is in the event log.
  Json lines = c->GetJson("/api/events?kind=inspect");
  ASSERT_FALSE(lines.empty());
  // Several reads were made after the last Lua line, yet it is still the last entry: reading the
  // API adds no inspect event.
  EXPECT_EQ(lines.back()["action"], "lua");
  for (const Json& l : lines) EXPECT_EQ(l["kind"], "inspect");
}

TEST_F(InspectorTest, PauseStopsFramesAndStepRunsExactlyOne) {
  auto c = Start("pause");
  ASSERT_GT(c->port(), 0);
  const int paused = c->PostJson("/api/pause")["frame"];
  // Long enough for a running client to draw more frames, so an unchanged number shows that the
  // pause holds.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Json stats = c->GetJson("/api/stats?fresh=1");
  EXPECT_EQ(stats["frame"], paused);
  EXPECT_EQ(stats["paused"], true);
  for (int i = 1; i <= 3; ++i) {
    // The answer to a step already carries the new frame number: paused at 100, the three steps
    // answer 101, 102 and 103. The fresh stats must agree, so no further frame slipped in.
    EXPECT_EQ(c->PostJson("/api/step")["frame"], paused + i);
    EXPECT_EQ(c->GetJson("/api/stats?fresh=1")["frame"], paused + i);
  }
  // Actions still run while paused.
  EXPECT_EQ(Lua(*c, "Time.frameCount"), std::to_string(paused + 3));
  Json scale = c->PostJson("/api/timescale?value=0.5");
  EXPECT_FLOAT_EQ(scale["timeScale"].get<float>(), 0.5f);
  // Uses its own HTTP client because PostJson would fail the test on the expected 400.
  auto refused = httplib::Client("127.0.0.1", c->port()).Post("/api/timescale?value=-1", c->Auth(), "", "text/plain");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 400);
  c->PostJson("/api/resume");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // Compared with paused + 3, since the steps alone had already brought the counter that far.
  EXPECT_GT(c->GetJson("/api/stats?fresh=1")["frame"].get<int>(), paused + 3);
  // The frame's picture is a PNG; the screenshot action writes one below the persistent folder.
  auto png = c->Get("/api/frame.png", c->Auth());
  ASSERT_TRUE(png);
  EXPECT_EQ(png->status, 200);
  // A PNG file starts with a byte that is not text, followed by the letters PNG, hence the offset
  // of 1.
  EXPECT_EQ(png->body.substr(1, 3), "PNG");
  const std::string shot = c->PostJson("/api/screenshot").value("path", "");
  EXPECT_EQ(fs::path(shot).parent_path(), scratch_ / "pause-persist/screenshots");
  EXPECT_EQ(ReadFile(shot).substr(1, 3), "PNG");
  // Each action is logged with its kind.
  std::vector<std::string> actions;
  for (const Json& l : c->GetJson("/api/events?kind=inspect")) {
    actions.push_back(l["action"]);
    EXPECT_EQ(l.dump().find(c->token()), std::string::npos) << "the log keeps no token: " << l.dump();
  }
  // Order and repeats do not matter here. "listen" comes from the start of the inspector, not from
  // a request of this test.
  EXPECT_THAT(actions,
              ::testing::IsSupersetOf({"listen", "pause", "step", "lua", "timescale", "resume", "screenshot"}));
}

TEST_F(InspectorTest, APortInUseIsAStartUpError) {
  // Another program listening on the port, as a second client would.
  const int holder = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(holder, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  // The port is left at 0, so the system picks a free one and the test cannot clash with a fixed
  // number.
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(holder, 1), 0);
  // Reads back the port the system chose; until this call addr still holds 0.
  ASSERT_EQ(getsockname(holder, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  const int port = ntohs(addr.sin_port);
  std::vector<std::string> args =
      ClientArgs(app_, scratch_ / "busy-persist", "file:///nowhere/", scratch_ / "busy.jsonl");
  for (const std::string& a : {std::string("--no-update"), std::string("--inspect"), std::to_string(port)})
    args.push_back(a);
  ClientRun run = RunClient(args, "busy");
  // A port in use ends the client with status 1, the status of a fatal start-up error, not with
  // the 2 of a refused command line.
  EXPECT_EQ(run.code, 1);
  EXPECT_THAT(run.err, HasSubstr("cannot listen on 127.0.0.1:" + std::to_string(port)));
  // Closed only after the client has ended; earlier, the port would be free and the client could
  // listen on it.
  close(holder);
}

TEST_F(InspectorTest, NothingListensWithoutTheOption) {
  // The run with the option also proves the method: it shows that ListeningSockets can find the
  // inspector's socket, so the empty set in the other run means something.
  for (bool inspect : {false, true}) {
    SCOPED_TRACE(inspect ? "--inspect" : "no --inspect");
    const std::string name = inspect ? "with" : "without";
    std::vector<std::string> extra = {"--exit-on", "NeverSent"};
    if (inspect) extra.push_back("--inspect");
    ChildProcess p(ClientBinary(), Args(name, extra), scratch_ / (name + ".out"), scratch_ / (name + ".err"));
    // Until the scripts started (Main logs), so every manager had its chance to open a socket.
    const fs::path events = scratch_ / (name + "-events.jsonl");
    bool started = false;
    for (int i = 0; i < 600 && !started && !p.Poll(); ++i) {
      std::ifstream in(events);
      // The extra parentheses around the first iterator keep this from being parsed as a function
      // declaration.
      std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      started = all.find("Game.OnInitOK") != std::string::npos;
      if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(started) << p.Errors();
    std::set<std::string> listening = ListeningSockets(p.pid());
    if (inspect) {
      ASSERT_EQ(listening.size(), 1u);
      EXPECT_EQ(listening.begin()->substr(0, 9), "0100007F:") << "bound to 127.0.0.1 only";
      EXPECT_THAT(p.Output(), HasSubstr("qvclient: inspector at http://127.0.0.1:"));
    } else {
      EXPECT_TRUE(listening.empty());
      EXPECT_EQ(p.Output().find("inspector"), std::string::npos);
    }
    p.Signal(SIGTERM);
    EXPECT_EQ(p.Wait(30), 0);
  }
}

}  // namespace
}  // namespace e2e
