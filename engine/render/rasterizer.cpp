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

namespace {

inline int WrapIndex(int i, int n, TextureWrap wrap) {
  if (wrap == TextureWrap::Repeat) {
    i %= n;
    return i < 0 ? i + n : i;
  }
  return i < 0 ? 0 : (i >= n ? n - 1 : i);
}

inline Color32 Fetch(const Texture2D& t, int x, int y) {
  const uint8_t* p = t.rawData().data() + (static_cast<size_t>(y) * t.width() + x) * BytesPerPixel(t.format());
  switch (t.format()) {
    case TextureFormat::RGBA32: return {p[0], p[1], p[2], p[3]};
    case TextureFormat::RGB24: return {p[0], p[1], p[2], 255};
    case TextureFormat::Alpha8: return {255, 255, 255, p[0]};
  }
  return {255, 255, 255, 255};
}

// Float texel coordinate to an int without overflow for huge or NaN uvs; the wrap folds it back.
inline int FloorIndex(float v) {
  if (!(v > -1e9f && v < 1e9f)) return 0;
  return static_cast<int>(std::floor(v));
}

inline void BlendAdd(uint8_t* d, int r, int g, int b, int a) {
  if (a <= 0) return;
  d[0] = static_cast<uint8_t>(std::min(255, d[0] + (r * a + 127) / 255));
  d[1] = static_cast<uint8_t>(std::min(255, d[1] + (g * a + 127) / 255));
  d[2] = static_cast<uint8_t>(std::min(255, d[2] + (b * a + 127) / 255));
  d[3] = static_cast<uint8_t>(std::min(255, d[3] + a));
}

inline float Edge(float ax, float ay, float bx, float by, float px, float py) {
  return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

// Top-left rule for a counter-clockwise triangle in y-up pixels: the edge owns its boundary pixels
// when it is a left edge (going down) or a top edge (horizontal, going left).
inline bool OwnsBoundary(float ax, float ay, float bx, float by) {
  return by < ay || (by == ay && bx < ax);
}

}  // namespace

Color32 SampleTexture(const Texture2D& t, Vector2 uv, TextureFilter filter, TextureWrap wrap) {
  int w = t.width(), h = t.height();
  if (w <= 0 || h <= 0) return {255, 255, 255, 255};
  if (filter == TextureFilter::Point)
    return Fetch(t, WrapIndex(FloorIndex(uv.x * w), w, wrap), WrapIndex(FloorIndex(uv.y * h), h, wrap));
  float fx = uv.x * w - 0.5f, fy = uv.y * h - 0.5f;
  int x0 = FloorIndex(fx), y0 = FloorIndex(fy);
  float ax = std::isfinite(fx) ? fx - std::floor(fx) : 0, ay = std::isfinite(fy) ? fy - std::floor(fy) : 0;
  int xa = WrapIndex(x0, w, wrap), xb = WrapIndex(x0 + 1, w, wrap);
  int ya = WrapIndex(y0, h, wrap), yb = WrapIndex(y0 + 1, h, wrap);
  Color32 c00 = Fetch(t, xa, ya), c10 = Fetch(t, xb, ya), c01 = Fetch(t, xa, yb), c11 = Fetch(t, xb, yb);
  auto mix = [&](uint8_t p00, uint8_t p10, uint8_t p01, uint8_t p11) {
    float top = p00 + (p10 - p00) * ax, bottom = p01 + (p11 - p01) * ax;
    return static_cast<uint8_t>(std::lround(top + (bottom - top) * ay));
  };
  return {mix(c00.r, c10.r, c01.r, c11.r), mix(c00.g, c10.g, c01.g, c11.g), mix(c00.b, c10.b, c01.b, c11.b),
          mix(c00.a, c10.a, c01.a, c11.a)};
}

void DrawTriangle(FrameBuffer& fb, const RasterVertex (&in)[3], const DrawState& st) {
  const RasterVertex* v[3] = {&in[0], &in[1], &in[2]};
  float area = Edge(v[0]->x, v[0]->y, v[1]->x, v[1]->y, v[2]->x, v[2]->y);
  if (!(std::fabs(area) >= 1e-6f) || !std::isfinite(area)) return;
  if (area < 0) {
    std::swap(v[1], v[2]);
    area = -area;
  }
  float minX = std::min({v[0]->x, v[1]->x, v[2]->x}), maxX = std::max({v[0]->x, v[1]->x, v[2]->x});
  float minY = std::min({v[0]->y, v[1]->y, v[2]->y}), maxY = std::max({v[0]->y, v[1]->y, v[2]->y});
  int x0 = ClampToInt(std::floor(minX), 0, fb.width()), x1 = ClampToInt(std::ceil(maxX) + 1, 0, fb.width());
  int y0 = ClampToInt(std::floor(minY), 0, fb.height()), y1 = ClampToInt(std::ceil(maxY) + 1, 0, fb.height());
  bool own[3];
  for (int e = 0; e < 3; ++e) {
    const RasterVertex *a = v[(e + 1) % 3], *b = v[(e + 2) % 3];
    own[e] = OwnsBoundary(a->x, a->y, b->x, b->y);
  }
  // Constant vertex colour and orthographic depth are the common case (sprites, particles): skip
  // their per-pixel interpolation.
  bool flatColor = v[0]->color == v[1]->color && v[1]->color == v[2]->color;
  bool flatW = v[0]->invW == v[1]->invW && v[1]->invW == v[2]->invW;
  Color32 flat = v[0]->color.ToColor32();
  const Texture2D* tex = st.texture;
  float inv = 1.0f / area;
  for (int y = y0; y < y1; ++y) {
    uint8_t* rowp = fb.row(y);
    float py = static_cast<float>(y) + 0.5f;
    for (int x = x0; x < x1; ++x) {
      float px = static_cast<float>(x) + 0.5f;
      float w[3];
      bool inside = true;
      for (int e = 0; e < 3 && inside; ++e) {
        const RasterVertex *a = v[(e + 1) % 3], *b = v[(e + 2) % 3];
        w[e] = Edge(a->x, a->y, b->x, b->y, px, py);
        inside = w[e] > 0 || (w[e] == 0 && own[e]);
      }
      if (!inside) continue;
      float b0 = w[0] * inv, b1 = w[1] * inv, b2 = w[2] * inv;
      int r, g, bl, al;
      if (flatColor) {
        r = flat.r, g = flat.g, bl = flat.b, al = flat.a;
      } else {
        Color c = v[0]->color * b0 + v[1]->color * b1 + v[2]->color * b2;
        Color32 c32 = c.ToColor32();
        r = c32.r, g = c32.g, bl = c32.b, al = c32.a;
      }
      if (tex) {
        Vector2 uv;
        if (flatW) {
          uv = v[0]->uv * b0 + v[1]->uv * b1 + v[2]->uv * b2;
        } else {
          float iw = v[0]->invW * b0 + v[1]->invW * b1 + v[2]->invW * b2;
          uv = (v[0]->uv * (v[0]->invW * b0) + v[1]->uv * (v[1]->invW * b1) + v[2]->uv * (v[2]->invW * b2)) * (1 / iw);
        }
        Color32 s = SampleTexture(*tex, uv, st.filter, st.wrap);
        r = r * s.r / 255, g = g * s.g / 255, bl = bl * s.b / 255, al = al * s.a / 255;
      }
      uint8_t* d = rowp + x * 4;
      switch (st.blend) {
        case BlendMode::Alpha: Blend(d, r, g, bl, al); break;
        case BlendMode::Additive: BlendAdd(d, r, g, bl, al); break;
        case BlendMode::Opaque:
          d[0] = static_cast<uint8_t>(r), d[1] = static_cast<uint8_t>(g), d[2] = static_cast<uint8_t>(bl);
          d[3] = static_cast<uint8_t>(al);
          break;
      }
    }
  }
}

void FillScreenRect(FrameBuffer& fb, Rect r, Color32 c) {
  fb.FillRect(ClampToInt(std::floor(r.xMin()), 0, fb.width()), ClampToInt(std::floor(r.yMin()), 0, fb.height()),
              ClampToInt(std::ceil(r.xMax()), 0, fb.width()), ClampToInt(std::ceil(r.yMax()), 0, fb.height()), c);
}

}  // namespace engine
