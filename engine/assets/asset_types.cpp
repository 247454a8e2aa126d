/*
 * Describes the asset classes and their bases to the type registry, once per process. AssetBundle
 * sits directly under Object, beside Asset and not below it.
 */
#include "engine/assets/asset_types.h"

#include <mutex>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_bundle_manifest.h"
#include "engine/assets/audio_clip.h"
#include "engine/assets/font.h"
#include "engine/assets/material.h"
#include "engine/assets/sprite.h"
#include "engine/assets/text_asset.h"
#include "engine/core/reflect.h"

namespace engine {

void RegisterAssetTypes() {
  static std::once_flag once;
  // A second thread arriving during the first call waits here until it has finished, so it does
  // not return to a half-filled registry.
  std::call_once(once, [] {
    Reflect<Asset>("engine.Asset").Base<Object>();
    Reflect<TextAsset>("engine.TextAsset").Base<Asset>();
    Reflect<Texture2D>("engine.Texture2D").Base<Asset>();
    Reflect<Sprite>("engine.Sprite").Base<Asset>();
    Reflect<AudioClip>("engine.AudioClip").Base<Asset>();
    Reflect<Font>("engine.Font").Base<Asset>();
    Reflect<Material>("engine.Material").Base<Asset>();
    Reflect<AssetBundleManifest>("engine.AssetBundleManifest").Base<Asset>();
    Reflect<AssetBundle>("engine.AssetBundle").Base<Object>();
  });
}

}  // namespace engine
