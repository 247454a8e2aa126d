/*
 * Drives the HTTP client against a local test server that can be told to fail, stall, drip or cut
 * a response, and checks what each transfer reports and leaves on disk. A test registers a body
 * and perhaps a fault, starts a transfer with callbacks from a Recorder, waits for those
 * callbacks, then looks at the result and the directory. Callbacks arrive on the transfer's
 * thread, so the Recorder's lock and condition variable carry them over to the test. The recurring
 * rule is that the target holds either its old content or one whole new body, with no temporary
 * file beside it once the transfer is over.
 */
#include "engine/io/http_client.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "tests/support/http_test_server.h"
#include "tests/support/scratch_dir.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using qvtest::HttpFault;

// Collects what a transfer reports from its thread; waits are bounded so a broken transfer fails the
// test instead of hanging it.
struct Recorder {
  // Guards the fields below while callbacks may still arrive. Tests read them without the lock
  // only after a wait has returned and no further callback is expected.
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::pair<int64_t, int64_t>> progress;
  int completions = 0;
  HttpResult result;

  // The returned function keeps a pointer to this Recorder, so the Recorder has to outlive the
  // transfer. Tests declare it first, which makes the transfer the first of the two to be
  // destroyed.
  HttpProgressFn OnProgress() {
    return [this](int64_t got, int64_t total) {
      std::lock_guard<std::mutex> lock(mu);
      progress.emplace_back(got, total);
      cv.notify_all();
    };
  }
  HttpCompletedFn OnCompleted() {
    return [this](const HttpResult& r) {
      std::lock_guard<std::mutex> lock(mu);
      ++completions;
      result = r;
      cv.notify_all();
    };
  }
  bool WaitCompleted() {
    std::unique_lock<std::mutex> lock(mu);
    // The predicate is checked before sleeping, so a completion that came before this call is not
    // missed. The result is false if ten seconds pass without one.
    return cv.wait_for(lock, 10s, [&] { return completions > 0; });
  }
  // Looks at the newest progress entry, whose first number is a running total. It can succeed only
  // if OnProgress was passed to the transfer; otherwise it runs into the time limit.
  bool WaitReceived(int64_t bytes) {
    std::unique_lock<std::mutex> lock(mu);
    return cv.wait_for(lock, 10s, [&] { return !progress.empty() && progress.back().first >= bytes; });
  }
};

std::string Pattern(size_t n, char seed) {
  std::string s(n, '\0');
  // The sequence repeats every 251 bytes, which does not line up with usual block sizes: a lost
  // block of 4096 bytes shifts the rest by 4096 % 251 = 80 places and shows up in a comparison.
  // Bodies with different seeds such as '1' and '2' differ at each position, so a mix of two is
  // visible too.
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + i % 251);
  return s;
}

