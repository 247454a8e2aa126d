#include "app/inspector.h"

#include <httplib.h>
#include <sys/random.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include "app/inspector_data.h"
#include "engine/core/time.h"
#include "engine/io/file_util.h"
#include "shell/base/app_facade.h"
#include "shell/base/manager_name.h"

namespace qvclient {

// The page, embedded at build time from app/inspector_page/index.html.
extern const char* const kInspectorPage;

namespace {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

constexpr auto kWatched = std::chrono::seconds(2);               // a page asked this recently: keep snapshots fresh
constexpr auto kSnapshotEvery = std::chrono::milliseconds(250);  // at most this old when served
constexpr size_t kHistory = 60;                                  // one sample per second: the last minute
constexpr size_t kEventLines = 500;

std::string Dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Makes 16 random bytes into 32 hex digits. An empty result means failure, with the reason in
// error.
std::string MakeToken(std::string& error) {
  unsigned char bytes[16];
  size_t got = 0;
  // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes
  // on from what it has.
  while (got < sizeof bytes) {
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = "inspector: no random source for the token";
      return {};
    }
    got += static_cast<size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string t;
  for (unsigned char b : bytes) {
    // High half first: the byte 0xA7 gives "a7".
    t.push_back(kHex[b >> 4]);
    t.push_back(kHex[b & 15]);
  }
  return t;
}

// Compares in time that depends only on the lengths, so the token cannot be guessed byte by byte.
bool SameSecret(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

void SendJson(httplib::Response& res, int status, const Json& j) {
  res.status = status;
  res.set_content(Dump(j), "application/json");
}

void Refuse(httplib::Response& res, int status, const std::string& why) { SendJson(res, status, Json{{"error", why}}); }

// What the update's notifications said last; written on the routing thread (often a transfer's), read
// by the snapshot. Shared with the registry's observer, which may still run once after its removal.
struct UpdateNotes {
  std::mutex mu;
  std::string transfer;  // the last "UpdateProcess" body: kilobytes "|" file "|" speed
  std::string last;      // the last update notification: name, then its body when it is text
};

struct HistorySample {
  double t, frameMs, frameMaxMs, luaKiB, rssKiB;
};

}  // namespace

struct Inspector::Impl {
  EventLog& events;
  InspectorSettings settings;
  std::string token;
  int port = 0;
  httplib::Server server;
  std::thread thread;

  // A request waiting for the main thread. `run` answers with its result, unless it sets answerLater
  // and keeps the job to answer it itself (a step, after its frame).
  struct Job : std::enable_shared_from_this<Job> {
    std::function<Json(Job&)> run;
    // May be answered once only, a second set_value throws; so RunJobs leaves a job with
    // answerLater to whoever kept it.
    std::promise<Json> done;
    bool answerLater = false;
  };
  std::mutex jobsMu;
  std::deque<std::shared_ptr<Job>> jobs;
  // Set under jobsMu in Stop, and tested under it in OnMain.
  std::atomic<bool> stopping{false};
  // Tells Start that listening has already ended, so it does not wait for a server that will not
  // run.
  std::atomic<bool> listenEnded{false};

  // The snapshot the server serves; replaced whole by the main thread.
  std::mutex snapMu;
  std::condition_variable snapCv;
  // Never changed after publishing: a server thread keeps its own reference while the main thread
  // puts a new one in place.
  std::shared_ptr<const Json> snapshot;
  std::shared_ptr<const Json> retired;  // the one replaced, freed by a server thread, not the frame
  Clock::time_point snapshotAt{};
  // Goes up by one with each Publish; FreshSnapshot waits for it to change.
  uint64_t generation = 0;
  std::atomic<bool> wantFresh{false};
  std::atomic<int64_t> lastAskNs{0};  // steady clock of the latest request; 0: never

  // Frame and memory history (main thread writes, the snapshot copies).
  std::deque<HistorySample> history;
  // lastFrame at its zero value means there is no previous frame to measure from, as at the start
  // and after a pause.
  Clock::time_point lastFrame{}, secondStart{};
  double frameSumMs = 0, frameMaxMs = 0;
  int framesInSecond = 0;

  std::shared_ptr<UpdateNotes> notes = std::make_shared<UpdateNotes>();
  int observer = 0;

  // Pause state (main thread).
  bool paused = false;
  // Frames that may still run although the client is paused; HoldFrame counts it down.
  int stepsAsked = 0;
  std::vector<std::shared_ptr<Job>> stepWaiters;  // answered after the stepped frame

