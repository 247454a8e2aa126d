// The build's reference check: every asset reference held by a bundle's sprites, materials and
// templates must resolve once the bundle loader has opened the bundle with its dependencies.
//
// A reference to the same bundle needs the asset there; one to another bundle needs that bundle to be
// built and among the referring bundle's dependencies (direct or indirect), and the asset in it.
// References to the built-in resources are left to run time: they may come from the client's own
// Resources folder. In templates only the explicit forms are recognised ({"$asset": ref}, objects with
// "bundle" and "name", nested {"template": ref}); a plain text field cannot be told from a name.
#pragma once
#include <string>
#include <vector>

#include "engine/assets/asset_bundle_manifest.h"
#include "tools/qvpack/source_tree.h"

namespace qvpack {

// False with `error` naming the file of the first reference that does not resolve.
bool CheckAssetReferences(const std::vector<SourceBundle>& bundles, const engine::AssetBundleManifest& manifest,
                          std::string& error);

}  // namespace qvpack
