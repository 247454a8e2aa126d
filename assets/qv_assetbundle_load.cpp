/*
 * Turns bundle names into files, opens them together with their dependencies and counts their
 * users in m_bundles. Synchronous loading recurses between SyncLoadAb and LoadDependencies, and
 * unloading mirrors it through _UnloadAssetBundle and UnloadDependencies. Both asynchronous entry
 * points lead to OpenClosure, which works out the names and counts up front and then opens one
 * file at a time. Dependency lists come from the manifest, so Initialize has to finish before a
 * load can find them.
 */
#include "assets/qv_assetbundle_load.h"

#include <algorithm>
#include <stdexcept>

#include "assets/client_log.h"
#include "assets/qv_asset_cache_mgr.h"
#include "data/util.h"
#include "engine/core/log.h"

namespace {

constexpr std::string_view kExtension = ".assetbundle";

// The function-local static is built on first use, so an override can be set at any point of
// start-up. Empty means that the live host decides.
std::optional<StorageRoots>& RootsOverride() {
  static std::optional<StorageRoots> roots;
  return roots;
}

std::string Replace0(std::string_view format, std::string_view value) {
  std::string out(format);
  if (auto at = out.find("{0}"); at != std::string::npos) out.replace(at, 3, value);
  return out;
}

// The last path the resolution tried, for the missing-file message.
std::string LastPathTried(const std::string& file, const StorageRoots& roots) {
  return roots.android ? roots.inPackagePath + file : roots.packageRoot + file;
}

}  // namespace

// The comparison is case-sensitive: "ui" becomes "ui.assetbundle", and a name already ending that
// way is returned unchanged.
std::string WithBundleExtension(std::string name) {
  if (!name.ends_with(kExtension)) name += kExtension;
  return name;
}

// Changes the bytes A to Z alone, whatever the locale, so the bytes of multi-byte UTF-8 characters
// pass through intact.
std::string LowerAscii(std::string text) {
  for (char& ch : text)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return text;
}

StorageRoots QvAssetbundleLoad::Roots() {
  if (RootsOverride()) return *RootsOverride();
  return StorageRoots::For(Util::CurrentHost());
}

void QvAssetbundleLoad::SetRootsOverride(std::optional<StorageRoots> roots) { RootsOverride() = std::move(roots); }

void QvAssetbundleLoad::Awake() {
  RecordSingleton();
  QvAssetCacheMgr::set_AssetMgr(this);
}

// Clears the slot just when it still points here, so a loader installed later survives this
// component's destruction.
void QvAssetbundleLoad::OnDestroy() {
  if (QvAssetCacheMgr::AssetMgr() == this) QvAssetCacheMgr::set_AssetMgr(nullptr);
}

engine::Task QvAssetbundleLoad::Initialize(std::function<void()> action) {
  if (m_AssetBundleManifest) co_return;
  m_bundles.clear();
  const std::string path = StorageLayout::ResolveManifestPath(Roots());
  std::string error;
  auto bundle = engine::AssetBundle::LoadFromFileError(path, error);
  if (!bundle) throw std::runtime_error("the bundle manifest does not open: " + error);
  auto manifest = bundle->LoadAsset<engine::AssetBundleManifest>(engine::AssetBundleManifest::kAssetName);
  if (!manifest) throw std::runtime_error("the bundle manifest holds no manifest: " + path);
  // Both members are set after both checks have passed, so a failed run leaves the manifest unset
  // and the next call tries again instead of returning early.
  m_AssetBundleManifest = std::move(manifest);
  manifestBundle_ = std::move(bundle);
  if (action) action();
}

bool QvAssetbundleLoad::ManifestReady(bool logWhenMissing) {
  if (m_AssetBundleManifest) return true;
  if (logWhenMissing) engine::Log::Error("bundle manifest not loaded: run QvAssetbundleLoad.Initialize first");
  return false;
}

void QvAssetbundleLoad::SyncLoadAb(std::string abname, BundleCallback callback) {
  resList1.clear();
  const std::string name = WithBundleExtension(std::move(abname));
  // Points into m_bundles. std::map does not move its elements when others are inserted, so the
  // pointer holds until this record is erased.
  AssetbundleOpt* record = nullptr;
  if (auto it = m_bundles.find(name); it != m_bundles.end()) {
    // A repeated load walks the dependencies again to keep later unloads balanced. With A listing
    // [D, E] and D listing [E], a second load of A takes A from 1 to 2, D from 1 to 2 and E from 2
    // to 4.
    LoadDependencies(name);
    record = &m_bundles.find(name)->second;
    record->AddRef();
  } else if (auto del = m_delABList.find(name); del != m_delABList.end()) {
    del->second.m_endTime = 0;
    record = &m_bundles.insert_or_assign(name, std::move(del->second)).first->second;
    m_delABList.erase(name);
  } else {
    LoadDependencies(name);
    const StorageRoots roots = Roots();
    const std::string file = StorageLayout::BundleFileName(name);
    auto path = StorageLayout::ResolveBundlePath(file, roots);
    if (!path) {
      ClientLog::LogError(Replace0("不存在AB资源路径：{0}", LastPathTried(file, roots)));
      return;
    }
    std::string error;
    auto bundle = engine::AssetBundle::LoadFromFileError(*path, error);
    if (!bundle) {
      ClientLog::LogError(Replace0("AB:{0} 加载失败", name));
      return;
    }
    AssetbundleOpt made;
    made.m_name = name;
    made.m_bundle = std::move(bundle);
    made.AddRef();
    made.mAbType = AssetTypeOfBundle(name);
    record = &m_bundles.insert_or_assign(name, std::move(made)).first->second;
  }
  if (callback) {
    auto bundle = record->m_bundle;  // the callback may unload and drop the record
    callback(bundle);
  }
}