class HttpClientTest : public ::testing::Test {
 protected:
  std::string Target(const std::string& name = "file.bin") const { return (dir_ / name).string(); }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    // Lists the whole scratch folder, so a temporary file left next to the target shows up as an
    // extra name.
    for (const auto& e : fs::directory_iterator(dir_.path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Both limits are well below the Recorder's ten-second wait, so a timeout arrives as a reported
  // error and not as a wait that gave up.
  static HttpClient ShortTimeouts() {
    HttpOptions o;
    o.connectTimeout = 2s;
    o.noProgressTimeout = 1s;
    return HttpClient(o);
  }

  qv_test::ScratchDir dir_{"qv_http_client"};
  qvtest::HttpTestServer server_;
};

TEST_F(HttpClientTest, DownloadWritesTargetAndReportsProgressWithTotal) {
  const std::string body = Pattern(100 * 1024, 'a');
  server_.SetFile("/v1/a.bin", body);
  Recorder rec;
  // The client is a temporary that is gone after this statement, so a running transfer must not
  // depend on it.
  auto t =
      HttpClient().Download(server_.Url("v1/a.bin?v=20240101120000"), Target(), rec.OnProgress(), rec.OnCompleted());
  ASSERT_TRUE(rec.WaitCompleted());
  // The completion callback runs on the transfer's own thread, which is still busy at that moment,
  // so Wait comes before the finished() check below.
  t->Wait();
  EXPECT_TRUE(rec.result.ok()) << rec.result.error;
  EXPECT_EQ(rec.result.status, 200);
  EXPECT_EQ(rec.result.received, static_cast<int64_t>(body.size()));
  EXPECT_EQ(Read(Target()), body);
  EXPECT_EQ(Names(), std::vector<std::string>{"file.bin"});
  ASSERT_FALSE(rec.progress.empty());
  EXPECT_EQ(rec.progress.back(), std::make_pair(static_cast<int64_t>(body.size()), static_cast<int64_t>(body.size())));
  // Totals must rise strictly: a repeated or falling count fails. The last entry has to be
  // (102400, 102400) for this body of 100 * 1024 bytes.
  for (size_t i = 1; i < rec.progress.size(); ++i) EXPECT_GT(rec.progress[i].first, rec.progress[i - 1].first);
  // The file was registered without a query, yet the server's log shows the request with it, so
  // the client must send the query unchanged.
  EXPECT_EQ(server_.Requests(), std::vector<std::string>{"/v1/a.bin?v=20240101120000"});
  EXPECT_TRUE(t->finished());
}

// A failed transfer still reports its completion, never replaces the target and leaves no temporary file.
TEST_F(HttpClientTest, FailedTransfersKeepTheOldTarget) {
  struct Case {
    const char* name;
    HttpFault fault;
    HttpOutcome outcome;
    int status;
    const char* errorFragment;
  };
  // Both resets expect status 200, because the response head arrived before the connection broke.
  // A good status alone therefore does not mean success; the outcome decides.
  const Case cases[] = {
      {"not found", HttpFault::NotFound(), HttpOutcome::HttpStatus, 404, "HTTP 404"},
      {"server error", HttpFault::WithStatus(503), HttpOutcome::HttpStatus, 503, "HTTP 503"},
      {"reset mid-body", HttpFault::ResetAfter(5000), HttpOutcome::Transport, 200, "/f.bin"},
      {"reset before body", HttpFault::ResetAfter(0), HttpOutcome::Transport, 200, "/f.bin"},
  };
  server_.SetFile("/f.bin", Pattern(20000, 'x'));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Restores the old content so that each case starts from the same state, whatever the one
    // before it did.
    Write(Target(), "old");
    server_.SetFault("/f.bin", c.fault);
    Recorder rec;
    auto t = HttpClient().Download(server_.Url("f.bin"), Target(), nullptr, rec.OnCompleted());
    ASSERT_TRUE(rec.WaitCompleted());
    t->Wait();
    EXPECT_EQ(rec.completions, 1);
    EXPECT_EQ(rec.result.outcome, c.outcome);
    EXPECT_EQ(rec.result.status, c.status);
    EXPECT_NE(rec.result.error.find(c.errorFragment), std::string::npos) << rec.result.error;
    EXPECT_EQ(Read(Target()), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"file.bin"});
  }
}

TEST_F(HttpClientTest, FailedTransferLeavesNoFileWhenThereWasNone) {
  server_.SetFile("/f.bin", Pattern(20000, 'x'));
  server_.SetFault("/f.bin", HttpFault::ResetAfter(5000));
  Recorder rec;
  auto t = HttpClient().Download(server_.Url("f.bin"), Target(), nullptr, rec.OnCompleted());
  ASSERT_TRUE(rec.WaitCompleted());
  EXPECT_FALSE(rec.result.ok());
  // There is no Wait here, so the temporary file must already be gone when the completion is
  // reported.
  EXPECT_TRUE(Names().empty());
}

