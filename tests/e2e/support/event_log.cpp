/*
 * Reads the client's event log into JSON objects and answers questions about them. Read does all
 * the parsing once, and the queries then scan the stored events in file order, choosing them by
 * their "kind" field. Lines that are not JSON objects are counted apart, so the queries can rely
 * on having objects. Missing text fields read as empty strings instead of failing.
 */
#include "tests/e2e/support/event_log.h"

#include <algorithm>
#include <fstream>

namespace e2e {

namespace {

// Looks the key up and checks its type first, because a direct get on a missing or non-string
// value would throw.
std::string Text(const nlohmann::json& e, const char* key) {
  auto it = e.find(key);
  return it != e.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool IsKind(const nlohmann::json& e, const char* kind) { return Text(e, "kind") == kind; }

}  // namespace

// A file that can't be opened gives an empty log with no unreadable lines.
EventLog EventLog::Read(const std::filesystem::path& file) {
  EventLog log;
  std::ifstream in(file, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    // The last argument turns exceptions off, so a bad line comes back as a discarded value.
    auto e = nlohmann::json::parse(line, nullptr, false);
    if (e.is_discarded() || !e.is_object())
      ++log.unreadable_;
    else
      log.events_.push_back(std::move(e));
  }
  return log;
}

// A missing or non-string body also counts as none and keeps its place, so the result has one
// entry per notification.
std::vector<std::optional<std::string>> EventLog::Bodies(const std::string& name) const {
  std::vector<std::optional<std::string>> out;
  for (const auto& e : events_) {
    if (!IsKind(e, "notify") || Text(e, "name") != name) continue;
    auto body = e.find("body");
    if (body != e.end() && body->is_string())
      out.emplace_back(body->get<std::string>());
    else
      out.emplace_back(std::nullopt);
  }
  return out;
}

bool EventLog::Notified(const std::string& name, const std::string& body) const {
  auto bodies = Bodies(name);
  // The body is wrapped in an optional so that none and "" stay different: a notification with a
  // null body doesn't match an empty `body`.
  return std::find(bodies.begin(), bodies.end(), std::optional<std::string>(body)) != bodies.end();
}

std::optional<bool> EventLog::CallFound(const std::string& function) const {
  // The first matching call decides, even if a later one differs; a line without "found" counts as
  // false.
  for (const auto& e : events_)
    if (IsKind(e, "call") && Text(e, "function") == function) return e.value("found", false);
  return std::nullopt;
}

std::vector<std::string> EventLog::Logs(const std::string& level) const {
  std::vector<std::string> out;
  for (const auto& e : events_)
    if (IsKind(e, "log") && (level.empty() || Text(e, "level") == level)) out.push_back(Text(e, "text"));
  return out;
}

bool EventLog::Logged(const std::string& text) const {
  auto logs = Logs();
  // The whole text must be equal; a part of a line is not enough.
  return std::find(logs.begin(), logs.end(), text) != logs.end();
}

std::optional<int> EventLog::ExitCode() const {
  for (const auto& e : events_)
    if (IsKind(e, "exit")) return e.value("code", -1);
  return std::nullopt;
}

std::string EventLog::Summary() const {
  std::string s;
  for (const auto& e : events_) {
    // UpdateProcess notifications and info logs are left out to keep failure messages short.
    // Dumping the body as JSON shows null and "" differently.
    if (IsKind(e, "notify") && Text(e, "name") != "UpdateProcess")
      s += "notify " + Text(e, "name") + " " + e.value("body", nlohmann::json()).dump() + "\n";
    else if (IsKind(e, "call"))
      s += "call " + Text(e, "function") + (e.value("found", false) ? "" : " (not found)") + "\n";
    else if (IsKind(e, "log") && Text(e, "level") != "info")
      s += Text(e, "level") + " " + Text(e, "text") + "\n";
    else if (IsKind(e, "exit"))
      s += "exit " + e.dump() + "\n";
  }
  return s;
}

}  // namespace e2e