void QvAssetbundleLoad::LoadDependencies(const std::string& name) {
  auto list = LoadDependencies2(name);
  if (!list) return;
  for (const std::string& entry : *list) SyncLoadAb(entry);
}

// A missing manifest and an empty list look the same to callers, which then have nothing to walk;
// the missing manifest is also logged.
std::optional<std::vector<std::string>> QvAssetbundleLoad::LoadDependencies2(const std::string& name) {
  if (!ManifestReady(true)) return std::nullopt;
  std::vector<std::string> list = m_AssetBundleManifest->GetAllDependencies(name);
  if (list.empty()) return std::nullopt;
  for (std::string& entry : list) entry = RemapVariantName(entry);
  return list;
}

// Picks the sibling whose variant stands earliest in m_Variants. With preferences [hd, sd] and a
// manifest holding "ui.sd" and "ui.hd", "ui.sd" has base "ui"; hd ranks 0 against 1 for sd, so
// "ui.hd" is returned. Without preferences, or without a matching sibling, the name comes back
// unchanged.
std::string QvAssetbundleLoad::RemapVariantName(const std::string& name) const {
  if (!m_AssetBundleManifest || m_Variants.empty()) return name;
  const std::vector<std::string> variants = m_AssetBundleManifest->GetAllAssetBundlesWithVariant();
  if (std::find(variants.begin(), variants.end(), name) == variants.end()) return name;
  const std::string base = name.substr(0, name.find('.'));
  // One past the last valid rank, so the first match found always beats it.
  size_t best = m_Variants.size();
  const std::string* chosen = nullptr;
  for (const std::string& candidate : variants) {
    const size_t dot = candidate.find('.');
    if (candidate.substr(0, dot) != base || dot == std::string::npos) continue;
    auto at = std::find(m_Variants.begin(), m_Variants.end(), candidate.substr(dot + 1));
    const size_t pos = static_cast<size_t>(at - m_Variants.begin());
    if (at != m_Variants.end() && pos < best) best = pos, chosen = &candidate;
  }
  return chosen ? *chosen : name;
}

// The search of the stack keeps names unique and also ends the recursion on cyclic dependencies.
// The requested name is pushed first and therefore popped last.
void QvAssetbundleLoad::RecusiveRes(std::vector<std::string>& stack, const std::string& abName) {
  stack.push_back(abName);
  auto list = LoadDependencies2(abName);
  if (!list) return;
  for (const std::string& entry : *list)
    if (std::find(stack.begin(), stack.end(), entry) == stack.end()) RecusiveRes(stack, entry);
}

// Repeats the synchronous recursion on numbers alone, without removing duplicates. If A lists [B,
// C, D] and both B and C list [D], the result is A 1, B 1, C 1 and D 3.
void QvAssetbundleLoad::CountLoad(const std::string& name, std::map<std::string, int>& counts) {
  ++counts[name];
  if (!m_AssetBundleManifest) return;
  for (std::string entry : m_AssetBundleManifest->GetAllDependencies(name)) CountLoad(RemapVariantName(entry), counts);
}

engine::Task QvAssetbundleLoad::AsynLoadAb(std::string abname1, BundleCallback callback) {
  resList.clear();
  engine::Task open = OpenClosure(std::move(abname1), std::move(callback), true, {});
  co_await open;
}

engine::Task QvAssetbundleLoad::AsynLoadAb2(std::string abname1, BundleCallback callback,
                                            std::function<void()> failed) {
  ClientLog::Log("AsynLoadAb:" + abname1);
  resList2.clear();
  engine::Task open = OpenClosure(std::move(abname1), std::move(callback), false, std::move(failed));
  co_await open;
}

