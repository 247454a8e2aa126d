#include "engine/render/rasterizer.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/texture2d.h"

namespace engine {

namespace {

// Float to pixel index without undefined behaviour: scripts can hand the renderer infinite or NaN
// coordinates (a zero scale inverted, a division by zero), which must draw nothing, not crash.
inline int ClampToInt(float v, int lo, int hi) {
  if (!(v >= static_cast<float>(lo))) return lo;  // also NaN
  if (v >= static_cast<float>(hi)) return hi;
  return static_cast<int>(v);
}

// RGBA of a texture texel, nearest, clamped.
Color32 Texel(const Texture2D& t, float u, float v) {
  int w = t.width(), h = t.height();
  if (w <= 0 || h <= 0) return {255, 255, 255, 255};
  int x = ClampToInt(std::floor(u * w), 0, w - 1);
  int y = ClampToInt(std::floor(v * h), 0, h - 1);
  const uint8_t* p = t.rawData().data() + (static_cast<size_t>(y) * w + x) * BytesPerPixel(t.format());
  switch (t.format()) {
    case TextureFormat::RGBA32: return {p[0], p[1], p[2], p[3]};
    case TextureFormat::RGB24: return {p[0], p[1], p[2], 255};
    case TextureFormat::Alpha8: return {255, 255, 255, p[0]};
  }
  return {255, 255, 255, 255};
}

inline void Blend(uint8_t* d, int r, int g, int b, int a) {
  if (a <= 0) return;
  if (a >= 255) {
    d[0] = static_cast<uint8_t>(r), d[1] = static_cast<uint8_t>(g), d[2] = static_cast<uint8_t>(b), d[3] = 255;
    return;
  }
  int ia = 255 - a;
  d[0] = static_cast<uint8_t>((r * a + d[0] * ia + 127) / 255);
  d[1] = static_cast<uint8_t>((g * a + d[1] * ia + 127) / 255);
  d[2] = static_cast<uint8_t>((b * a + d[2] * ia + 127) / 255);
  d[3] = static_cast<uint8_t>(a + (d[3] * ia + 127) / 255);
}

}  // namespace

void DrawQuad(FrameBuffer& fb, const Vector2 (&c)[4], Color tint, const QuadSource& src) {
  Vector2 o = c[0], eu = c[1] - c[0], ev = c[3] - c[0];
  float det = eu.x * ev.y - eu.y * ev.x;
  if (!(std::fabs(det) >= 1e-6f) || !std::isfinite(det) || tint.a <= 0) return;
  float minX = std::min({c[0].x, c[1].x, c[2].x, c[3].x}), maxX = std::max({c[0].x, c[1].x, c[2].x, c[3].x});
  float minY = std::min({c[0].y, c[1].y, c[2].y, c[3].y}), maxY = std::max({c[0].y, c[1].y, c[2].y, c[3].y});
  int x0 = ClampToInt(std::floor(minX), 0, fb.width()), x1 = ClampToInt(std::ceil(maxX), 0, fb.width());
  int y0 = ClampToInt(std::floor(minY), 0, fb.height()), y1 = ClampToInt(std::ceil(maxY), 0, fb.height());
  Color32 t = tint.ToColor32();
  for (int y = y0; y < y1; ++y) {
    uint8_t* rowp = fb.row(y);
    float py = static_cast<float>(y) + 0.5f - o.y;
    for (int x = x0; x < x1; ++x) {
      float px = static_cast<float>(x) + 0.5f - o.x;
      // (u, v): 0..1 from the top-left corner along the top edge and down the left edge.
      float u = (px * ev.y - py * ev.x) / det, v = (eu.x * py - eu.y * px) / det;
      if (!(u >= 0 && u < 1 && v >= 0 && v < 1)) continue;  // NaN too
      int r = t.r, g = t.g, b = t.b, a = t.a;
      if (src.coverage) {
        int gx = std::min(static_cast<int>(u * src.coverageWidth), src.coverageWidth - 1);
        int gy = std::min(static_cast<int>(v * src.coverageHeight), src.coverageHeight - 1);
        a = a * src.coverage[static_cast<size_t>(gy) * src.coverageWidth + gx] / 255;
      } else if (src.texture) {
        Vector2 uv = src.uvTL + (src.uvTR - src.uvTL) * u + (src.uvBL - src.uvTL) * v;
        Color32 s = Texel(*src.texture, uv.x, uv.y);
        r = r * s.r / 255, g = g * s.g / 255, b = b * s.b / 255, a = a * s.a / 255;
      }
      Blend(rowp + x * 4, r, g, b, a);
    }
  }
}

void FillScreenRect(FrameBuffer& fb, Rect r, Color32 c) {
  fb.FillRect(ClampToInt(std::floor(r.xMin()), 0, fb.width()), ClampToInt(std::floor(r.yMin()), 0, fb.height()),
              ClampToInt(std::ceil(r.xMax()), 0, fb.width()), ClampToInt(std::ceil(r.yMax()), 0, fb.height()), c);
}

}  // namespace engine
