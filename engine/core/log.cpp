/*
 * Sends each log text to stderr, if enabled, and to every registered sink, all under one
 * process-wide lock. ScopedLogCapture is such a sink for as long as it lives and keeps its entries
 * under a mutex of its own. Sinks run with the log lock held, so the order is log lock first, then
 * capture lock.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <utility>

namespace engine {

namespace {

struct LogState {
  std::recursive_mutex mu;  // recursive: a capture may be created from inside a sink's caller thread
  std::vector<std::pair<int, Log::Sink>> sinks;
  int next_id = 1;
  bool stderr_on = true;
};

LogState& State() {
  static LogState* s = new LogState();  // never destroyed: logging from static destructors stays safe
  return *s;
}

}  // namespace

const char* LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "info";
}

void Log::Write(LogLevel level, std::string_view text) {
  LogState& s = State();
  std::lock_guard lock(s.mu);
  if (s.stderr_on) {
    // A string_view need not end in a zero byte, so its length is passed as the precision.
    std::fprintf(stderr, "[%s] %.*s\n", LogLevelName(level), static_cast<int>(text.size()), text.data());
  }
  for (auto& [id, sink] : s.sinks) sink(level, text);
}

int Log::AddSink(Sink sink) {
  LogState& s = State();
  std::lock_guard lock(s.mu);
  // Ids count upwards and are not reused, so removing the same one twice does no harm to other
  // sinks.
  int id = s.next_id++;
  s.sinks.emplace_back(id, std::move(sink));
  return id;
}

void Log::RemoveSink(int id) {
  LogState& s = State();
  std::lock_guard lock(s.mu);
  std::erase_if(s.sinks, [id](const auto& p) { return p.first == id; });
}

void Log::SetStderrEnabled(bool on) {
  LogState& s = State();
  std::lock_guard lock(s.mu);
  s.stderr_on = on;
}

namespace {
bool StderrEnabled() {
  LogState& s = State();
  std::lock_guard lock(s.mu);
  return s.stderr_on;
}
}  // namespace

// The stderr setting is saved before it is switched off below, so nested quiet captures restore it
// step by step.
ScopedLogCapture::ScopedLogCapture(bool quiet) : quiet_(quiet), was_stderr_(StderrEnabled()) {
  sink_id_ = Log::AddSink([this](LogLevel level, std::string_view text) {
    std::lock_guard lock(mu_);
    entries_.push_back({level, std::string(text)});
  });
  if (quiet_) Log::SetStderrEnabled(false);
}

ScopedLogCapture::~ScopedLogCapture() {
  // Waits for a Write in progress on another thread; afterwards no call can reach entries_.
  Log::RemoveSink(sink_id_);
  if (quiet_) Log::SetStderrEnabled(was_stderr_);
}

std::vector<LogEntry> ScopedLogCapture::entries() const {
  std::lock_guard lock(mu_);
  return entries_;
}

std::vector<std::string> ScopedLogCapture::texts(LogLevel level) const {
  std::lock_guard lock(mu_);
  std::vector<std::string> out;
  for (const auto& e : entries_)
    if (e.level == level) out.push_back(e.text);
  return out;
}

bool ScopedLogCapture::Contains(LogLevel level, std::string_view text) const {
  std::lock_guard lock(mu_);
  for (const auto& e : entries_)
    if (e.level == level && e.text == text) return true;
  return false;
}

// Counts entries, not occurrences: a text holding the fragment twice adds one. Contains, in
// contrast, needs the whole text to be equal.
int ScopedLogCapture::Count(std::string_view fragment) const {
  std::lock_guard lock(mu_);
  int n = 0;
  for (const auto& e : entries_)
    if (e.text.find(fragment) != std::string::npos) ++n;
  return n;
}

void ScopedLogCapture::Clear() {
  std::lock_guard lock(mu_);
  entries_.clear();
}

}  // namespace engine