TEST_F(HttpClientTest, LocalProblemsAreReportedAsTransportErrors) {
  struct Case {
    const char* name;
    std::string url;
    std::string target;
    const char* errorFragment;
  };
  server_.SetFile("/f.bin", "data");
  // The server can serve f.bin, so the first two cases fail because of the target alone. The other
  // two have a usable target and fail on the address. Each error must name the part that was
  // wrong.
  const Case cases[] = {
      {"missing folder", server_.Url("f.bin"), Target("no/such/dir/f.bin"), "no/such/dir/f.bin"},
      {"no target", server_.Url("f.bin"), "", "no target file"},
      {"refused", "http://127.0.0.1:1/f.bin", Target(), "127.0.0.1:1"},
      {"not http", "file:///etc/hostname", Target(), "file:///etc/hostname"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder rec;
    auto t = ShortTimeouts().Download(c.url, c.target, nullptr, rec.OnCompleted());
    ASSERT_TRUE(rec.WaitCompleted());
    EXPECT_EQ(rec.result.outcome, HttpOutcome::Transport);
    EXPECT_NE(rec.result.error.find(c.errorFragment), std::string::npos) << rec.result.error;
    EXPECT_TRUE(Names().empty());
  }
}

TEST_F(HttpClientTest, StalledTransferEndsAfterNoProgressTimeout) {
  server_.SetFile("/s.bin", Pattern(50000, 's'));
  server_.SetFault("/s.bin", HttpFault::StallAfter(4000));
  Recorder rec;
  auto t = ShortTimeouts().Download(server_.Url("s.bin"), Target(), rec.OnProgress(), rec.OnCompleted());
  ASSERT_TRUE(rec.WaitCompleted());
  EXPECT_EQ(rec.result.outcome, HttpOutcome::Transport);
  // The message gives the limit from ShortTimeouts, one second, in milliseconds.
  EXPECT_NE(rec.result.error.find("no data received for 1000 ms"), std::string::npos) << rec.result.error;
  // Counts the bytes that arrived, even though the partial body is thrown away.
  EXPECT_EQ(rec.result.received, 4000);
  EXPECT_TRUE(Names().empty());
}

TEST_F(HttpClientTest, SlowDripStaysAliveWhileBytesKeepComing) {
  // Eight pauses of 150 ms: the whole transfer outlasts the 1 s limit, no single gap does.
  const std::string body = Pattern(900, 'd');
  server_.SetFile("/d.bin", body);
  // 900 bytes in pieces of 100 make nine pieces with eight gaps, 8 * 150 = 1200 ms in total. A
  // limit of 1000 ms on the whole transfer would end it; one that restarts with new data does not.
  server_.SetFault("/d.bin", HttpFault::DripSlowly(100, 150ms));
  Recorder rec;
  auto t = ShortTimeouts().Download(server_.Url("d.bin"), Target(), rec.OnProgress(), rec.OnCompleted());
  ASSERT_TRUE(rec.WaitCompleted());
  EXPECT_TRUE(rec.result.ok()) << rec.result.error;
  EXPECT_EQ(Read(Target()), body);
  // Asks for five reports and not nine, since pieces may arrive together and be reported as one.
  EXPECT_GE(rec.progress.size(), 5u);
}

TEST_F(HttpClientTest, CancelledTransferReportsNothingAndLeavesNoFile) {
  struct Case {
    const char* name;
    bool viaDestructor;
  };
  const Case cases[] = {{"Cancel()", false}, {"destructor", true}};
  server_.SetFile("/c.bin", Pattern(50000, 'c'));
  server_.SetFault("/c.bin", HttpFault::StallAfter(3000));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(Target(), "old");
    Recorder rec;
    auto t = HttpClient().Download(server_.Url("c.bin"), Target(), rec.OnProgress(), rec.OnCompleted());
    // Waiting for all 3000 bytes that come before the stall puts the transfer in mid-body. The
    // server then sends nothing more, so the progress count taken next should stay as it is.
    ASSERT_TRUE(rec.WaitReceived(3000));
    size_t progressSeen = rec.progress.size();
    if (c.viaDestructor) {
      // The destructor has to end the transfer before it returns, because the callbacks point into
      // `rec`, which is destroyed at the end of this round.
      t.reset();
    } else {
      t->Cancel();
      t->Wait();
      EXPECT_EQ(t->result().outcome, HttpOutcome::Cancelled);
    }
    EXPECT_EQ(rec.completions, 0);
    EXPECT_EQ(rec.progress.size(), progressSeen);
    EXPECT_EQ(Read(Target()), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"file.bin"});
  }
}

