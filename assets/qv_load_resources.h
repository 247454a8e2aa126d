// QvLoadResources: the inert asset loader. Every load returns without loading anything and never calls
// back; Initialize calls its action one frame later, AsynLoadAb and AsynUnloadAsset wait one frame and
// end. Installed only by code that wants loads to go nowhere (nothing in the client does).
//
// Lifetime: a component, one per scene (ComponentSingleton). Main thread only.
#pragma once
#include "assets/qv_iload_asset.h"
#include "shell/base/component_singleton.h"

class QvLoadResources : public ComponentSingleton<QvLoadResources>, public QvILoadAsset {
 public:
  engine::Task Initialize(std::function<void()> action) override;
  void LoadAudio(std::string, std::string, AudioCallback) override {}
  void LoadMaterial(std::string, std::string, MaterialCallback) override {}
  void LoadSprite(std::string, std::string, SpriteCallback) override {}
  void LoadFont(std::string, std::string, FontCallback) override {}
  void LoadInstance(std::string, BundleCallback) override {}
  void LoadGameObject(std::string, std::string, GameObjectCallback) override {}
  void LoadDynSprite(std::string, SpriteCallback) override {}
  void LoadJson(std::string, TextCallback) override {}
  engine::Task AsynLoadAb(std::string abname, BundleCallback callback) override;
  void SyncLoadStream(std::string, BytesCallback) override {}
  void SyncLoadInstance(std::string, BundleCallback) override {}
  void SyncLoadGameObject(std::string, std::string, GameObjectCallback) override {}
  engine::Task AsynUnloadAsset(std::string abname) override;
};
