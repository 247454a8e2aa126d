// Small fixtures for the asset tests: pictures and zips made in memory.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/texture2d.h"

namespace assets_test {

using engine::Bytes;

// A w x h RGBA32 texture whose pixel (x, y) is (x*16, y*16, 100, 200): every pixel tells where it is.
std::shared_ptr<engine::Texture2D> GradientTexture(int w, int h);
Bytes GradientPng(int w, int h);
Bytes ReadFile(const std::string& path);
// A zip with exactly these entries and no checks (indexes the writer never would write, packages).
Bytes RawZip(const std::vector<std::pair<std::string, std::string>>& entries);

}  // namespace assets_test
