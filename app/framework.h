// The framework's wiring for a host (qvclient, whole-client tests): registers the engine's and the
// framework's types, connects the game manager's neighbours (SDK, asset cache, loading screen, script
// host) and applies the host's overrides. Call once, before the start scene loads.
#pragma once
#include <string>

namespace qvclient {

struct FrameworkSettings {
  std::string updateUrl;      // empty: the build's default update URL
  std::string dataRoot;       // empty: the platform's rule (a drive-letter root goes below persistent-dir)
  std::string contentKey;     // empty: the build's Lua content key
  bool noUpdate = false;      // AppConst.IsUpdate = false: skip the hot update
  std::string updateKey;      // AppConst::UpdateKeyFile
  bool noSpaceCheck = false;  // AppConst::UpdateSpaceCheck = false
  int updateParallel = 1;     // AppConst::UpdateParallel
};

void InstallFramework(const FrameworkSettings& settings);

}  // namespace qvclient
