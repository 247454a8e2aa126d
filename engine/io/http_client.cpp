#include "engine/io/http_client.h"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>

namespace engine {

using Clock = std::chrono::steady_clock;

struct HttpTransfer::State {
  std::string url;
  std::string path;
  bool toFile = false;
  HttpOptions options;
  HttpProgressFn progress;
  HttpCompletedFn completed;

  std::atomic<bool> cancelled{false};
  std::atomic<bool> finished{false};
  // Held while a callback runs and while the target is renamed, so Cancel() can wait them out.
  std::mutex callbackMutex;
  mutable std::mutex resultMutex;
  HttpResult result;
  std::condition_variable ended;  // `finished` became true; under resultMutex

  // Transfer thread only.
  std::string tempPath;
  FILE* file = nullptr;
  int fileErrno = 0;
  std::vector<uint8_t> body;
  int64_t received = 0;
  Clock::time_point lastData;
  std::string statusLine;
  CURL* easy = nullptr;
};

namespace {

using State = HttpTransfer::State;

void EnsureCurlInitialised() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string UniqueTempPath(const std::string& target) {
  static std::atomic<uint64_t> counter{0};
  return target + "." + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) + ".part";
}

bool IsSuccessStatus(long status) { return status >= 200 && status < 300; }

long ResponseCode(CURL* easy) {
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

void Report(State& s, int64_t total) {
  if (!s.progress) return;
  std::lock_guard<std::mutex> lock(s.callbackMutex);
  if (!s.cancelled) s.progress(s.received, total);
}

size_t OnBody(char* data, size_t size, size_t n, void* user) {
  State& s = *static_cast<State*>(user);
  size_t len = size * n;
  if (s.cancelled) return CURL_WRITEFUNC_ERROR;
  s.lastData = Clock::now();
  // Error pages are not the resource: drop them rather than write them where the file would go.
  if (!IsSuccessStatus(ResponseCode(s.easy))) return len;
  if (s.file) {
    if (std::fwrite(data, 1, len, s.file) != len) {
      s.fileErrno = errno;
      return CURL_WRITEFUNC_ERROR;
    }
  } else {
    s.body.insert(s.body.end(), data, data + len);
  }
  s.received += static_cast<int64_t>(len);
  curl_off_t total = -1;
  curl_easy_getinfo(s.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
  Report(s, total);
  return len;
}

size_t OnHeader(char* data, size_t size, size_t n, void* user) {
  State& s = *static_cast<State*>(user);
  size_t len = size * n;
  std::string line(data, len);
  if (line.rfind("HTTP/", 0) == 0) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    s.statusLine = line;  // the last one counts: redirects come first
  }
  return len;
}

// "HTTP/1.1 404 Not Found" -> "404 Not Found"; HTTP/2 has no reason phrase.
std::string StatusText(const State& s, long status) {
  size_t sp = s.statusLine.find(' ');
  if (sp != std::string::npos && s.statusLine.compare(sp + 1, 3, std::to_string(status)) == 0) {
    return s.statusLine.substr(sp + 1);
  }
  return std::to_string(status);
}

void Configure(State& s, CURL* easy, char* errorBuffer) {
  curl_easy_setopt(easy, CURLOPT_URL, s.url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(s.options.connectTimeout.count()));
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &s);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &s);
}

struct LoopEnd {
  CURLcode code = CURLE_OK;
  bool timedOut = false;
};

HttpResult Classify(State& s, const LoopEnd& end, const char* errorBuffer) {
  HttpResult r;
  r.received = s.received;
  r.status = static_cast<int>(ResponseCode(s.easy));
  if (s.cancelled) {
    r.outcome = HttpOutcome::Cancelled;
    r.error = "cancelled: " + s.url;
  } else if (end.timedOut) {
    r.error = "no data received for " + std::to_string(s.options.noProgressTimeout.count()) + " ms: " + s.url;
  } else if (s.fileErrno != 0) {
    r.error = "cannot write " + s.tempPath + ": " + std::strerror(s.fileErrno);
  } else if (end.code != CURLE_OK) {
    std::string detail = errorBuffer[0] ? errorBuffer : curl_easy_strerror(end.code);
    r.error = detail + ": " + s.url;
  } else if (!IsSuccessStatus(r.status)) {
    r.outcome = HttpOutcome::HttpStatus;
    r.error = "HTTP " + StatusText(s, r.status) + ": " + s.url;
  } else {
    r.outcome = HttpOutcome::Ok;
  }
  return r;
}

bool OpenTempFile(State& s, HttpResult* r) {
  if (s.path.empty()) {
    r->error = "no target file given for " + s.url;
    return false;
  }
  s.tempPath = UniqueTempPath(s.path);
  s.file = std::fopen(s.tempPath.c_str(), "wb");
  if (s.file) return true;
  r->error = "cannot create " + s.tempPath + ": " + std::strerror(errno);
  return false;
}

