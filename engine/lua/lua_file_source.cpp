/*
 * Turns a script name into script text. ReadFile reduces the name to a slash-separated module
 * path, then either asks the one bundle reader that BundleLocation names or tries the search paths
 * in order and takes the first file that opens. Neither mode falls back on the other. The
 * process-wide source is a plain pointer, which the destructor clears if it still points at the
 * dying object.
 */
#include "engine/lua/lua_file_source.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace engine {
namespace {

LuaFileSource* g_current = nullptr;

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return s;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace

LuaFileSource::~LuaFileSource() {
  if (g_current == this) g_current = nullptr;
}

void LuaFileSource::AddSearchPath(std::string dir) {
  while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  if (std::find(search_paths_.begin(), search_paths_.end(), dir) == search_paths_.end())
    search_paths_.push_back(std::move(dir));
}

void LuaFileSource::AddSearchBundle(std::string key, TextAssetReader reader) {
  // BundleLocation builds lower-case keys, so keys are stored in lower case: a bundle registered
  // as "Lua_Logic" is found for "Logic/Network".
  bundles_[Lower(std::move(key))] = std::move(reader);
}

void LuaFileSource::RemoveSearchBundle(const std::string& key) { bundles_.erase(Lower(key)); }

std::string LuaFileSource::ModulePath(std::string_view name) {
  std::string s(name);
  // The suffix must go before dots become slashes, or "Logic/Network.lua" would end as
  // "Logic/Network/lua". A bare ".lua" is too short to be cut and becomes "/lua".
  if (s.size() > 4 && s.compare(s.size() - 4, 4, ".lua") == 0) s.resize(s.size() - 4);
  for (char& ch : s)
    if (ch == '.' || ch == '\\') ch = '/';
  return s;
}

std::pair<std::string, std::string> LuaFileSource::BundleLocation(std::string_view module_path) {
  std::string path = Lower(std::string(module_path));
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return {"lua", path + ".lua.bytes"};
  std::string key = "lua_" + path.substr(0, slash);
  std::replace(key.begin(), key.end(), '/', '_');
  return {key, path.substr(slash + 1) + ".lua.bytes"};
}

std::optional<std::string> LuaFileSource::ReadFile(std::string_view name) const {
  const std::string path = ModulePath(name);
  if (path.empty()) return std::nullopt;
  if (bundle_mode_) {
    auto [key, asset] = BundleLocation(path);
    auto it = bundles_.find(key);
    if (it == bundles_.end() || !it->second) return std::nullopt;
    return it->second(asset);
  }
  for (const std::string& dir : search_paths_) {
    if (auto text = ReadWholeFile(dir + "/" + path + ".lua")) return text;
  }
  return std::nullopt;
}

LuaFileSource* LuaFileSource::Current() { return g_current; }
void LuaFileSource::SetCurrent(LuaFileSource* source) { g_current = source; }

}  // namespace engine
