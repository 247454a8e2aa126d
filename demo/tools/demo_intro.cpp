/*
 * Turns two end colours and a picture count into clip settings, one solid colour per picture, and
 * hands them to the engine's writer once the target folder exists.
 */
#include "demo/tools/demo_intro.h"

#include <cmath>
#include <system_error>

namespace demo_art {

engine::VideoClipOptions IntroClip() {
  engine::VideoClipOptions options;
  options.width = 160;
  options.height = 120;
  options.fps = 20;
  auto mix = [](uint8_t a, uint8_t b, double t) { return static_cast<uint8_t>(std::lround(a + (b - a) * t)); };
  for (int i = 0; i < kIntroPictures; ++i) {
    // Dividing by one less than the count lets the last picture reach t = 1: red starts at 230 for
    // i = 0 and ends at exactly 40 for i = 39.
    const double t = static_cast<double>(i) / (kIntroPictures - 1);
    options.colors.push_back({mix(kIntroFirst.r, kIntroLast.r, t), mix(kIntroFirst.g, kIntroLast.g, t),
                           mix(kIntroFirst.b, kIntroLast.b, t), 255});
  }
  return options;
}

bool WriteIntro(const std::filesystem::path& root, std::string& error) {
  const std::filesystem::path file = root / kIntroPath;
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) {
    error = file.parent_path().string() + ": " + ec.message();
    return false;
  }
  return engine::WriteVideoClip(file.string(), IntroClip(), error);
}

}  // namespace demo_art
