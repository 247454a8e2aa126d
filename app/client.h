// Client: qvclient's host. Sets the platform facts from the options, opens the logs and the
// preference store, loads the start scene from the built-in resources and runs frames until a
// stopping rule is reached, the scripts quit or a signal arrives.
//
// Exit codes: 0 normal stop, 1 fatal error (message on standard error), 2 bad options (main's job).
// Writes only under the data root and the persistent data directory, plus --event-log and --screenshot.
// Main thread only; one Client per process.
#pragma once
#include <memory>
#include <string>

#include "app/event_log.h"
#include "app/options.h"

namespace qvclient {

class Client {
 public:
  explicit Client(ClientOptions options);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Runs the whole session; returns the exit code.
  int Run();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Asks a running Client to stop after the current frame (signal handlers may call it).
void RequestStop();

}  // namespace qvclient