  explicit Impl(EventLog& e) : events(e) {}

  // Whether a request came within the last two seconds. The stored count is read as nanoseconds,
  // which is steady_clock's tick in the common standard libraries.
  bool Watched(Clock::time_point now) const {
    int64_t ask = lastAskNs.load(std::memory_order_relaxed);
    return ask != 0 && now.time_since_epoch() - std::chrono::nanoseconds(ask) < kWatched;
  }
  void Asked() { lastAskNs.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed); }

  // Server threads.
  bool Allowed(const httplib::Request& req, httplib::Response& res);
  std::optional<Json> OnMain(std::function<Json(Job&)> fn, httplib::Response& res);
  std::shared_ptr<const Json> FreshSnapshot(bool force);
  void RouteReads();
  void RouteActions();
  void Action(const std::string& path, std::function<Json(const httplib::Request&)> fn);

  // Main thread.
  void RunJobs();
  void Sample(Clock::time_point now);
  void Publish(Clock::time_point now);
  Json Stats() const;
};

// Runs before the routing of each request; on false the refusal is already written to res. The
// three tests, Host, Origin and token, must all pass.
bool Inspector::Impl::Allowed(const httplib::Request& req, httplib::Response& res) {
  const std::string host = req.get_header_value("Host");
  const std::string p = std::to_string(port);
  if (host != "127.0.0.1:" + p && host != "localhost:" + p) {
    Refuse(res, 403, "foreign Host");
    return false;
  }
  // Browsers add Origin to requests made from other sites; command-line tools usually send none,
  // so a missing header is accepted.
  if (req.has_header("Origin")) {
    const std::string origin = req.get_header_value("Origin");
    if (origin != "http://127.0.0.1:" + p && origin != "http://localhost:" + p) {
      Refuse(res, 403, "foreign Origin");
      return false;
    }
  }
  std::string given = req.get_header_value("X-Inspector-Token");
  // The query carries the token only for the page itself: the link the client prints.
  if (given.empty() && req.path == "/" && req.method == "GET") given = req.get_param_value("token");
  if (!SameSecret(given, token)) {
    Refuse(res, 403, "missing or wrong token");
    return false;
  }
  return true;
}

// Queues `fn` for the main thread and waits for its answer; none when the response is already an error.
std::optional<Json> Inspector::Impl::OnMain(std::function<Json(Job&)> fn, httplib::Response& res) {
  auto job = std::make_shared<Job>();
  job->run = std::move(fn);
  std::future<Json> answer = job->done.get_future();
  {
    // The test and the push share one lock with Stop, which sets stopping and empties the queue in
    // one go. So a job is either refused here or found by Stop and answered there.
    std::lock_guard lock(jobsMu);
    if (stopping.load()) {
      Refuse(res, 503, "the client is stopping");
      return std::nullopt;
    }
    jobs.push_back(job);
  }
  if (answer.wait_for(std::chrono::duration<double>(settings.actionTimeout)) != std::future_status::ready) {
    Refuse(res, 504, "the main thread did not answer in time");
    return std::nullopt;
  }
  Json j = answer.get();
  // Any result that is not an object gets this default, though it matters only for the error case
  // below.
  const int status = j.is_object() ? j.value("status", 503) : 503;
  // An error needs both keys: {"error": ..., "status": 404} becomes a response with code 404 and a
  // body without "status". A result with "error" alone passes as a normal answer.
  if (j.is_object() && j.contains("error") && j.contains("status")) {
    j.erase("status");
    SendJson(res, status, j);
    return std::nullopt;
  }
  return j;
}

// Returns the stored snapshot if it is at most 250 ms old and force is not set; otherwise asks the
// main thread for a new one and waits. The result can be null, when nothing has been published
// before the timeout, and callers answer that with 503.
std::shared_ptr<const Json> Inspector::Impl::FreshSnapshot(bool force) {
  Asked();
  std::shared_ptr<const Json> drop;  // destroyed after the lock is released
  std::unique_lock lock(snapMu);
  drop = std::move(retired);
  const bool stale = !snapshot || force || Clock::now() - snapshotAt > kSnapshotEvery;
  if (!stale) return snapshot;
  // Read under the same lock that Publish holds to raise it, so a publish between this line and
  // the wait is noticed and not slept through.
  const uint64_t seen = generation;
  wantFresh.store(true);
  // A paused client still publishes (Idle); a client stuck in a long frame serves what it has.
  snapCv.wait_for(lock, std::chrono::duration<double>(settings.actionTimeout),
                  [&] { return generation != seen || stopping.load(); });
  // After a timeout this is still the old snapshot, or null.
  return snapshot;
}

// Registers a POST route whose function runs on the main thread through OnMain, so it may use the
// engine and `paused` without a lock.
void Inspector::Impl::Action(const std::string& path, std::function<Json(const httplib::Request&)> fn) {
  server.Post(path, [this, fn](const httplib::Request& req, httplib::Response& res) {
    Asked();
    if (auto j = OnMain([&req, &fn](Job&) { return fn(req); }, res)) SendJson(res, 200, *j);
  });
}

void Inspector::Impl::RouteReads() {
  server.Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("Cache-Control", "no-store");
    res.set_header("Content-Security-Policy",
                   "default-src 'self'; img-src 'self' blob:; style-src 'unsafe-inline'; script-src 'unsafe-inline'; "
                   "frame-ancestors 'none'");
    // The older header for the same rule as frame-ancestors 'none': no other page may show this
    // one in a frame.
    res.set_header("X-Frame-Options", "DENY");
    res.set_content(kInspectorPage, "text/html; charset=utf-8");
  });
  server.Get("/api/snapshot", [this](const httplib::Request& req, httplib::Response& res) {
    auto snap = FreshSnapshot(req.has_param("fresh"));
    if (!snap) return Refuse(res, 503, "no snapshot yet");
    SendJson(res, 200, *snap);
  });
  // One panel of the snapshot: /api/scene, /api/bundles, ...
  server.Get(R"(/api/(scene|managers|bundles|assets|pools|timers|update|stats))",
             [this](const httplib::Request& req, httplib::Response& res) {
               auto snap = FreshSnapshot(req.has_param("fresh"));
               if (!snap) return Refuse(res, 503, "no snapshot yet");
               // matches[1] is the panel's name from the route's pattern. Each name in that
               // pattern must be a key of the snapshot, as `at` throws on a missing one; "stats"
               // is added by Publish, the others by BuildSnapshot.
               SendJson(res, 200, snap->at(std::string(req.matches[1])));
             });
  server.Get("/api/object", [this](const httplib::Request& req, httplib::Response& res) {
    Asked();
    int id = 0;
    try {
      // Throws on a missing, non-numeric or too large id, which gives 400. Digits followed by
      // other text are accepted: "12x" is read as 12.
      id = std::stoi(req.get_param_value("id"));
    } catch (const std::exception&) {
      return Refuse(res, 400, "id: expected an instance id");
    }
    auto j = OnMain(
        [id](Job&) {
          auto detail = inspect::ObjectDetail(id);
          return detail ? *detail : Json{{"error", "no live object with id " + std::to_string(id)}, {"status", 404}};
        },
        res);
    if (j) SendJson(res, 200, *j);
  });
  server.Get("/api/events", [this](const httplib::Request& req, httplib::Response& res) {
    Asked();
    const std::string kind = req.get_param_value("kind");
    Json lines = Json::array();
    for (const std::string& line : events.Recent()) {
      // The third argument turns exceptions off, so a line that does not parse is skipped and not
      // fatal to the request.
      Json j = Json::parse(line, nullptr, false);
      if (j.is_discarded()) continue;
      if (!kind.empty() && j.value("kind", "") != kind) continue;
      lines.push_back(std::move(j));
    }
    SendJson(res, 200, lines);
  });
  server.Get("/api/frame.png", [this](const httplib::Request&, httplib::Response& res) {
    Asked();
    // Shared with the job, which may still run after OnMain has given up waiting and this handler
    // has returned.
    auto png = std::make_shared<std::vector<uint8_t>>();
    auto j = OnMain(
        [png](Job&) {
          *png = inspect::FramePng();
          return png->empty() ? Json{{"error", "no frame to show"}, {"status", 404}} : Json{{"ok", true}};
        },
        res);
    if (!j) return;
    res.set_header("Cache-Control", "no-store");
    res.set_content(std::string(png->begin(), png->end()), "image/png");
  });
}

