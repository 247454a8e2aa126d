// NginxServer: a real nginx serving a folder on a free 127.0.0.1 port, for the update tests.
// The config, pid file, logs and temp folders live in the server's own prefix folder; nginx runs
// in the foreground as one process (no master, no workers), a child of the test. Lifetime: the
// destructor stops it (SIGTERM, then SIGKILL if it lingers) and reaps it. Main thread only.
#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "tests/e2e/support/child_process.h"

namespace e2e {

struct NginxOptions {
  fs::path root;               // the folder served at "/"
  fs::path prefix;             // nginx's own folder: config, logs, temp paths (created)
  std::string slowPathRegex;   // requests matching this location regex are throttled; empty: none
  int slowBytesPerSecond = 0;  // the throttle's rate
  int slowAfterBytes = 0;      // bytes sent at full speed before throttling starts
};

class NginxServer {
 public:
  // The nginx program, or none when it is not installed.
  static std::optional<std::string> Binary();

  // Starts nginx and waits until it accepts connections; `error()` says why when it did not.
  explicit NginxServer(NginxOptions options);
  ~NginxServer();
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

  bool running() const { return port_ > 0; }
  const std::string& error() const { return error_; }
  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  std::string AccessLog() const;

 private:
  bool TryStart(const std::string& binary, int port);
  std::string Config(int port) const;

  NginxOptions o_;
  std::unique_ptr<ChildProcess> process_;
  int port_ = 0;
  std::string error_;
};

// A 127.0.0.1 port that was free a moment ago (bound, read and released).
int FreeLoopbackPort();
// True when something accepts TCP connections on 127.0.0.1:`port`.
bool Accepts(int port);

}  // namespace e2e
