/*
 * Adds three components to the type registry, each linked to its base class, after the shell's
 * base types.
 */
#include "assets/assets_types.h"

#include <mutex>

#include "assets/qv_assetbundle_load.h"
#include "assets/qv_load_resources.h"
#include "assets/resource_manager.h"
#include "engine/core/reflect.h"
#include "shell/base/shell_base_types.h"

void RegisterAssetsTypes() {
  static std::once_flag once;
  // If the lambda throws, the next call runs it again.
  std::call_once(once, [] {
    RegisterShellBaseTypes();
    engine::Reflect<ResourceManager>("ResourceManager").Base<Manager>();
    engine::Reflect<QvAssetbundleLoad>("QvAssetbundleLoad").Base<engine::Behaviour>();
    engine::Reflect<QvLoadResources>("QvLoadResources").Base<engine::Behaviour>();
  });
}