// Closes the temporary file and, for a complete transfer that nobody cancelled, moves it over the
// target. Runs under the callback lock so a Cancel() that returned has the last word.
void SettleFile(State& s, HttpResult* r) {
  if (std::fclose(s.file) != 0 && r->ok()) {
    r->outcome = HttpOutcome::Transport;
    r->error = "cannot write " + s.tempPath + ": " + std::strerror(errno);
  }
  s.file = nullptr;
  if (r->ok() && !s.cancelled && std::rename(s.tempPath.c_str(), s.path.c_str()) != 0) {
    r->outcome = HttpOutcome::Transport;
    r->error = "cannot rename " + s.tempPath + " to " + s.path + ": " + std::strerror(errno);
  }
  if (!r->ok() || s.cancelled) std::remove(s.tempPath.c_str());
}

// Settles a transfer that left the loop: its file, its result, its completion, then `finished`.
void Finish(State& s, HttpResult r) {
  std::lock_guard<std::mutex> lock(s.callbackMutex);
  if (s.toFile && s.file) SettleFile(s, &r);
  if (s.cancelled) {
    r.outcome = HttpOutcome::Cancelled;
    if (r.error.empty()) r.error = "cancelled: " + s.url;
  }
  if (r.ok() && !s.toFile) r.body = std::move(s.body);
  {
    std::lock_guard<std::mutex> rlock(s.resultMutex);
    s.result = r;
  }
  if (!s.cancelled && s.completed) s.completed(s.result);
  {
    std::lock_guard<std::mutex> rlock(s.resultMutex);
    s.finished = true;
  }
  s.ended.notify_all();
}

// Every transfer of the process runs on one long-lived thread through one multi handle. The multi
// handle's connection cache keeps a connection to a host open after a transfer, so the next one to the
// same host reuses it (HTTP keep-alive), and the share handle keeps TLS sessions for resumption. The
// thread sleeps in curl's poll until a socket, a new transfer or a cancel wakes it. It is never
// stopped: transfers can start until the process ends.
class TransferLoop {
 public:
  static TransferLoop& Get() {
    static TransferLoop* loop = new TransferLoop();  // never destroyed: the thread may outlive statics
    return *loop;
  }

  void Add(std::shared_ptr<State> s) {
    std::lock_guard<std::mutex> lock(mu_);
    incoming_.push_back(std::move(s));
    curl_multi_wakeup(multi_);
  }
  void Wake() {
    std::lock_guard<std::mutex> lock(mu_);
    curl_multi_wakeup(multi_);
  }
  bool OnLoopThread() const { return std::this_thread::get_id() == id_; }

 private:
  struct Active {
    std::shared_ptr<State> state;
    std::unique_ptr<char[]> errorBuffer;
  };

  TransferLoop() {
    EnsureCurlInitialised();
    multi_ = curl_multi_init();
    share_ = curl_share_init();
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    std::thread t([this] { Run(); });
    id_ = t.get_id();
    t.detach();
  }

  void Start(const std::shared_ptr<State>& sp) {
    State& s = *sp;
    HttpResult r;
    if (s.cancelled || (s.toFile && !OpenTempFile(s, &r))) {
      Finish(s, r);
      return;
    }
    s.easy = curl_easy_init();
    if (!s.easy) {
      r.error = "cannot start a transfer: " + s.url;
      Finish(s, r);
      return;
    }
    Active a{sp, std::make_unique<char[]>(CURL_ERROR_SIZE)};
    a.errorBuffer[0] = 0;
    Configure(s, s.easy, a.errorBuffer.get());
    curl_easy_setopt(s.easy, CURLOPT_SHARE, share_);
    s.lastData = Clock::now();
    curl_multi_add_handle(multi_, s.easy);
    active_.emplace(s.easy, std::move(a));
    used_ = true;
  }

  void End(CURL* easy, const LoopEnd& end) {
    auto it = active_.find(easy);
    if (it == active_.end()) return;
    Active a = std::move(it->second);
    active_.erase(it);
    State& s = *a.state;
    HttpResult r = Classify(s, end, a.errorBuffer.get());
    curl_multi_remove_handle(multi_, easy);
    curl_easy_cleanup(easy);
    s.easy = nullptr;
    Finish(s, r);
  }

