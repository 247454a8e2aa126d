// MyDebugger: the client's debug log. It takes a format text ("{0}" placeholders) and arguments and
// discards them: release builds keep the call sites without paying for the text. Any thread.
#pragma once
#include <string_view>

class MyDebugger {
 public:
  template <class... A>
  static void Log(std::string_view format, const A&...) {
    Discard(format);
  }
  template <class... A>
  static void LogWarning(std::string_view format, const A&...) {
    Discard(format);
  }
  template <class... A>
  static void LogError(std::string_view format, const A&...) {
    Discard(format);
  }

 private:
  static void Discard(std::string_view format);
};
