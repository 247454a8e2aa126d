/*
 * Turns events into JSON lines for a file, for memory, or for both. Each event method returns
 * early when neither is wanted, builds its line from Head and passes it to Write, which stores it
 * under the mutex. The frame number and the memory limit are atomics, so Head and the early test
 * need no lock.
 */
#include "app/event_log.h"

#include <nlohmann/json.hpp>

namespace qvclient {

namespace {

// Indent -1 keeps the object on one line, which the format depends on. Non-ASCII text stays UTF-8,
// and invalid bytes become the replacement character.
std::string Dump(const nlohmann::ordered_json& j) {
  // Replace, not throw, on invalid UTF-8: a log line must never stop the client.
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

EventLog::EventLog() : start_(std::chrono::steady_clock::now()) {}

// ordered_json keeps the order of insertion, so these three fields lead the line.
nlohmann::ordered_json EventLog::Head(const char* kind) const {
  nlohmann::ordered_json j;
  j["frame"] = frame_.load(std::memory_order_relaxed);
  j["t"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  j["kind"] = kind;
  return j;
}

EventLog::~EventLog() {
  std::lock_guard lock(mu_);
  if (file_) std::fclose(file_);
}

bool EventLog::Open(const std::string& path, std::string& error) {
  std::lock_guard lock(mu_);
  file_ = std::fopen(path.c_str(), "w");
  if (!file_) {
    error = "cannot create the event log " + path;
    return false;
  }
  return true;
}

// Takes its own copy: the one kept in memory has no newline, the one for the file gets it below.
// Writing under the lock keeps lines of different threads apart.
void EventLog::Write(std::string line) {
  std::lock_guard lock(mu_);
  if (const size_t keep = keep_.load(std::memory_order_relaxed); keep > 0) {
    // With a limit of 500, the 501st line pushes out the first. Testing for equality is enough
    // because KeepRecent trims the queue when the limit drops.
    if (recent_.size() == keep) recent_.pop_front();
    recent_.push_back(line);
  }
  if (!file_) return;
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), file_);
}

void EventLog::KeepRecent(size_t lines) {
  std::lock_guard lock(mu_);
  keep_.store(lines, std::memory_order_relaxed);
  while (recent_.size() > lines) recent_.pop_front();
}

std::vector<std::string> EventLog::Recent() const {
  std::lock_guard lock(mu_);
  return {recent_.begin(), recent_.end()};
}

void EventLog::Inspect(std::string_view action, const nlohmann::ordered_json& fields) {
  if (!recording()) return;
  auto j = Head("inspect");
  j["action"] = action;
  // A field named like one from Head replaces its value: the pause action's "frame" does so.
  for (const auto& [key, value] : fields.items()) j[key] = value;
  Write(Dump(j));
}

void EventLog::Notify(std::string_view name, const std::optional<std::string>& body, bool mainThread) {
  if (!recording()) return;
  auto j = Head("notify");
  j["name"] = name;
  // No body becomes null, which stays distinct from an empty text.
  j["body"] = body ? nlohmann::ordered_json(*body) : nlohmann::ordered_json(nullptr);
  j["thread"] = mainThread ? "main" : "worker";
  Write(Dump(j));
}

void EventLog::Call(std::string_view function, bool found) {
  if (!recording()) return;
  auto j = Head("call");
  j["function"] = function;
  j["found"] = found;
  Write(Dump(j));
}

void EventLog::Tips(std::string_view text) {
  if (!recording()) return;
  auto j = Head("tips");
  j["text"] = text;
  Write(Dump(j));
}

void EventLog::Message(std::string_view text) {
  if (!recording()) return;
  auto j = Head("message");
  j["text"] = text;
  Write(Dump(j));
}

void EventLog::LogLine(std::string_view level, std::string_view text) {
  if (!recording()) return;
  auto j = Head("log");
  j["level"] = level;
  j["text"] = text;
  Write(Dump(j));
}

void EventLog::Manager(std::string_view name) {
  if (!recording()) return;
  auto j = Head("manager");
  j["name"] = name;
  Write(Dump(j));
}

void EventLog::Exit(int code, std::string_view reason) {
  if (!recording()) return;
  auto j = Head("exit");
  j["code"] = code;
  j["reason"] = reason;
  Write(Dump(j));
  // Flushed at once, as no later frame will do it.
  Flush();
}

void EventLog::Flush() {
  std::lock_guard lock(mu_);
  if (file_) std::fflush(file_);
}

}  // namespace qvclient