void Inspector::Impl::RouteActions() {
  Action("/api/pause", [this](const httplib::Request&) {
    // Jobs run between frames, so no frame is cut short; HoldFrame sees the flag on the loop's
    // next turn.
    paused = true;
    events.Inspect("pause", Json{{"frame", engine::Time::frameCount()}});
    return Json{{"paused", true}, {"frame", engine::Time::frameCount()}};
  });
  Action("/api/resume", [this](const httplib::Request&) {
    paused = false;
    events.Inspect("resume", Json::object());
    return Json{{"paused", false}, {"frame", engine::Time::frameCount()}};
  });
  Action("/api/timescale", [this](const httplib::Request& req) {
    // Starts outside the allowed range, so a value that cannot be parsed ends in the same 400 as
    // one that is too large.
    double scale = -1;
    try {
      scale = std::stod(req.has_param("value") ? req.get_param_value("value") : req.body);
    } catch (const std::exception&) {
    }
    // Written as a negated range because NaN fails both comparisons and is refused with the rest.
    if (!(scale >= 0 && scale <= 100)) {
      events.Inspect("timescale", Json{{"refused", req.body}});
      return Json{{"error", "value: expected a time scale from 0 to 100"}, {"status", 400}};
    }
    engine::Time::set_timeScale(static_cast<float>(scale));
    events.Inspect("timescale", Json{{"value", scale}});
    return Json{{"timeScale", engine::Time::timeScale()}};
  });
  Action("/api/lua", [this](const httplib::Request& req) {
    Json result = inspect::RunLua(req.body);
    events.Inspect("lua", Json{{"line", req.body}, {"ok", result["ok"]}});
    return result;
  });
  Action("/api/screenshot", [this](const httplib::Request&) {
    std::vector<uint8_t> png = inspect::FramePng();
    if (png.empty()) return Json{{"error", "no frame to save"}, {"status", 404}};
    // Named by frame: at frame 120 the file is inspect-120.png, and a second screenshot of that
    // frame replaces it.
    const std::string path = settings.screenshotDir + "/inspect-" + std::to_string(engine::Time::frameCount()) + ".png";
    std::string error;
    if (auto st = engine::CreateDirectories(settings.screenshotDir); !st.ok()) error = st.error();
    if (error.empty())
      if (auto st = engine::WriteAtomic(path, png); !st.ok()) error = st.error();
    events.Inspect("screenshot", error.empty() ? Json{{"path", path}} : Json{{"error", error}});
    if (!error.empty()) return Json{{"error", "screenshot: " + error}, {"status", 500}};
    return Json{{"path", path}};
  });
  Action("/api/reload", [this](const httplib::Request&) {
    events.Inspect("reload", Json::object());
    // AfterFrame and Idle test this flag right after RunJobs, so the new snapshot is published in
    // the same turn.
    wantFresh.store(true);
    return Json{{"frame", engine::Time::frameCount()}};
  });
  // Step: answered after the frame it lets run.
  server.Post("/api/step", [this](const httplib::Request&, httplib::Response& res) {
    Asked();
    auto j = OnMain(
        [this](Job& self) {
          events.Inspect("step", Json{{"from", engine::Time::frameCount()}});
          paused = true;
          // The path of one step: this job sets the count to 1, the next HoldFrame lowers it to 0
          // and lets the frame run, and AfterFrame then finds the count at 0 and answers the
          // waiting job.
          ++stepsAsked;
          self.answerLater = true;
          // Keeps the job alive once RunJobs drops its list. The value returned below is not used,
          // as answerLater is set.
          stepWaiters.push_back(self.shared_from_this());
          return Json();
        },
        res);
    if (j) SendJson(res, 200, *j);
  });
}

