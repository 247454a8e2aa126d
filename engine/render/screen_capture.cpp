/*
 * Copies a rectangle of the frame into a texture through a pixel array that is read, patched and
 * written back once. CaptureScreenshotAsTexture is the same copy over the whole frame into a new
 * texture.
 */
#include "engine/render/screen_capture.h"

#include <algorithm>
#include <cmath>

namespace engine {

bool ScreenCapture::ReadPixels(Texture2D& dest, Rect source, int destX, int destY, const FrameBuffer& fb) {
  // Rounds outwards to whole pixels: x from 1.2 to 3.5 reads columns 1, 2 and 3.
  int sx0 = std::max(0, static_cast<int>(std::floor(source.xMin())));
  int sy0 = std::max(0, static_cast<int>(std::floor(source.yMin())));
  int sx1 = std::min(fb.width(), static_cast<int>(std::ceil(source.xMax())));
  int sy1 = std::min(fb.height(), static_cast<int>(std::ceil(source.yMax())));
  if (sx0 >= sx1 || sy0 >= sy1) return false;
  // Starts from the current pixels, so those outside the copied area survive the write-back.
  std::vector<Color32> px = dest.GetPixels32();
  bool any = false;
  for (int y = sy0; y < sy1; ++y) {
    int ty = destY + (y - sy0);
    if (ty < 0 || ty >= dest.height()) continue;
    for (int x = sx0; x < sx1; ++x) {
      int tx = destX + (x - sx0);
      if (tx < 0 || tx >= dest.width()) continue;
      Color32 c = fb.GetPixel(x, y);
      if (dest.format() == TextureFormat::RGB24) c.a = 255;
      px[static_cast<size_t>(ty) * dest.width() + tx] = c;
      any = true;
    }
  }
  if (any) dest.SetPixels32(px);
  return any;
}

std::shared_ptr<Texture2D> ScreenCapture::CaptureScreenshotAsTexture(const FrameBuffer& fb) {
  auto tex =
      std::make_shared<Texture2D>(std::max(1, fb.width()), std::max(1, fb.height()), TextureFormat::RGB24, false);
  ReadPixels(*tex, {0, 0, static_cast<float>(fb.width()), static_cast<float>(fb.height())}, 0, 0, fb);
  return tex;
}

}  // namespace engine
