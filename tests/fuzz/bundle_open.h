// Opening a bundle from bytes and loading everything in it, as the asset cache would, then unloading it
// so no bundle stays registered between inputs.
#pragma once
#include <memory>
#include <string>

#include "engine/assets/asset_bundle.h"
#include "engine/core/player.h"
#include "tests/fuzz/fuzz_support.h"

namespace qvfuzz {

inline void OpenAndLoadAll(engine::Bytes bytes) {
  static engine::Player player(std::make_unique<engine::VirtualClock>(0.02));
  std::string error;
  std::shared_ptr<engine::AssetBundle> bundle = engine::AssetBundle::LoadFromMemoryError(std::move(bytes), error);
  if (!bundle) {
    Check(!error.empty(), "a refused bundle says why");
    return;
  }
  for (const std::string& name : bundle->GetAllAssetNames()) (void)bundle->LoadAsset(name);
  (void)bundle->LoadAllAssets();
  (void)bundle->ReleaseUnusedAssets();
  bundle->Unload(true);
  player.RunFrame();
  Check(engine::AssetBundle::GetAllLoadedAssetBundles().empty(), "an unloaded bundle is gone");
}

}  // namespace qvfuzz
