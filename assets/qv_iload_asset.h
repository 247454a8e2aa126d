// QvILoadAsset: the asset loader interface behind QvAssetCacheMgr::AssetMgr.
//
// Two implementations: the bundle loader (QvAssetbundleLoad, installed at its creation) and the inert
// loader (QvLoadResources). Operations are listed in slot order. Callbacks run on the main thread, once,
// or never when the load fails. The Task results are stepwise tasks for the caller to start
// (Behaviour::StartCoroutine); Initialize, AsynLoadAb and AsynUnloadAsset. Main thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/audio_clip.h"
#include "engine/assets/font.h"
#include "engine/assets/material.h"
#include "engine/assets/sprite.h"
#include "engine/core/game_object.h"
#include "engine/core/task.h"

using BundleCallback = std::function<void(const std::shared_ptr<engine::AssetBundle>&)>;
using AudioCallback = std::function<void(const std::shared_ptr<engine::AudioClip>&)>;
using MaterialCallback = std::function<void(const std::shared_ptr<engine::Material>&)>;
using SpriteCallback = std::function<void(const std::shared_ptr<engine::Sprite>&)>;
using FontCallback = std::function<void(const std::shared_ptr<engine::Font>&)>;
using TextureCallback = std::function<void(const std::shared_ptr<engine::Texture2D>&)>;
// Templates are handed out as the template itself (not a clone), owned by their bundle.
using GameObjectCallback = std::function<void(engine::GameObject*)>;
using TextCallback = std::function<void(const std::string&)>;
using BytesCallback = std::function<void(const std::vector<uint8_t>&)>;

class QvILoadAsset {
 public:
  virtual ~QvILoadAsset() = default;

  virtual engine::Task Initialize(std::function<void()> action) = 0;                                          // 0
  virtual void LoadAudio(std::string abname, std::string assetname, AudioCallback callback) = 0;              // 1
  virtual void LoadMaterial(std::string abname, std::string assetname, MaterialCallback callback) = 0;        // 2
  virtual void LoadSprite(std::string abname, std::string assetname, SpriteCallback callback) = 0;            // 3
  virtual void LoadFont(std::string abname, std::string assetname, FontCallback callback) = 0;                // 4
  virtual void LoadInstance(std::string abName, BundleCallback loaded) = 0;                                   // 5
  virtual void LoadGameObject(std::string abName, std::string resName, GameObjectCallback callback) = 0;      // 6
  virtual void LoadDynSprite(std::string assetname, SpriteCallback callback) = 0;                             // 7
  virtual void LoadJson(std::string name, TextCallback callback) = 0;                                         // 8
  virtual engine::Task AsynLoadAb(std::string abname, BundleCallback callback) = 0;                           // 9
  virtual void SyncLoadStream(std::string name, BytesCallback callback) = 0;                                  // 10
  virtual void SyncLoadInstance(std::string abName, BundleCallback loaded) = 0;                               // 11
  virtual void SyncLoadGameObject(std::string abName, std::string resName, GameObjectCallback callback) = 0;  // 12
  virtual engine::Task AsynUnloadAsset(std::string abname) = 0;                                               // 13
};
