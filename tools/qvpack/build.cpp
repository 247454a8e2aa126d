#include "tools/qvpack/build.h"

#include <algorithm>
#include <iterator>
#include <map>

#include "assets/encrypt_util.h"
#include "engine/assets/bundle_archive.h"
#include "engine/assets/bundle_writer.h"
#include "engine/assets/material.h"
#include "engine/assets/sprite.h"
#include "engine/assets/template.h"
#include "engine/assets/text_asset.h"
#include "engine/assets/texture2d.h"
#include "engine/io/file_util.h"
#include "shell/base/app_const.h"
#include "shell/script/lua_bundles.h"
#include "tools/qvpack/asset_refs.h"
#include "tools/qvpack/control_files.h"
#include "tools/qvpack/source_tree.h"
#include "tools/qvpack/zip_times.h"

namespace qvpack {

namespace {

struct Output {
  std::string path;  // relative to the package root
  engine::Bytes bytes;
};

std::string SameBundleTextureName(const SourceBundle& b, const std::string& ref) {
  const std::string want = engine::LowerAssetName(ref);
  for (const auto& a : b.assets) {
    if (a.type != engine::Texture2D::kTypeName) continue;
    std::string have = engine::LowerAssetName(a.name);
    const size_t slash = have.find_last_of('/');
    std::string stem = slash == std::string::npos ? have : have.substr(slash + 1);
    stem = stem.substr(0, stem.find('.'));
    if (have == want || stem == want) return a.name;
  }
  return ref;
}

void AddSpriteFile(engine::BundleWriter& w, const SourceBundle& b, const SourceAsset& a) {
  const Json& j = a.json;
  const auto& r = j["rect"];
  engine::Rect rect(r[0].get<float>(), r[1].get<float>(), r[2].get<float>(), r[3].get<float>());
  engine::Vector2 pivot{0.5f, 0.5f};
  if (j.contains("pivot")) pivot = {j["pivot"][0].get<float>(), j["pivot"][1].get<float>()};
  const float ppu = j.contains("pixelsPerUnit") ? j["pixelsPerUnit"].get<float>() : 100.0f;
  // The writer checks a same-bundle texture by its full name; the loader also accepts the stem.
  Json texture =
      j["texture"].is_string() ? Json(SameBundleTextureName(b, j["texture"].get<std::string>())) : j["texture"];
  w.AddSprite(a.name, texture, rect, pivot, ppu);
}

void AddAsset(engine::BundleWriter& w, const SourceBundle& b, const SourceAsset& a) {
  const std::string& t = a.type;
  if (t == engine::Texture2D::kTypeName) {
    w.AddImage(a.name, a.bytes);
    w.AddSprite(a.name, Json(a.name), engine::Rect(0, 0, static_cast<float>(a.width), static_cast<float>(a.height)));
  } else if (t == engine::Sprite::kTypeName) {
    AddSpriteFile(w, b, a);
  } else if (t == engine::GameObjectTemplate::kTypeName) {
    w.AddTemplate(a.name, a.json);
  } else if (t == engine::Material::kTypeName) {
    const std::string text = a.json.dump();
    w.Add(a.name, t, engine::Bytes(text.begin(), text.end()));
  } else {
    w.Add(a.name, t, a.bytes);
  }
}

bool ApplyVersionOptions(const BuildOptions& o, VersionInfo& v, std::string& error) {
  if (o.packageVersion) v.package = *o.packageVersion;
  if (o.gameVersion) v.game = *o.gameVersion;
  if (o.buildVersion) v.build = *o.buildVersion;
  error = CheckGameVersion(v.game);
  if (error.empty()) error = CheckBuildVersion(v.build);
  return error.empty();
}

bool BuildManifest(const std::vector<SourceBundle>& bundles, engine::AssetBundleManifest& manifest,
                   std::string& error) {
  std::map<std::string, bool> known;
  for (const auto& b : bundles) known[engine::LowerAssetName(b.name)] = true;
  engine::ManifestBuilder mb;
  for (const auto& b : bundles) {
    for (const auto& d : b.dependencies)
      if (!known.count(engine::LowerAssetName(d)))
        return (error = b.folder + "/bundle.json: depends on " + d + ", which this build does not make"), false;
    mb.AddBundle(b.name, b.dependencies, b.variant);
  }
  return mb.Build(manifest, error);
}

bool WriteReproducibly(const engine::BundleWriter& w, engine::Bytes& bytes, std::string& error) {
  return w.WriteToMemory(bytes, error) && FixZipTimes(bytes, error);
}

bool MakeAssetBundles(const SourceTree& tree, const engine::AssetBundleManifest& manifest, std::vector<Output>& out,
                      std::string& error) {
  for (const auto& b : tree.bundles) {
    engine::BundleWriter w(b.name);
    w.SetCompressed(b.compressed);
    for (const auto& a : b.assets) AddAsset(w, b, a);
    Output o{b.name, {}};
    if (!WriteReproducibly(w, o.bytes, error)) return false;
    out.push_back(std::move(o));
  }
  engine::BundleWriter w(engine::AssetBundleManifest::kBundleName);
  w.AddManifest(manifest);
  Output o{engine::AssetBundleManifest::kBundleName, {}};
  if (!WriteReproducibly(w, o.bytes, error)) return false;
  out.push_back(std::move(o));
  return true;
}

bool MakeLuaBundles(const SourceTree& tree, const std::string& key, std::vector<Output>& out, int& count,
                    std::string& error) {
  std::map<std::string, std::vector<const LuaModule*>> by_bundle;
  for (const auto& m : tree.lua) by_bundle[m.bundle].push_back(&m);
  for (const auto& [name, modules] : by_bundle) {
    engine::BundleWriter w(name);
    for (const LuaModule* m : modules) w.AddText(m->asset, m->text);
    Output o{name, {}};
    if (!WriteReproducibly(w, o.bytes, error)) return false;
    EncryptUtil::packXor(o.bytes, key);
    out.push_back(std::move(o));
  }
  count = static_cast<int>(by_bundle.size());
  return true;
}

void WarnUnloadedScripts(const SourceTree& tree, std::vector<std::string>& warnings) {
  for (const auto& m : tree.lua) {
    // The script host registers only its fixed list; a script elsewhere is never found.
    const auto loaded = [&](std::string_view bundle) { return m.bundle == bundle; };
    if (std::any_of(kLuaBundles.begin(), kLuaBundles.end(), loaded)) continue;
    warnings.push_back(m.file + " goes into " + m.bundle + ", which the script host does not load");
  }
}

bool WriteOutputs(const fs::path& root, const std::vector<Output>& outputs, std::string& error) {
  for (const auto& o : outputs)
    if (!WriteFileUnder(root, o.path, std::string(o.bytes.begin(), o.bytes.end()), error)) return false;
  return true;
}

bool WriteControlFiles(const fs::path& root, const VersionInfo& v, int& files, std::string& error) {
  std::vector<ResourceFile> entries;
  if (!ScanFiles(root, entries, error)) return false;
  files = static_cast<int>(entries.size());
  return WriteFileUnder(root, kFilesTxt, FormatResourceList(entries), error) &&
         WriteFileUnder(root, kVersionTxt, FormatVersionFile({v.package, v.game, {}}), error) &&
         WriteFileUnder(root, kBuildVersionTxt, v.build, error);
}

}  // namespace

std::string DefaultContentKey() { return std::string(AppConst::kDefaultPassword); }

std::string DefaultEngineLib() { return QV_ENGINE_LUA_LIB; }

bool RunBuild(const BuildOptions& options, BuildSummary& summary, std::string& error) {
  summary = {};
  if (options.key.empty()) return (error = "the content key is empty"), false;
  SourceTree tree;
  engine::AssetBundleManifest manifest;
  if (!LoadSourceTree(options.src, options.engineLib, tree, error) ||
      !ApplyVersionOptions(options, tree.version, error) || !BuildManifest(tree.bundles, manifest, error) ||
      !CheckAssetReferences(tree.bundles, manifest, error))
    return false;
  WarnUnloadedScripts(tree, summary.warnings);
  std::vector<Output> outputs;
  if (!MakeAssetBundles(tree, manifest, outputs, error) ||
      !MakeLuaBundles(tree, options.key, outputs, summary.luaBundles, error))
    return false;
  for (const auto& f : tree.loose) outputs.push_back({f.path, f.bytes});

  StagedDir staged;
  const auto earlier_build = [](const fs::path& dir) {
    return engine::FileExists(dir / kFilesTxt) && engine::FileExists(dir / kBuildVersionTxt);
  };
  if (!staged.Begin(options.out, "build output", earlier_build, error) ||
      !WriteOutputs(staged.path(), outputs, error) ||
      !WriteControlFiles(staged.path(), tree.version, summary.files, error) || !staged.Commit(error))
    return false;
  summary.assetBundles = static_cast<int>(tree.bundles.size());
  summary.luaModules = static_cast<int>(tree.lua.size());
  return true;
}

}  // namespace qvpack
