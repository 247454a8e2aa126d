// engine::Log: the engine log at three levels. Texts are written exactly as given (many are Chinese).
//
// Sinks receive every message; the default sink writes to standard error. Any thread may log; sinks are
// called under the log's lock, in the order they were added, so a sink must not log itself.
// Tests use ScopedLogCapture to collect messages and assert on exact texts.
#pragma once
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

const char* LogLevelName(LogLevel level);  // "info", "warning", "error"

class Log {
 public:
  using Sink = std::function<void(LogLevel, std::string_view)>;

  static void Info(std::string_view text) { Write(LogLevel::Info, text); }
  static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
  static void Error(std::string_view text) { Write(LogLevel::Error, text); }
  static void Write(LogLevel level, std::string_view text);

  // Returns an id for RemoveSink.
  static int AddSink(Sink sink);
  static void RemoveSink(int id);
  // The standard-error sink is on by default; tests and quiet tools turn it off.
  static void SetStderrEnabled(bool on);
};

struct LogEntry {
  LogLevel level;
  std::string text;
};

// Collects every message logged while it lives.
class ScopedLogCapture {
 public:
  explicit ScopedLogCapture(bool quiet = true);
  ~ScopedLogCapture();
  ScopedLogCapture(const ScopedLogCapture&) = delete;
  ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

  std::vector<LogEntry> entries() const;
  std::vector<std::string> texts(LogLevel level) const;
  bool Contains(LogLevel level, std::string_view text) const;
  // Messages containing `fragment`, at any level.
  int Count(std::string_view fragment) const;
  void Clear();

 private:
  mutable std::mutex mu_;
  std::vector<LogEntry> entries_;
  int sink_id_;
  bool quiet_;
  bool was_stderr_;
};

}  // namespace engine