engine::Task QvAssetbundleLoad::OpenClosure(std::string abname1, BundleCallback callback, bool verbose,
                                            std::function<void()> failed) {
  const std::string N = LowerAscii(WithBundleExtension(std::move(abname1)));
  if (auto it = m_bundles.find(N); it != m_bundles.end()) {
    auto bundle = it->second.m_bundle;
    if (callback) callback(bundle);
    co_return;
  }
  std::vector<std::string> pending;
  RecusiveRes(pending, N);
  std::map<std::string, int> counts;
  CountLoad(N, counts);
  while (!pending.empty()) {
    const std::string R = pending.back();
    pending.pop_back();
    // The floor gives a popped name at least one reference even if the count map has no entry for
    // it.
    const int adds = std::max(1, counts[R]);
    // Looked up afresh on each turn, because other loads and unloads can change the table while
    // this task waits for a file.
    if (auto it = m_bundles.find(R); it != m_bundles.end()) {
      it->second.m_bundleRef += adds;
      continue;
    }
    if (auto del = m_delABList.find(R); del != m_delABList.end()) {
      del->second.m_endTime = 0;
      m_bundles.insert_or_assign(R, std::move(del->second)).first->second.m_bundleRef += adds;
      m_delABList.erase(R);
      continue;
    }
    if (verbose) engine::Log::Info("res:" + R);
    auto path = StorageLayout::ResolveBundlePath(StorageLayout::BundleFileName(R), Roots());
    // A dependency without a file is skipped and the rest still opens; success is judged on the
    // requested bundle alone, after the loop.
    if (!path) continue;
    auto request = engine::AssetBundle::LoadFromFileAsync(*path);
    co_await request;
    if (!request->assetBundle()) continue;
    // Another task may have opened R while this one waited: keep the first, close the duplicate.
    if (auto it = m_bundles.find(R); it != m_bundles.end()) {
      request->assetBundle()->Unload(false);
      it->second.m_bundleRef += adds;
      continue;
    }
    AssetbundleOpt made;
    made.m_name = R;
    made.m_bundle = request->assetBundle();
    made.m_bundleRef = adds;
    m_bundles.insert_or_assign(R, std::move(made));
  }
  auto it = m_bundles.find(N);
  // Covers a file that was missing or did not open, and also a bundle closed by other code during
  // the waits.
  if (it == m_bundles.end() || !it->second.m_bundle || it->second.m_bundle->isUnloaded()) {
    if (failed) failed();
    co_return;
  }
  // This copy keeps the bundle object alive through the callback even if the callback drops the
  // record.
  auto bundle = it->second.m_bundle;
  if (callback) callback(bundle);
}

// The lookup takes the name as it stands: "ui" misses although "ui.assetbundle" is open, and
// SyncLoadAb then adds the extension and counts the load.
void QvAssetbundleLoad::GetAb(const std::string& abName, BundleCallback ac) {
  if (auto it = m_bundles.find(abName); it != m_bundles.end()) {
    it->second.AddRef();
    auto bundle = it->second.m_bundle;
    if (ac) ac(bundle);
    return;
  }
  SyncLoadAb(abName, std::move(ac));
}

void QvAssetbundleLoad::_UnloadAssetBundle(std::string abname, bool b) {
  const std::string name = WithBundleExtension(std::move(abname));
  if (m_bundles.find(name) == m_bundles.end()) {
    ClientLog::LogError(Replace0("no assetbundle:{0}, can't unload it", name));
    return;
  }
  // Dependencies are released before the bundle itself. With A listing [D, E], D listing [E] and
  // counts of A 1, D 1, E 2, unloading A first cuts E to 1 through D, closes D, closes E from A's
  // own list and closes A last.
  UnloadDependencies(name, b);
  auto it = m_bundles.find(name);  // the walk may have closed it (a dependency cycle)
  if (it == m_bundles.end() || !it->second.CutRef()) return;
  it->second.Unload(b);
  m_bundles.erase(it);
}

void QvAssetbundleLoad::UnloadDependencies(const std::string& name, bool b) {
  auto list = LoadDependencies2(name);
  if (!list) return;
  for (const std::string& entry : *list) _UnloadAssetBundle(entry, b);
}

// The name is taken by value so that the task owns it across the wait.
engine::Task QvAssetbundleLoad::AsynUnloadAsset(std::string abname) {
  engine::WaitForEndOfFrame end;
  co_await end;
  _UnloadAssetBundle(std::move(abname), false);
}

// The pointer refers into m_bundles and goes stale once the record is erased or Initialize clears
// the table.
const AssetbundleOpt* QvAssetbundleLoad::FindRecord(const std::string& name) const {
  auto it = m_bundles.find(name);
  return it == m_bundles.end() ? nullptr : &it->second;
}

// Closes the bundle whatever its reference count, unlike _UnloadAssetBundle. Testing the manifest
// before the walk avoids the error LoadDependencies2 would log when there is none.
void QvAssetbundleLoad::DropClosedRecord(const std::string& filedName) {
  auto it = m_bundles.find(filedName);
  if (it == m_bundles.end()) return;
  it->second.Unload(true);
  m_bundles.erase(it);
  // This load's references on the dependencies go with the record.
  if (m_AssetBundleManifest && !m_AssetBundleManifest->GetAllDependencies(filedName).empty())
    UnloadDependencies(filedName, false);
}
