// LuaError: a script error as seen by native code (compile error, runtime error, missing file).
//
// Every native entry into Lua goes through the one protected-call path (LuaState::PCall), which turns a Lua
// error into this exception after the Lua stack is back where it was. what() is the message followed by the
// traceback; message() and traceback() give the parts.
#pragma once
#include <stdexcept>
#include <string>

namespace engine {

class LuaError : public std::runtime_error {
 public:
  LuaError(std::string message, std::string traceback)
      : std::runtime_error(traceback.empty() ? message : message + "\n" + traceback),
        message_(std::move(message)),
        traceback_(std::move(traceback)) {}

  const std::string& message() const { return message_; }
  // "stack traceback:\n\t..." from the point of the error; empty when there was no Lua frame.
  const std::string& traceback() const { return traceback_; }

 private:
  std::string message_;
  std::string traceback_;
};

}  // namespace engine
