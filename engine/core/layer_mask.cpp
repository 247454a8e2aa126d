/*
 * Keeps a table of 32 names whose index is both the layer number and the bit position in a mask.
 * Names are found by a linear scan, and changes reach only slots 8 to 31, so the built-in names
 * stay fixed.
 */
#include "engine/core/layer_mask.h"

#include <array>

#include "engine/core/log.h"

namespace engine {

namespace {
std::array<std::string, 32>& Names() {
  static std::array<std::string, 32> names = [] {
    std::array<std::string, 32> n;
    n[0] = "Default";
    n[1] = "TransparentFX";
    n[2] = "Ignore Raycast";
    n[4] = "Water";
    n[5] = "UI";
    return n;
  }();
  return names;
}
}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
  // Unnamed slots hold empty strings, so without this check an empty name would match slot 3.
  if (name.empty()) return -1;
  for (int i = 0; i < 32; ++i)
    if (Names()[i] == name) return i;
  return -1;
}

std::string LayerMask::LayerToName(int layer) { return layer >= 0 && layer < 32 ? Names()[layer] : std::string(); }

int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  int mask = 0;
  for (auto n : names) {
    int l = NameToLayer(n);
    // For example, "Water" and "UI" give 16 | 32 = 48.
    if (l >= 0) mask |= 1 << l;
  }
  return mask;
}

bool LayerMask::SetLayerName(int layer, std::string name) {
  if (layer < 8 || layer > 31) {
    Log::Error("LayerMask: only user layers 8..31 can be named, not " + std::to_string(layer));
    return false;
  }
  Names()[layer] = std::move(name);
  return true;
}

void LayerMask::Reset() {
  for (int i = 8; i < 32; ++i) Names()[i].clear();
}

}  // namespace engine
