/*
 * Writes and reads whole files in binary mode and builds from them a small game source tree with
 * two asset bundles, Lua scripts and loose files. Snapshot turns a folder into a map, so that two
 * states can be compared with one equality check.
 */
#include "tests/tools/qvpack/support/pack_fixtures.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/assets/texture2d.h"
#include "tests/support/wav_builder.h"

namespace qvpack_test {

void WriteFile(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

void WriteFile(const fs::path& file, const engine::Bytes& bytes) {
  WriteFile(file, std::string(bytes.begin(), bytes.end()));
}

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

engine::Bytes Png(int w, int h) {
  engine::Texture2D t(w, h, engine::TextureFormat::RGBA32, false);
  // Red and green grow by a quarter per pixel, so the pixels of a picture up to 4x4 all differ.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) t.SetPixel(x, y, engine::Color(x / 4.0f, y / 4.0f, 0.5f, 1.0f));
  return t.EncodeToPNG();
}

std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> out;
  // An absent folder gives the same empty map as an empty one.
  if (!fs::exists(dir)) return out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    out[fs::relative(e.path(), dir).string()] = e.is_regular_file() ? ReadFile(e.path()) : "<dir>";
  return out;
}

const char* const kNetworkLua = "Network = {}\nfunction Network.Start() return 'started' end\n";

void WriteSmallGame(const fs::path& src) {
  // The build tests expect these values back as \"3|1001\" and \"b7\".
  WriteFile(src / "version.json", R"({"package": 3, "game": "1001", "build": "b7"})");
  WriteFile(src / "bundles/ui_common/btn.png", Png(4, 2));
  // 800 frames is the sample count the build test reads back from the clip.
  WriteFile(src / "bundles/ui_common/click.wav", qv_test::MakeWav(800));
  WriteFile(src / "bundles/ui_main/bundle.json", R"({"dependencies": ["ui_common"]})");
  // Icon's sprite lies in the other bundle, so this prefab builds only while bundle.json above
  // names ui_common.
  WriteFile(src / "bundles/ui_main/panel.prefab.json", R"({
    "name": "Panel",
    "children": [{"name": "Icon", "components": [
      {"type": "engine.Image", "fields": {"sprite": {"bundle": "ui_common.assetbundle", "name": "btn", "type": "Sprite"}}}]}]
  })");
  WriteFile(src / "lua/Main.lua", "function Main() end\n");
  WriteFile(src / "lua/Logic/Network.lua", kNetworkLua);
  WriteFile(src / "lua/UI/Bag/BagPanel.lua", "BagPanel = {}\n");
  WriteFile(src / "zzq_res/zzq_loading.png", Png(2, 2));
  WriteFile(src / "resources/Canvas.template.json", R"({"name": "Canvas"})");
}

}  // namespace qvpack_test
