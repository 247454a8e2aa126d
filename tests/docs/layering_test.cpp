// The house rule on includes: a folder includes only its own layer and the layers below it, in the
// order of layers.txt (the list the build adds the folders by). A file belongs to the deepest listed
// folder that holds it, so shell/base/x.h is in shell/base and shell/x.h in shell.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kRoot = QV_SOURCE_DIR;

std::vector<std::string> ReadLayers() {
  std::ifstream in(kRoot / "layers.txt");
  std::vector<std::string> layers;
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    if (!line.empty() && line[0] != '#') layers.push_back(line);
  }
  return layers;
}

// The index of the deepest layer whose folder holds `path` (relative to the root), if any.
std::optional<size_t> LayerOf(const std::vector<std::string>& layers, const std::string& path) {
  std::optional<size_t> best;
  for (size_t i = 0; i < layers.size(); ++i) {
    const std::string prefix = layers[i] + "/";
    if (path.compare(0, prefix.size(), prefix) == 0 && (!best || layers[i].size() > layers[*best].size())) best = i;
  }
  return best;
}

TEST(Layering, EveryListedLayerIsAFolderOfTheBuild) {
  const auto layers = ReadLayers();
  ASSERT_FALSE(layers.empty()) << "layers.txt lists no layer";
  for (const auto& layer : layers) {
    EXPECT_TRUE(fs::is_regular_file(kRoot / layer / "CMakeLists.txt")) << layer << " has no CMakeLists.txt";
  }
}

TEST(Layering, NoFolderIncludesALayerAboveIt) {
  const auto layers = ReadLayers();
  const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::ostringstream violations;
  int checked = 0;
  for (const auto& layer : layers) {
    for (const auto& entry : fs::recursive_directory_iterator(kRoot / layer)) {
      const auto ext = entry.path().extension();
      if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
      const std::string file = fs::relative(entry.path(), kRoot).generic_string();
      const auto own = LayerOf(layers, file);
      if (!own || layers[*own] != layer) continue;  // a deeper layer's file; checked with that layer
      ++checked;
      std::ifstream in(entry.path());
      int line_no = 0;
      for (std::string line; std::getline(in, line);) {
        ++line_no;
        std::smatch m;
        if (!std::regex_search(line, m, include)) continue;
        const auto target = LayerOf(layers, m[1].str());
        if (target && *target > *own) {
          violations << "  " << file << ":" << line_no << " includes " << m[1] << " (layer " << layers[*target]
                     << ", above " << layers[*own] << ")\n";
        }
      }
    }
  }
  EXPECT_GT(checked, 0);
  EXPECT_TRUE(violations.str().empty()) << "includes pointing up the layers of layers.txt:\n"
                                        << violations.str()
                                        << "Turn such a dependency around with a hook or a narrow interface "
                                           "owned by the lower layer.";
}

}  // namespace