// Takes the whole queue under the lock and runs it without, so server threads can go on queuing;
// jobs added meanwhile wait for the next call.
void Inspector::Impl::RunJobs() {
  std::deque<std::shared_ptr<Job>> todo;
  {
    std::lock_guard lock(jobsMu);
    todo.swap(jobs);
  }
  for (auto& job : todo) {
    Json j;
    try {
      j = job->run(*job);
    } catch (const std::exception& e) {
      // An exception becomes a 500 answer: it must not leave the main loop, nor leave the request
      // waiting for its timeout.
      j = Json{{"error", e.what()}, {"status", 500}};
    }
    if (!job->answerLater) job->done.set_value(std::move(j));
  }
}

// Adds one frame to the running second and closes it into a history entry once a second has
// passed. With 50 frames of 20 ms each, the sum is 1000 and the entry's mean is 20 ms.
void Inspector::Impl::Sample(Clock::time_point now) {
  if (lastFrame != Clock::time_point{}) {
    const double ms = std::chrono::duration<double, std::milli>(now - lastFrame).count();
    frameSumMs += ms;
    frameMaxMs = std::max(frameMaxMs, ms);
    ++framesInSecond;
  } else {
    // With no earlier frame there is no duration to record; the second merely starts here.
    secondStart = now;
  }
  lastFrame = now;
  if (now - secondStart < std::chrono::seconds(1)) return;
  history.push_back({engine::Time::realtimeSinceStartupAsDouble(), framesInSecond ? frameSumMs / framesInSecond : 0,
                     frameMaxMs, inspect::LuaHeapKiB(), inspect::ResidentKiB()});
  // The 61st entry pushes out the oldest.
  if (history.size() > kHistory) history.pop_front();
  secondStart = now;
  frameSumMs = frameMaxMs = 0;
  framesInSecond = 0;
}

