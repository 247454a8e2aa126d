/*
 * Picks a bundle's kind from its name prefix and clears its record on unload.
 */
#include "assets/asset_type.h"

eAssetType AssetTypeOfBundle(std::string_view name) {
  if (name.starts_with("tex_")) return eAssetType::eTexture;
  if (name.starts_with("dyn_")) return eAssetType::eDynTexture;
  if (name.starts_with("font_")) return eAssetType::eFont;
  return eAssetType::eOther;
}

void AssetbundleOpt::Unload(bool unloadAll) {
  m_bundleRef = 0;
  m_endTime = 0;
  // The record keeps its pointer to the bundle.
  if (m_bundle) m_bundle->Unload(unloadAll);
}