TEST_F(HttpClientTest, CancelFromInsideProgressCallbackStopsTheTransfer) {
  server_.SetFile("/c.bin", Pattern(50000, 'c'));
  server_.SetFault("/c.bin", HttpFault::StallAfter(3000));
  Recorder rec;
  std::unique_ptr<HttpTransfer> t;
  std::mutex tMu;
  // The callback may run before Download has returned, when `t` is still empty. The test holds the
  // same mutex across the assignment, so the callback waits until `t` is set.
  auto progress = [&](int64_t, int64_t) {
    std::lock_guard<std::mutex> lock(tMu);
    // This runs on the transfer's own thread, so Cancel may only ask for the stop; waiting here
    // for that thread to end would never return.
    t->Cancel();
  };
  {
    std::lock_guard<std::mutex> lock(tMu);
    t = HttpClient().Download(server_.Url("c.bin"), Target(), progress, rec.OnCompleted());
  }
  t->Wait();
  EXPECT_EQ(t->result().outcome, HttpOutcome::Cancelled);
  EXPECT_EQ(rec.completions, 0);
  EXPECT_TRUE(Names().empty());
}

// A stalled transfer holds its partial body in its own temporary file, so a second transfer of the same
// target completes untouched, and the first one failing later does not disturb it.
TEST_F(HttpClientTest, TwoTransfersOfOneTargetNeverMixTheirBytes) {
  const std::string first = Pattern(60000, '1');
  const std::string second = Pattern(60000, '2');
  server_.SetFile("/first.bin", first);
  server_.SetFile("/second.bin", second);
  server_.SetFault("/first.bin", HttpFault::StallAfter(20000));
  Recorder a, b;
  auto ta = HttpClient().Download(server_.Url("first.bin"), Target(), a.OnProgress(), a.OnCompleted());
  ASSERT_TRUE(a.WaitReceived(20000));
  ASSERT_EQ(Names().size(), 1u);
  EXPECT_NE(Names()[0], "file.bin");  // the stalled body sits in a temporary file, not in the target

  auto tb = HttpClient().Download(server_.Url("second.bin"), Target(), nullptr, b.OnCompleted());
  ASSERT_TRUE(b.WaitCompleted());
  EXPECT_TRUE(b.result.ok()) << b.result.error;
  EXPECT_EQ(Read(Target()), second);

  // Ends the stall with only 20000 of the 60000 bytes delivered, so the first transfer must fail
  // and not put its short body in place.
  server_.ReleaseStalls();
  ASSERT_TRUE(a.WaitCompleted());
  EXPECT_EQ(a.result.outcome, HttpOutcome::Transport);
  EXPECT_EQ(Read(Target()), second);
  EXPECT_EQ(Names(), std::vector<std::string>{"file.bin"});
}

TEST_F(HttpClientTest, ConcurrentCompleteTransfersLeaveOneWholeBody) {
  const std::string first = Pattern(30000, '1');
  const std::string second = Pattern(30000, '2');
  server_.SetFile("/first.bin", first);
  server_.SetFile("/second.bin", second);
  // Ten pieces with 5 ms between them stretch each transfer to roughly 45 ms, so that the two are
  // likely to overlap.
  server_.SetFault("/first.bin", HttpFault::DripSlowly(3000, 5ms));
  server_.SetFault("/second.bin", HttpFault::DripSlowly(3000, 5ms));
  Recorder a, b;
  auto ta = HttpClient().Download(server_.Url("first.bin"), Target(), nullptr, a.OnCompleted());
  auto tb = HttpClient().Download(server_.Url("second.bin"), Target(), nullptr, b.OnCompleted());
  ASSERT_TRUE(a.WaitCompleted());
  ASSERT_TRUE(b.WaitCompleted());
  EXPECT_TRUE(a.result.ok() && b.result.ok());
  std::string got = Read(Target());
  // Either transfer may finish last, so both bodies are accepted, but only whole.
  EXPECT_TRUE(got == first || got == second);
  EXPECT_EQ(Names(), std::vector<std::string>{"file.bin"});
}

