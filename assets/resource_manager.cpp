/*
 * Opens bundles by name from the data root for the caller to own, forwards a Lua callback, and
 * unloads the shared bundle on destruction.
 */
#include "assets/resource_manager.h"

#include <filesystem>

#include "assets/qv_assetbundle_load.h"
#include "engine/core/log.h"
#include "engine/lua/lua_types.h"

void ResourceManager::initialize(engine::LuaFunction func) {
  if (func) func.Call();
}

std::shared_ptr<engine::AssetBundle> ResourceManager::LoadBundle(const std::string& name) {
  const std::string path = StorageLayout::WholeBundlePath(name, QvAssetbundleLoad::Roots());
  std::error_code ec;
  // With ec a bad path reads as a missing file instead of throwing.
  if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
  std::string error;
  return engine::AssetBundle::LoadFromFileError(path, error);
}

void ResourceManager::OnDestroy() {
  if (shared) shared->Unload(true);
  engine::Log::Info("~ResourceManager was destroy!");
}
