// ResourceManager: opens a whole bundle from the data root in one synchronous call, outside the bundle
// loader's table (the panel manager's panel bundles).
//
// Lifetime: a manager component on the manager host object, registered as "ResourceManager"; keeps
// nothing between calls. Bundles from LoadBundle belong to the caller. Main thread only.
#pragma once
#include <memory>
#include <string>

#include "engine/assets/asset_bundle.h"
#include "engine/lua/lua_handle.h"
#include "shell/base/base.h"

class ResourceManager : public Manager {
 public:
  // Closed with every asset loaded from it when the manager is destroyed; nothing sets it.
  std::shared_ptr<engine::AssetBundle> shared;

  // Calls `func` at once when it is given.
  void initialize(engine::LuaFunction func);
  // Data root + lower-cased name + ".assetbundle", no dependencies, no fallback to the package; none
  // (quietly) when the file is missing or does not open.
  std::shared_ptr<engine::AssetBundle> LoadBundle(const std::string& name);

 protected:
  void OnDestroy() override;
};