// Transfers one after another to one host share a connection, including after an error status and from
// separate clients; one the server cut off is replaced by a new connection and the next transfer works.
TEST_F(HttpClientTest, SequentialTransfersReuseTheConnection) {
  server_.SetFile("/a.bin", Pattern(10000, 'a'));
  server_.SetFile("/b.bin", Pattern(10000, 'b'));
  server_.SetFile("/cut.bin", Pattern(10000, 'c'));
  server_.SetFault("/cut.bin", HttpFault::ResetAfter(100));
  auto fetch = [&](const char* path) {
    Recorder rec;
    auto t = HttpClient().Download(server_.Url(path), Target(), nullptr, rec.OnCompleted());
    EXPECT_TRUE(rec.WaitCompleted()) << path;
    // Each transfer ends before the next one starts; overlapping ones could each need a connection
    // of their own.
    t->Wait();
    return rec.result;
  };
  // The missing file puts a 404 between good transfers, and "a.bin" comes last so that the target
  // check below knows which body to expect.
  for (const char* path : {"a.bin", "missing.bin", "b.bin", "a.bin"}) fetch(path);
  EXPECT_EQ(server_.CountConnections(), 1);
  EXPECT_EQ(Read(Target()), Pattern(10000, 'a'));

  EXPECT_FALSE(fetch("cut.bin").ok());
  EXPECT_TRUE(fetch("b.bin").ok());
  EXPECT_EQ(Read(Target()), Pattern(10000, 'b'));
  // The cut transfer broke the first connection, and the one after it opened the second.
  EXPECT_EQ(server_.CountConnections(), 2);
}

TEST_F(HttpClientTest, FetchKeepsTheBodyInMemoryOnlyOnSuccess) {
  server_.SetFile("/t.txt", "hello");
  Recorder ok, missing;
  auto t1 = HttpClient().Fetch(server_.Url("t.txt"), nullptr, ok.OnCompleted());
  auto t2 = HttpClient().Fetch(server_.Url("nope.txt"), nullptr, missing.OnCompleted());
  ASSERT_TRUE(ok.WaitCompleted());
  ASSERT_TRUE(missing.WaitCompleted());
  EXPECT_EQ(std::string(ok.result.body.begin(), ok.result.body.end()), "hello");
  EXPECT_EQ(missing.result.outcome, HttpOutcome::HttpStatus);
  EXPECT_EQ(missing.result.status, 404);
  // Whatever the server sent along with the 404 must not be mistaken for the requested content.
  EXPECT_TRUE(missing.result.body.empty());
  EXPECT_TRUE(Names().empty());
}

// The shared test server is what later suites build their faults on; check the parts they rely on.
TEST_F(HttpClientTest, TestServerServesFolderMapAndCountedFaults) {
  fs::create_directories(dir_ / "www/v2");
  Write((dir_ / "www/v2/a.txt").string(), "from folder");
  // Lies beside the served folder, so only a path that climbs out of "www" could reach it. The
  // table tries that with plain and with percent-encoded dots.
  Write((dir_ / "secret.txt").string(), "outside");
  server_.ServeFolder((dir_ / "www").string());
  server_.SetFile("/v2/b.txt", "from map");
  // The same path now exists in the map and in the folder, and the table expects the map to win.
  Write((dir_ / "www/v2/b.txt").string(), "shadowed");
  server_.SetFault("/v2/a.txt", HttpFault::NotFound().Times(1));
  server_.SetFile("/w.txt", "right");
  server_.SetFault("/w.txt", HttpFault::Wrong());
  struct Case {
    const char* path;
    int status;
    const char* body;
  };
  const Case cases[] = {
      {"v2/a.txt?v=1", 404, ""},  // the one counted fault
      {"v2/a.txt?v=2", 200, "from folder"},
      {"v2/b.txt", 200, "from map"},
      {"v2/../../secret.txt", 404, ""},
      {"v2/%2E%2E/%2E%2E/secret.txt", 404, ""},
      {"w.txt", 200, "(3=2."},  // "right", same length, other bytes
  };
  // Requests run one at a time and in table order, which is what makes the index into Requests()
  // below meaningful.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Recorder rec;
    auto t = HttpClient().Fetch(server_.Url(c.path), nullptr, rec.OnCompleted());
    ASSERT_TRUE(rec.WaitCompleted());
    EXPECT_EQ(rec.result.status, c.status);
    EXPECT_EQ(std::string(rec.result.body.begin(), rec.result.body.end()), c.body);
  }
  // Counting ignores the query, so "?v=1" and "?v=2" add up to two requests for one path.
  EXPECT_EQ(server_.CountRequests("/v2/a.txt"), 2);
  EXPECT_EQ(server_.Requests()[1], "/v2/a.txt?v=2");
}

}  // namespace
}  // namespace engine
