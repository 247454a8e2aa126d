// HttpClient: HTTP(S) transfers through libcurl, all on one long-lived transfer thread. The download
// worker uses it to fetch update files to disk; the URL reader uses it to fetch into memory. A
// connection to a host stays open after a transfer and the next transfer to that host reuses it
// (keep-alive); connections idle for a quarter of a second are closed. For HTTPS the TLS session is
// kept for resumption even then.
//
// Timeouts: `connectTimeout` bounds connecting; `noProgressTimeout` ends a transfer when no body byte
// arrived for that long (counted from the start, so it also bounds waiting for the first byte). The
// default stays well above the download worker's 10 s watchdog: the watchdog reports stalls, this limit
// is only the backstop.
//
// Threading: every transfer runs on the transfer thread, and its callbacks run there (a caller that
// needs the main thread reposts them); a callback that blocks holds up every transfer, so callbacks
// hand their work on. Progress is reported once per received chunk of body. Cancel() may be called
// from any thread; Wait() and destruction belong to the owner.
//
// What a download leaves on disk: the body goes to a temporary file beside the target with a unique
// name (<target>.<pid>-<n>.part), so two transfers never write the same file. Only a complete 2xx
// transfer renames it over the target; every other outcome deletes the temporary file and leaves the
// target as it was (missing, when it did not exist). The completion callback runs after the rename.
//
// Cancellation: once Cancel() returns, the transfer no longer touches the target and calls nothing
// back (a cancelled transfer reports nothing). Cancel() waits for a callback that is running on another
// thread to return, so never call it while holding a lock that the callbacks take. Called from inside
// a callback it returns at once.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct HttpOptions {
  std::chrono::milliseconds connectTimeout{10000};
  std::chrono::milliseconds noProgressTimeout{30000};  // zero: no limit
};

enum class HttpOutcome {
  Ok,          // the whole body arrived with a 2xx status
  HttpStatus,  // the server answered with a status outside 200-299
  Transport,   // no answer, reset, timeout, local file error
  Cancelled,   // only ever seen through HttpTransfer::result(), never by a callback
};

struct HttpResult {
  HttpOutcome outcome = HttpOutcome::Transport;
  int status = 0;             // last HTTP status received; 0 when none arrived
  std::string error;          // empty on success; otherwise says what failed and names the URL
  int64_t received = 0;       // body bytes received
  std::vector<uint8_t> body;  // Fetch only; empty unless the outcome is Ok

  bool ok() const { return outcome == HttpOutcome::Ok; }
};

// received: body bytes so far; total: the announced length, -1 when unknown.
using HttpProgressFn = std::function<void(int64_t received, int64_t total)>;
using HttpCompletedFn = std::function<void(const HttpResult&)>;

class HttpTransfer {
 public:
  struct State;  // defined in the source
  // Cancels and waits for the transfer to end (prompt: a cancel wakes the transfer thread at once).
  // Destroyed from inside a callback, it lets the transfer thread finish it on its own.
  ~HttpTransfer();
  HttpTransfer(const HttpTransfer&) = delete;
  HttpTransfer& operator=(const HttpTransfer&) = delete;

  void Cancel();
  // Blocks until the transfer has ended (callbacks included). Returns at once inside a callback.
  void Wait();
  bool finished() const;
  // The outcome once finished() is true.
  HttpResult result() const;
  const std::string& url() const;

 private:
  friend class HttpClient;
  explicit HttpTransfer(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

class HttpClient {
 public:
  explicit HttpClient(HttpOptions options = {}) : options_(options) {}
  const HttpOptions& options() const { return options_; }

  // Downloads `url` into the file `path` (its folder must exist). Either callback may be empty.
  std::unique_ptr<HttpTransfer> Download(const std::string& url, const std::string& path, HttpProgressFn progress,
                                         HttpCompletedFn completed) const;
  // Fetches `url` into memory: the completion's result carries the body.
  std::unique_ptr<HttpTransfer> Fetch(const std::string& url, HttpProgressFn progress, HttpCompletedFn completed) const;

 private:
  HttpOptions options_;
};

}  // namespace engine
