#include "engine/io/http_client.h"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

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
  std::atomic<std::thread::id> threadId{};
  // Held while a callback runs and while the target is renamed, so Cancel() can wait them out.
  std::mutex callbackMutex;
  // Guards `multi` so Cancel() can wake the poll without racing its teardown.
  std::mutex multiMutex;
  CURLM* multi = nullptr;
  mutable std::mutex resultMutex;
  HttpResult result;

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

void SetMulti(State& s, CURLM* multi) {
  std::lock_guard<std::mutex> lock(s.multiMutex);
  s.multi = multi;
}

// curl's own low-speed check averages over a five-second window, far too coarse for a one-second
// limit after a burst, so the loop watches the time of the last body byte itself.
struct LoopEnd {
  CURLcode code = CURLE_OK;
  bool timedOut = false;
};

LoopEnd RunMulti(State& s, CURLM* multi) {
  LoopEnd end;
  const auto limit = s.options.noProgressTimeout;
  int running = 1;
  while (!s.cancelled) {
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      end.code = CURLE_FAILED_INIT;
      return end;
    }
    if (!running) break;
    auto waitMs = std::chrono::milliseconds(100);
    if (limit.count() > 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(s.lastData + limit - Clock::now());
      if (left.count() <= 0) {
        end.timedOut = true;
        return end;
      }
      waitMs = std::clamp(left, std::chrono::milliseconds(1), waitMs);
    }
    curl_multi_poll(multi, nullptr, 0, static_cast<int>(waitMs.count()), nullptr);
  }
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
    if (msg->msg == CURLMSG_DONE) end.code = msg->data.result;
  }
  return end;
}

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

HttpResult Perform(State& s) {
  char errorBuffer[CURL_ERROR_SIZE] = {0};
  s.easy = curl_easy_init();
  CURLM* multi = curl_multi_init();
  if (!s.easy || !multi) {
    if (s.easy) curl_easy_cleanup(s.easy);
    if (multi) curl_multi_cleanup(multi);
    s.easy = nullptr;
    HttpResult r;
    r.error = "cannot start a transfer: " + s.url;
    return r;
  }
  Configure(s, s.easy, errorBuffer);
  curl_multi_add_handle(multi, s.easy);
  SetMulti(s, multi);
  s.lastData = Clock::now();
  LoopEnd end = RunMulti(s, multi);
  SetMulti(s, nullptr);
  HttpResult r = Classify(s, end, errorBuffer);
  curl_multi_remove_handle(multi, s.easy);
  curl_multi_cleanup(multi);
  curl_easy_cleanup(s.easy);
  s.easy = nullptr;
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

void Run(const std::shared_ptr<State>& sp) {
  State& s = *sp;
  s.threadId = std::this_thread::get_id();
  HttpResult r;
  bool toFile = s.toFile;
  if (!toFile || OpenTempFile(s, &r)) r = Perform(s);
  std::lock_guard<std::mutex> lock(s.callbackMutex);
  if (toFile && s.file) SettleFile(s, &r);
  if (s.cancelled) {
    r.outcome = HttpOutcome::Cancelled;
    if (r.error.empty()) r.error = "cancelled: " + s.url;
  }
  if (r.ok() && !toFile) r.body = std::move(s.body);
  {
    std::lock_guard<std::mutex> rlock(s.resultMutex);
    s.result = r;
  }
  if (!s.cancelled && s.completed) s.completed(s.result);
  s.finished = true;
}

std::shared_ptr<State> MakeState(const std::string& url, const HttpOptions& options, HttpProgressFn progress,
                                 HttpCompletedFn completed) {
  EnsureCurlInitialised();
  auto s = std::make_shared<State>();
  s->url = url;
  s->options = options;
  s->progress = std::move(progress);
  s->completed = std::move(completed);
  return s;
}

}  // namespace

HttpTransfer::HttpTransfer(std::shared_ptr<State> state) : state_(std::move(state)) {
  thread_ = std::thread([s = state_] { Run(s); });
}

HttpTransfer::~HttpTransfer() {
  Cancel();
  if (!thread_.joinable()) return;
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();  // the thread holds its own reference to the state
  } else {
    thread_.join();
  }
}

void HttpTransfer::Cancel() {
  State& s = *state_;
  s.cancelled = true;
  {
    std::lock_guard<std::mutex> lock(s.multiMutex);
    if (s.multi) curl_multi_wakeup(s.multi);
  }
  if (s.threadId.load() != std::this_thread::get_id()) {
    std::lock_guard<std::mutex> wait(s.callbackMutex);
  }
}

void HttpTransfer::Wait() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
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
