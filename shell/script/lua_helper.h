// LuaHelper: the scripts' way to the other managers, and two callback relays for native code.
// Static; main thread only.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/lua/lua_handle.h"

class LuaHelper {
 public:
  // The registry entries "PanelManager", "ResourceManager", "SDKManager", "NetworkManager",
  // "SoundManager", "UIManager", "ObjectPoolManager"; none when absent.
  static engine::Component* GetPanelManager();
  static engine::Component* GetResManager();
  static engine::Component* GetSDKManager();
  static engine::Component* GetNetManager();
  static engine::Component* GetSoundManager();
  static engine::Component* GetUIManager();
  static engine::Component* GetPoolManager();

  // Calls `func` with the buffer (a Lua string) when it is a live handle, then logs the warning
  // "OnCallLuaFunc length:>>" + the byte count.
  static void OnCallLuaFunc(const std::vector<uint8_t>& buffer, const engine::LuaFunction& func);
  // Logs the warning "OnJsonCallback data:>>" + data + " lenght:>>" + its length (UTF-16 units, as the
  // scripts count), then calls `func` with `data` when it is a live handle.
  static void OnJsonCallFunc(const std::string& data, const engine::LuaFunction& func);

  // Length of UTF-8 text in UTF-16 code units, as engine/core/utf8.h decodes it.
  static size_t Utf16Length(std::string_view utf8);
};
