// The SDK side's one way into the scripts: call the global script function `module.function` with
// text arguments. Goes through the script host (CallScriptMethod of shell/script/lua_manager.h, which does
// nothing without a host); tests install a recorder instead.
// Main thread only.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vunsdk {

using ScriptCaller =
    std::function<void(std::string_view module, std::string_view function, const std::vector<std::string>& args)>;

void CallMethod(std::string_view module, std::string_view function, const std::vector<std::string>& args = {});
// Replaces the caller; returns the previous one (an empty caller drops calls).
ScriptCaller SetScriptCaller(ScriptCaller caller);

}  // namespace vunsdk
