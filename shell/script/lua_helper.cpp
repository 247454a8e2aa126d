/*
 * Hands scripts the registered managers as plain components and relays native results to Lua
 * functions. The getters go through Entry, which caches nothing, so a manager replaced in the
 * registry is seen on the next call.
 */
#include "shell/script/lua_helper.h"

#include "engine/core/log.h"
#include "engine/core/utf8.h"
#include "engine/lua/lua_types.h"
#include "shell/base/app_facade.h"
#include "shell/base/manager_name.h"

namespace {
engine::Component* Entry(std::string_view name) { return AppFacade::Instance().GetManager<engine::Component>(name); }
}  // namespace

engine::Component* LuaHelper::GetPanelManager() { return Entry(ManagerName::Panel); }
engine::Component* LuaHelper::GetResManager() { return Entry(ManagerName::Resource); }
engine::Component* LuaHelper::GetSDKManager() { return Entry(ManagerName::SDK); }
engine::Component* LuaHelper::GetNetManager() { return Entry(ManagerName::Network); }
engine::Component* LuaHelper::GetSoundManager() { return Entry(ManagerName::Sound); }
engine::Component* LuaHelper::GetUIManager() { return Entry(ManagerName::UI); }
engine::Component* LuaHelper::GetPoolManager() { return Entry(ManagerName::ObjectPool); }

void LuaHelper::OnCallLuaFunc(const std::vector<uint8_t>& buffer, const engine::LuaFunction& func) {
  // A dead handle skips only the call; the length is logged either way.
  if (func.valid()) func.Call(buffer);
  engine::Log::Warning("OnCallLuaFunc length:>>" + std::to_string(buffer.size()));
}

void LuaHelper::OnJsonCallFunc(const std::string& data, const engine::LuaFunction& func) {
  // Logged ahead of the call, unlike in OnCallLuaFunc, so the data is on record before the
  // function's own effects.
  engine::Log::Warning("OnJsonCallback data:>>" + data + " lenght:>>" + std::to_string(Utf16Length(data)));
  if (func.valid()) func.Call(data);
}

// Differs from the byte count for non-ASCII text: "é" is two bytes but one unit.
size_t LuaHelper::Utf16Length(std::string_view utf8) { return engine::utf8::Utf16Length(utf8); }
