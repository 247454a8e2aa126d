// DumpLuaApi: the script API reference (Markdown) of everything registered on a state through the
// binding builder: one section per class in name order (its base, constructors, static and instance
// operations with one line per overload in script terms, properties with their access, what it inherits),
// then the enumerations with their values. The output depends only on what was registered, never on
// addresses or registration ids, so it can be committed and compared (docs/lua-api.md).
//
// Reads the state's registration record only; no script code runs. Main thread only.
#pragma once
#include <string>

namespace engine {

class LuaState;

std::string DumpLuaApi(LuaState& lua);

}  // namespace engine
