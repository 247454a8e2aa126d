// The script host's components in the engine's type registry: LuaManager, NetworkManager. Main thread;
// repeated calls do nothing.
#pragma once

void RegisterScriptHostTypes();
