// eAssetType and AssetbundleOpt: the kind of an open bundle and the loader's record of it.
//
// A record is owned by the bundle loader's table (qv_assetbundle_load.h); it lives from the bundle's
// first successful open until an unload brings its count to 0. Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/asset_bundle.h"

enum class eAssetType : int32_t { None = 0, eFont = 1, eTexture = 2, eDynTexture = 3, ePrefab = 4, eOther = 5 };

// The kind a synchronous load files a bundle under: "tex_", "dyn_", "font_" tested in that order on the
// name as filed, case-sensitive; anything else is eOther. ePrefab is never given.
eAssetType AssetTypeOfBundle(std::string_view bundleName);

class AssetbundleOpt {
 public:
  std::string m_name;
  std::shared_ptr<engine::AssetBundle> m_bundle;
  int32_t m_bundleRef = 0;
  double m_endTime = 0;  // reset on revival and unload; nothing sets another value
  eAssetType mAbType = eAssetType::None;
  std::string assetName;  // carried for the caller, read by nobody

  const std::string& Name() const { return m_name; }
  const std::shared_ptr<engine::AssetBundle>& Main() const { return m_bundle; }
  double Time() const { return m_endTime; }
  eAssetType AssetType() const { return mAbType; }

  void AddRef() { ++m_bundleRef; }
  // True when the count is now 0 or less.
  bool CutRef() { return --m_bundleRef <= 0; }
  // Count and time to 0; closes the bundle (unloadAll: assets loaded from it are destroyed too).
  void Unload(bool unloadAll);
  template <class T>
  std::shared_ptr<T> Load(std::string_view name) const {
    return m_bundle ? m_bundle->LoadAsset<T>(name) : nullptr;
  }
};
