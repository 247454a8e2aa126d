// The assets folder's components in the engine's type registry: ResourceManager, QvAssetbundleLoad,
// QvLoadResources. Main thread; repeated calls do nothing.
#pragma once

void RegisterAssetsTypes();
