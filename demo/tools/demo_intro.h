// The demo's intro clip (zzq_res/intro.mkv): two seconds of pictures at 20 fps that fade from orange to
// blue, without sound, so it never covers the sounds the demo's own checks listen for. Made at build
// time with the engine's clip writer, bit-exact, so both game versions carry the same bytes.
#pragma once
#include <filesystem>
#include <string>

#include "engine/math/color.h"
#include "engine/video/video_clip_writer.h"

namespace demo_art {

inline constexpr const char* kIntroPath = "zzq_res/intro.mkv";
inline constexpr int kIntroPictures = 40;
inline constexpr engine::Color32 kIntroFirst{230, 120, 30};
inline constexpr engine::Color32 kIntroLast{40, 120, 220};

engine::VideoClipOptions IntroClip();
// Writes the clip to root/kIntroPath (folders are created); false with `error` naming the file.
bool WriteIntro(const std::filesystem::path& root, std::string& error);

}  // namespace demo_art
