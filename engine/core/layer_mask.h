// LayerMask: the 32 object layers by name. Built in: 0 "Default", 1 "TransparentFX", 2 "Ignore Raycast",
// 4 "Water", 5 "UI"; user layers 8..31 get names with SetLayerName. Unnamed layers read "".
// Main thread only; Reset() restores the built-in names (tests).
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

class LayerMask {
 public:
  // -1 for an unknown name.
  static int NameToLayer(std::string_view name);
  static std::string LayerToName(int layer);
  // Bit mask of the named layers; unknown names are skipped.
  static int GetMask(std::initializer_list<std::string_view> names);
  // Names a user layer (8..31); other layers are refused with an error.
  static bool SetLayerName(int layer, std::string name);
  static void Reset();
};

}  // namespace engine
