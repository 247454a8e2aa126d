// The demo game's pictures and sounds, drawn and synthesised by code so that no binary art is
// committed. Every file is a pure function of its name: two runs write the same bytes, so the
// package and the update server agree on their MD5s and an update never downloads art that did not
// change.
//
// Stateless; safe from any thread.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace demo_art {

struct ArtFile {
  std::string path;  // relative to the game's source folder, e.g. "bundles/ui_common/btn.png"
  std::vector<uint8_t> bytes;
};

// The fill of the item icon (bundles/tex_item/item_1001.png), RGB.
inline constexpr uint8_t kItemIconFill[3] = {40, 200, 90};

// Every generated file, in a fixed order.
std::vector<ArtFile> MakeAll();

// Writes MakeAll() and the intro clip (demo_intro.h) below `root` (folders are created). Each file goes to a temporary name first and
// is renamed into place, so an interrupted run never leaves a truncated picture or sound. False with
// `error` naming the file on the first failure.
bool WriteAll(const std::filesystem::path& root, std::string& error);

// The pieces, exposed for tests: RGBA pixels (top row first) encoded as PNG, and mono 16-bit
// samples encoded as WAV.
std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint8_t>& rgba);
std::vector<uint8_t> EncodeWav(const std::vector<int16_t>& samples, int rate);

}  // namespace demo_art
