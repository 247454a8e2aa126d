/*
 * Builds script bundles on disk as the script host expects to find them. AddScript and
 * AddEngineLibrary only collect text in memory, grouped by bundle and asset name, both derived
 * from the module path by Place. Write then packs each bundle, masks its bytes with the key and
 * saves it, so scripts added after Write reach the disk only with another Write.
 */
#include "tests/support/lua_bundle_fixture.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "engine/assets/bundle_writer.h"
#include "shell/base/app_const.h"

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

// The script host's placement: "Logic/Network" is "network.lua.bytes" in "lua_logic", "Main" is
// "main.lua.bytes" in "lua". Kept apart from the host's own code so a change there shows up as a failure.
std::pair<std::string, std::string> Place(std::string_view modulePath) {
  std::string path = Lower(std::string(modulePath));
  // The suffix must go before dots become slashes, or "main.lua" would turn into "main/lua".
  if (path.size() > 4 && path.compare(path.size() - 4, 4, ".lua") == 0) path.resize(path.size() - 4);
  for (char& ch : path)
    if (ch == '.' || ch == '\\') ch = '/';
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return {"lua", path + ".lua.bytes"};
  // "Logic.UI.Main" is "logic/ui/main" by now and gives the bundle key "lua_logic_ui" and the
  // asset "main.lua.bytes".
  std::string key = "lua_" + path.substr(0, slash);
  for (char& ch : key)
    if (ch == '/') ch = '_';
  return {key, path.substr(slash + 1) + ".lua.bytes"};
}

}  // namespace

LuaBundleFixture::LuaBundleFixture(fs::path dataRoot, std::string key)
    : root_(std::move(dataRoot)), key_(std::move(key)) {}

void LuaBundleFixture::AddScript(std::string_view modulePath, std::string_view text) {
  auto [key, asset] = Place(modulePath);
  // Adding the same module again replaces its text.
  bundles_["lua/" + key + ".assetbundle"][asset] = std::string(text);
}

void LuaBundleFixture::AddEngineLibrary(const fs::path& libDir) {
  std::error_code ec;
  // A listing error ends the loop and is thrown after it, so a partly read library isn't taken for
  // a complete one.
  for (fs::recursive_directory_iterator it(libDir, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file() || it->path().extension() != ".lua") continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    fs::path rel = fs::relative(it->path(), libDir);
    // Leaves the path relative to libDir without ".lua", which is the module path AddScript takes.
    rel.replace_extension();
    AddScript(rel.generic_string(), text.str());
  }
  if (ec) throw std::runtime_error("cannot list " + libDir.string() + ": " + ec.message());
}

void LuaBundleFixture::Scramble(std::vector<uint8_t>& bytes, std::string_view key) {
  // An empty key would make the index below a division by zero.
  if (key.empty()) throw std::invalid_argument("LuaBundleFixture: the content key is empty");
  // The key repeats: with 3 characters, byte 4 uses key[1]. XOR is its own inverse, so a second
  // pass with the same key restores the bytes.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] ^= static_cast<uint8_t>(key[i % key.size()]);
}

void LuaBundleFixture::Write() const {
  const std::string key = key_.empty() ? AppConst::password : key_;
  for (const auto& [name, assets] : bundles_) {
    engine::BundleWriter w(name);
    for (const auto& [asset, text] : assets) w.AddText(asset, text);
    std::vector<uint8_t> bytes;
    std::string error;
    if (!w.WriteToMemory(bytes, error)) throw std::runtime_error("cannot build " + name + ": " + error);
    Scramble(bytes, key);
    const fs::path path = BundlePath(name);
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Catches a failed open as well as a failed write. Bundles written before the failure stay on
    // disk.
    if (!out) throw std::runtime_error("cannot write " + path.string());
  }
}

std::vector<std::string> LuaBundleFixture::BundleNames() const {
  std::vector<std::string> out;
  for (const auto& [name, assets] : bundles_) out.push_back(name);
  return out;
}
