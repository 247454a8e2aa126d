// ClientLog: the client's debug log. Like the system's own, it discards what it is given; an observer
// may be installed to see the messages (tests, tools). Main thread only.
#pragma once
#include <functional>
#include <string_view>

class ClientLog {
 public:
  using Observer = std::function<void(bool error, std::string_view text)>;

  static void Log(std::string_view text);
  static void LogError(std::string_view text);
  // Replaces the observer; an empty one restores plain discarding.
  static void SetObserver(Observer observer);
};
