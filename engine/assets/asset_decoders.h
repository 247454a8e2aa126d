// Decoding of stored asset entries into asset objects; the stored forms BundleWriter produces.
//
//   TextAsset, AudioClip, Font    the file's bytes as they are
//   Texture2D                     PNG or JPEG
//   Sprite                        JSON {"texture": ref, "rect": [x, y, w, h], "pivot": [x, y], "pixelsPerUnit": n}
//   Material                      JSON {"shader", "colors": {prop: [r,g,b,a]}, "floats": {prop: n},
//                                       "textures": {prop: ref}, "mainTextureScale": [x, y], "mainTextureOffset",
//                                       "renderQueue": n}
//   AssetBundleManifest           AssetBundleManifest::ToJson
//   GameObject                    a template (template.h)
#pragma once
#include <memory>
#include <string>

#include "engine/assets/asset.h"

namespace engine {

class AssetBundle;

// `bundle` resolves references (none for built-in resources). None with `error` when the data is bad.
std::shared_ptr<Object> DecodeAsset(const std::string& type, const std::string& name, const Bytes& bytes,
                                    AssetBundle* bundle, std::string& error);

}  // namespace engine