// Reads history and paused without a lock, so it belongs on the main thread; Publish calls it
// there.
Json Inspector::Impl::Stats() const {
  Json samples = Json::array();
  for (const auto& s : history)
    samples.push_back(Json{
        {"t", s.t}, {"frameMs", s.frameMs}, {"frameMaxMs", s.frameMaxMs}, {"luaKiB", s.luaKiB}, {"rssKiB", s.rssKiB}});
  return Json{{"frame", engine::Time::frameCount()},    {"time", engine::Time::time()},
              {"timeScale", engine::Time::timeScale()}, {"paused", paused},
              {"luaKiB", inspect::LuaHeapKiB()},        {"rssKiB", inspect::ResidentKiB()},
              {"history", std::move(samples)}};
}

void Inspector::Impl::Publish(Clock::time_point now) {
  // Built before snapMu is taken, so server threads wait for the exchange of pointers and not for
  // the walk through the scene.
  auto snap = std::make_shared<Json>(BuildSnapshot());
  (*snap)["stats"] = Stats();
  {
    std::lock_guard lock(notes->mu);
    // Adds to the "update" panel that BuildSnapshot filled, so it must run after it.
    Json& u = (*snap)["update"];
    u["transfer"] = notes->transfer;
    u["lastNotification"] = notes->last;
  }
  {
    std::lock_guard lock(snapMu);
    // Parks the old snapshot for the next FreshSnapshot to free. If one is parked already, the
    // assignment below releases the old one on this thread.
    if (!retired) retired = std::move(snapshot);
    snapshot = std::move(snap);
    snapshotAt = now;
    ++generation;
  }
  // Wakes all waiters, as several requests may be waiting for the same snapshot.
  snapCv.notify_all();
}

Inspector::Inspector(EventLog& events) : impl_(std::make_unique<Impl>(events)) {}
Inspector::~Inspector() { Stop(); }

