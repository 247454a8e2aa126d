// EventLog: qvclient's JSON-lines record of a run, one object per line, for tests and tooling.
//
// Every line has "frame" (frame count), "t" (seconds of real time since start) and "kind":
//   notify  {"name", "body" (text or null), "thread" ("main"/"worker")}
//   call    {"function", "found"}
//   tips    {"text"}     message {"text"}     log {"level", "text"}
//   manager {"name"}     exit {"code", "reason"}
//   inspect {"action", ...}: an action asked through the inspector, with its arguments and outcome
// Any thread may write; lines are buffered and flushed every frame (Flush) and on exit. With KeepRecent
// the last lines are also kept in memory (the inspector serves them), with or without a file.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace qvclient {

class EventLog {
 public:
  EventLog();
  ~EventLog();
  EventLog(const EventLog&) = delete;
  EventLog& operator=(const EventLog&) = delete;

  // False (with the reason in `error`) when the file cannot be created.
  bool Open(const std::string& path, std::string& error);
  bool isOpen() const { return file_ != nullptr; }
  // Keeps the last `lines` lines in memory from now on; Recent() copies them, oldest first.
  void KeepRecent(size_t lines);
  std::vector<std::string> Recent() const;

  void Notify(std::string_view name, const std::optional<std::string>& body, bool mainThread);
  void Call(std::string_view function, bool found);
  void Tips(std::string_view text);
  void Message(std::string_view text);
  void LogLine(std::string_view level, std::string_view text);
  void Manager(std::string_view name);
  void Exit(int code, std::string_view reason);
  // `fields` (an object) follows "action".
  void Inspect(std::string_view action, const nlohmann::ordered_json& fields);
  void Flush();
  // The frame count lines carry; the host sets it each frame (worker threads only read it).
  void SetFrame(int frame) { frame_.store(frame, std::memory_order_relaxed); }

 private:
  nlohmann::ordered_json Head(const char* kind) const;
  bool recording() const { return isOpen() || keep_.load(std::memory_order_relaxed) > 0; }
  void Write(std::string line);

  std::atomic<int> frame_{0};
  std::chrono::steady_clock::time_point start_;

  mutable std::mutex mu_;
  std::FILE* file_ = nullptr;
  std::atomic<size_t> keep_{0};
  std::deque<std::string> recent_;
};

}  // namespace qvclient
