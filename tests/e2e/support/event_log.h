// EventLog: the JSON lines qvclient writes with --event-log, read back for assertions.
// A line that does not parse (the last one of a killed client) is counted, not fatal.
#pragma once
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

class EventLog {
 public:
  static EventLog Read(const std::filesystem::path& file);

  const std::vector<nlohmann::json>& events() const { return events_; }
  int unreadableLines() const { return unreadable_; }

  // Bodies of every "notify" line named `name`, in order (none for a null body).
  std::vector<std::optional<std::string>> Bodies(const std::string& name) const;
  bool Notified(const std::string& name, const std::string& body) const;
  // "found" of the first "call" line for `function`; none when it was never called.
  std::optional<bool> CallFound(const std::string& function) const;
  // Texts of the "log" lines (any level, or only `level`).
  std::vector<std::string> Logs(const std::string& level = {}) const;
  bool Logged(const std::string& text) const;
  std::optional<int> ExitCode() const;
  // The notifications and calls as short text, for failure messages.
  std::string Summary() const;

 private:
  std::vector<nlohmann::json> events_;
  int unreadable_ = 0;
};

}  // namespace e2e