  void Run() {
    for (;;) {
      std::vector<std::shared_ptr<State>> fresh;
      {
        std::lock_guard<std::mutex> lock(mu_);
        fresh.swap(incoming_);
      }
      for (auto& s : fresh) Start(s);
      int running = 0;
      curl_multi_perform(multi_, &running);
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
        if (msg->msg == CURLMSG_DONE) End(msg->easy_handle, LoopEnd{msg->data.result, false});
      }
      // curl's own low-speed check averages over a five-second window, far too coarse for a one-second
      // limit after a burst, so the loop watches the time of each transfer's last body byte itself.
      auto wait = std::chrono::milliseconds(active_.empty() ? 1000 : 100);
      const auto now = Clock::now();
      std::vector<std::pair<CURL*, LoopEnd>> ending;
      for (auto& [easy, a] : active_) {
        const State& s = *a.state;
        const auto limit = s.options.noProgressTimeout;
        if (s.cancelled) {
          ending.push_back({easy, {}});
        } else if (limit.count() > 0) {
          auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(s.lastData + limit - now);
          if (rest.count() <= 0) {
            ending.push_back({easy, LoopEnd{CURLE_OK, true}});
          } else {
            wait = std::clamp(rest, std::chrono::milliseconds(1), wait);
          }
        }
      }
      for (auto& [easy, end] : ending) End(easy, end);
      if (!ending.empty() || !fresh.empty()) continue;
      if (active_.empty() && used_) {
        if (!idle_) idle_ = now;
        auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(*idle_ + kKeepIdle - now);
        if (rest.count() <= 0) {
          CloseIdleConnections();
          continue;
        }
        wait = std::min(wait, rest);
      } else if (!active_.empty()) {
        idle_.reset();
      }
      curl_multi_poll(multi_, nullptr, 0, static_cast<int>(wait.count()), nullptr);
    }
  }

  // Connections are kept for the next transfer, not forever: a server waits on an idle one until its
  // own timeout. A new multi handle has none; TLS sessions stay in the share handle for resumption.
  void CloseIdleConnections() {
    CURLM* fresh = curl_multi_init();
    {
      std::lock_guard<std::mutex> lock(mu_);
      std::swap(multi_, fresh);
    }
    curl_multi_cleanup(fresh);
    used_ = false;
    idle_.reset();
  }

  static constexpr std::chrono::milliseconds kKeepIdle{250};

  CURLM* multi_ = nullptr;
  CURLSH* share_ = nullptr;
  std::thread::id id_;
  std::mutex mu_;
  std::vector<std::shared_ptr<State>> incoming_;
  std::map<CURL*, Active> active_;  // loop thread only
  bool used_ = false;                // loop thread only: connections may be open
  std::optional<Clock::time_point> idle_;  // loop thread only: since when nothing runs
};

std::shared_ptr<State> MakeState(const std::string& url, const HttpOptions& options, HttpProgressFn progress,
                                 HttpCompletedFn completed) {
  auto s = std::make_shared<State>();
  s->url = url;
  s->options = options;
  s->progress = std::move(progress);
  s->completed = std::move(completed);
  return s;
}

}  // namespace

HttpTransfer::HttpTransfer(std::shared_ptr<State> state) : state_(std::move(state)) {
  TransferLoop::Get().Add(state_);
}

HttpTransfer::~HttpTransfer() {
  Cancel();
  // From a callback the loop is busy with us: it finishes the transfer on its own (it holds the state).
  if (!TransferLoop::Get().OnLoopThread()) Wait();
}

void HttpTransfer::Cancel() {
  State& s = *state_;
  s.cancelled = true;
  TransferLoop::Get().Wake();
  if (!TransferLoop::Get().OnLoopThread()) {
    std::lock_guard<std::mutex> wait(s.callbackMutex);
  }
}

void HttpTransfer::Wait() {
  if (TransferLoop::Get().OnLoopThread()) return;
  std::unique_lock<std::mutex> lock(state_->resultMutex);
  state_->ended.wait(lock, [this] { return state_->finished.load(); });
}

bool HttpTransfer::finished() const { return state_->finished; }

HttpResult HttpTransfer::result() const {
  std::lock_guard<std::mutex> lock(state_->resultMutex);
  return state_->result;
}

const std::string& HttpTransfer::url() const { return state_->url; }

std::unique_ptr<HttpTransfer> HttpClient::Download(const std::string& url, const std::string& path,
                                                   HttpProgressFn progress, HttpCompletedFn completed) const {
  auto s = MakeState(url, options_, std::move(progress), std::move(completed));
  s->path = path;
  s->toFile = true;
  return std::unique_ptr<HttpTransfer>(new HttpTransfer(std::move(s)));
}

std::unique_ptr<HttpTransfer> HttpClient::Fetch(const std::string& url, HttpProgressFn progress,
                                                HttpCompletedFn completed) const {
  auto s = MakeState(url, options_, std::move(progress), std::move(completed));
  return std::unique_ptr<HttpTransfer>(new HttpTransfer(std::move(s)));
}

}  // namespace engine
