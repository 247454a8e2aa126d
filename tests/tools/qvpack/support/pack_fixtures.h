// Fixtures for the qvpack tests: a small game source tree, files in and out.
#pragma once
#include <filesystem>
#include <map>
#include <string>

#include "engine/assets/asset.h"
#include "tests/support/scratch_dir.h"

namespace qvpack_test {

namespace fs = std::filesystem;

void WriteFile(const fs::path& file, const std::string& bytes);
void WriteFile(const fs::path& file, const engine::Bytes& bytes);
std::string ReadFile(const fs::path& file);

engine::Bytes Png(int w, int h);

// Every file below `dir` with its bytes: compares folders before and after a command.
std::map<std::string, std::string> Snapshot(const fs::path& dir);

// The game used across the tests:
//   version.json                 package 3, game "1001", build "b7"
//   bundles/ui_common/           btn.png (4x2), click.wav
//   bundles/ui_main/             bundle.json (depends on ui_common), panel.prefab.json whose Icon
//                                child's Image shows ui_common's sprite "btn"
//   lua/Main.lua, lua/Logic/Network.lua, lua/UI/Bag/BagPanel.lua
//   zzq_res/zzq_loading.png, resources/Canvas.template.json
void WriteSmallGame(const fs::path& src);
extern const char* const kNetworkLua;

}  // namespace qvpack_test