// The token, the check and the routes are in place before the port is bound, and the thread starts
// last, so no request is served half set up. A false result comes before the thread exists, which
// makes a later Stop do nothing.
bool Inspector::Start(const InspectorSettings& settings, std::string& error) {
  Impl& m = *impl_;
  m.settings = settings;
  m.token = MakeToken(error);
  if (m.token.empty()) return false;
  m.server.set_pre_routing_handler([&m](const httplib::Request& req, httplib::Response& res) {
    return m.Allowed(req, res) ? httplib::Server::HandlerResponse::Unhandled
                               : httplib::Server::HandlerResponse::Handled;
  });
  m.RouteReads();
  m.RouteActions();
  // Limits a request's body to 64 KiB, the Lua text sent to /api/lua included.
  m.server.set_payload_max_length(64 * 1024);
  // The library's default, SO_REUSEPORT, would let another process of the same user bind the port too
  // and take a share of the connections; SO_REUSEADDR alone only allows a restart on a port in TIME_WAIT.
  m.server.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  // Port 0 lets the system choose a free one; port() and url() then give the chosen number.
  if (settings.port == 0) {
    m.port = m.server.bind_to_any_port("127.0.0.1");
    if (m.port <= 0) {
      error = "inspector: cannot listen on 127.0.0.1";
      return false;
    }
  } else {
    if (!m.server.bind_to_port("127.0.0.1", settings.port)) {
      error = "inspector: cannot listen on 127.0.0.1:" + std::to_string(settings.port);
      return false;
    }
    m.port = settings.port;
  }
  // Done after binding, so a failed start does not leave the event log collecting lines in memory.
  m.events.KeepRecent(kEventLines);
  m.observer = AppFacade::Instance().ObserveMessages([notes = m.notes](const Message& msg) {
    // rfind with position 0 tests for a prefix, so "UpdateAsk" matches and "AskUpdate" does not.
    const bool update = msg.Name.rfind("Update", 0) == 0 || msg.Name == NotiConst::THREAD_FAILURE ||
                        msg.Name == NotiConst::EXTRACT_FINISH;
    if (!update) return;
    // Null when the body holds another type or nothing; the notification is then kept by its name
    // alone.
    const std::string* body = std::any_cast<std::string>(&msg.Body);
    std::lock_guard lock(notes->mu);
    if (msg.Name == NotiConst::UPDATE_PROGRESS) {
      notes->transfer = body ? *body : std::string();
    } else {
      notes->last = body && !body->empty() ? msg.Name + " " + *body : msg.Name;
    }
  });
  m.thread = std::thread([&m] {
    m.server.listen_after_bind();
    m.listenEnded.store(true);
  });
  // Until the server runs: stopping it before would be missed and leave the thread listening for ever.
  while (!m.server.is_running() && !m.listenEnded.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

void Inspector::Stop() {
  Impl& m = *impl_;
  // Covers an inspector that was never started as well as a second call: Finish stops it, and the
  // destructor calls Stop again.
  if (!m.thread.joinable()) return;
  std::deque<std::shared_ptr<Impl::Job>> left;
  {
    std::lock_guard lock(m.jobsMu);
    m.stopping.store(true);
    left.swap(m.jobs);
  }
  // These jobs will not run any more. Answering them now frees server threads that would otherwise
  // sit in OnMain until the timeout.
  for (auto& job : left) job->done.set_value(Json{{"error", "the client is stopping"}, {"status", 503}});
  for (auto& job : m.stepWaiters) job->done.set_value(Json{{"error", "the client is stopping"}, {"status", 503}});
  m.stepWaiters.clear();
  // Threads waiting in FreshSnapshot also test stopping, so they return with the snapshot they
  // have.
  m.snapCv.notify_all();
  AppFacade::Instance().RemoveObserver(m.observer);
  m.server.stop();
  // Comes after the answers and the server's stop; joined earlier, it would wait for a listener
  // that has no reason to end.
  m.thread.join();
}

int Inspector::port() const { return impl_->port; }
const std::string& Inspector::token() const { return impl_->token; }
std::string Inspector::url() const {
  return "http://127.0.0.1:" + std::to_string(impl_->port) + "/?token=" + impl_->token;
}

// Sampling comes first, so the time taken by jobs and publishing counts towards the next frame.
// Steps are answered before new jobs run, then a snapshot is published if one is due.
void Inspector::AfterFrame() {
  Impl& m = *impl_;
  const Clock::time_point now = Clock::now();
  m.Sample(now);
  // The frame a step let run has ended: answer its requests.
  if (!m.stepWaiters.empty() && m.stepsAsked == 0) {
    for (auto& job : m.stepWaiters) job->done.set_value(Json{{"paused", true}, {"frame", engine::Time::frameCount()}});
    m.stepWaiters.clear();
  }
  m.RunJobs();
  // Publishes when a request asked for it, or when someone is watching and the last snapshot is
  // over 250 ms old. With nobody asking, no snapshot is built. The exchange clears the flag, so
  // one request leads to one publish.
  if (m.wantFresh.exchange(false) || (m.Watched(now) && now - m.snapshotAt > kSnapshotEvery)) m.Publish(now);
}

void Inspector::Idle() {
  Impl& m = *impl_;
  // Time spent paused belongs to no frame.
  m.lastFrame = Clock::time_point{};
  m.RunJobs();
  const Clock::time_point now = Clock::now();
  if (m.wantFresh.exchange(false) || (m.Watched(now) && now - m.snapshotAt > kSnapshotEvery)) m.Publish(now);
}

// Not a plain query: while paused, a call that returns false uses up one step. The host must
// therefore ask once per turn and run the frame when told to.
bool Inspector::HoldFrame() {
  Impl& m = *impl_;
  if (!m.paused) return false;
  if (m.stepsAsked > 0) {
    --m.stepsAsked;
    return false;
  }
  return true;
}

// Reads live engine state without locks, so it must be called on the main thread. Its keys are the
// panel names of the /api routes, apart from "frame"; a renamed key must be renamed there too.
Json Inspector::BuildSnapshot() {
  Json j;
  j["frame"] = engine::Time::frameCount();
  j["scene"] = inspect::SceneTree();
  j["managers"] = inspect::Managers();
  j["bundles"] = inspect::Bundles();
  j["assets"] = inspect::AssetCache();
  j["pools"] = inspect::Pools();
  j["timers"] = inspect::Timers();
  j["update"] = inspect::Update();
  return j;
}

}  // namespace qvclient
