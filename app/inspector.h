// Inspector: `qvclient --inspect [PORT]`, a web page and a JSON API on 127.0.0.1 that show the inside of
// the running client (scene tree, managers, bundles, pools, timers, tasks, update, event log, frame
// time and memory, the last drawn frame) and let a developer pause, step, scale time, run a Lua line,
// take a screenshot. See docs/inspector.md for the panels and the endpoints.
//
// Security: the server binds the loopback address only. Every request must carry the token made at
// start (128 bits from the kernel's random source) in the X-Inspector-Token header, or in the `token`
// query of the page itself (GET /, the link printed at start); the page then sends the header. A request
// whose Host is not 127.0.0.1:PORT or localhost:PORT (DNS rebinding) or whose Origin is not the page's
// own (another site driving the browser) is refused with 403 as well. No CORS headers are ever sent.
//
// Threading: the server's own threads answer requests from a snapshot, a JSON document the main thread
// builds in AfterFrame (after the frame's end, once the presenter has shown it) and swaps in under a
// mutex; it is built only while a page asked in the last two seconds, so a client nobody looks at pays
// one clock read per frame. Actions and reads that need live objects (a selected object's fields, the
// frame's picture) are queued to the main thread, run in AfterFrame (or while paused, in Idle) and
// answered when they ran, or with 504 after a timeout. Every action is logged as kind "inspect".
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/event_log.h"

namespace qvclient {

struct InspectorSettings {
  int port = 0;                // 0: any free port
  std::string screenshotDir;   // where the screenshot action writes
  double actionTimeout = 5.0;  // seconds a request waits for the main thread
};

class Inspector {
 public:
  explicit Inspector(EventLog& events);
  ~Inspector();  // stops the server; requests still waiting get 503
  Inspector(const Inspector&) = delete;
  Inspector& operator=(const Inspector&) = delete;

  // Binds 127.0.0.1 and starts serving; false with `error` when the port cannot be bound.
  bool Start(const InspectorSettings& settings, std::string& error);
  void Stop();
  int port() const;
  const std::string& token() const;
  // "http://127.0.0.1:PORT/?token=..."
  std::string url() const;

  // Main thread, after every frame: samples frame time and memory, runs queued actions, refreshes the
  // snapshot when a page is looking.
  void AfterFrame();
  // Main thread, instead of a frame while HoldFrame(): runs queued actions only.
  void Idle();
  // Whether the host must skip the next frame (paused and no step asked).
  bool HoldFrame();

  // The snapshot as the API serves it; builds one now (main thread; tests and benchmarks).
  static nlohmann::ordered_json BuildSnapshot();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace qvclient
