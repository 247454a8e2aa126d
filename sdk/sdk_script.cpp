/*
 * Forwards SDK calls into the scripts through one replaceable function object, which starts out as
 * the script host's own call path.
 */
#include "sdk/sdk_script.h"

#include <utility>

#include "shell/script/lua_manager.h"

namespace vunsdk {

namespace {

// The script host's own call path (Util.CallMethod).
void CallThroughHost(std::string_view module, std::string_view function, const std::vector<std::string>& args) {
  std::vector<engine::LuaValue> values(args.begin(), args.end());
  CallScriptMethod(module, function, values);
}

// Built on first use, so a call or a replacement made during static initialization still finds it
// ready.
ScriptCaller& Caller() {
  static ScriptCaller caller = CallThroughHost;
  return caller;
}

}  // namespace

void CallMethod(std::string_view module, std::string_view function, const std::vector<std::string>& args) {
  // An empty std::function would throw when called, so the test is what makes an empty caller drop
  // calls.
  if (Caller()) Caller()(module, function, args);
}

ScriptCaller SetScriptCaller(ScriptCaller caller) { return std::exchange(Caller(), std::move(caller)); }

}  // namespace vunsdk
