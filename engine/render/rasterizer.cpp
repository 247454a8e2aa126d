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

namespace {

inline Color32 Sample(const Texture2D& t, float uu, float vv, TextureFilter filter, TextureWrap wrap) {
  int w = t.width(), h = t.height();
  if (w <= 0 || h <= 0) return {255, 255, 255, 255};
  if (filter == TextureFilter::Point)
    return Fetch(t, WrapIndex(FloorIndex(uu * w), w, wrap), WrapIndex(FloorIndex(vv * h), h, wrap));
  float fx = uu * w - 0.5f, fy = vv * h - 0.5f;
  int x0 = FloorIndex(fx), y0 = FloorIndex(fy);
  // 8-bit weights: exact enough for colour bytes and much cheaper than float rounding per channel.
  // A NaN or huge coordinate gets index 0 and weight 0 (the clamp below keeps the weights in range).
  int ax = std::clamp(static_cast<int>((fx - static_cast<float>(x0)) * 256), 0, 255);
  int ay = std::clamp(static_cast<int>((fy - static_cast<float>(y0)) * 256), 0, 255);
  if (!(fx == fx)) ax = 0;
  if (!(fy == fy)) ay = 0;
  int xa, xb, ya, yb;
  if (x0 >= 0 && x0 + 1 < w) {
    xa = x0, xb = x0 + 1;
  } else {
    xa = WrapIndex(x0, w, wrap), xb = WrapIndex(x0 + 1, w, wrap);
  }
  if (y0 >= 0 && y0 + 1 < h) {
    ya = y0, yb = y0 + 1;
  } else {
    ya = WrapIndex(y0, h, wrap), yb = WrapIndex(y0 + 1, h, wrap);
  }
  int w00 = (256 - ax) * (256 - ay), w10 = ax * (256 - ay), w01 = (256 - ax) * ay, w11 = ax * ay;
  if (t.format() == TextureFormat::RGBA32) {
    const uint8_t* d = t.rawData().data();
    const uint8_t* p00 = d + (static_cast<size_t>(ya) * w + xa) * 4;
    const uint8_t* p10 = d + (static_cast<size_t>(ya) * w + xb) * 4;
    const uint8_t* p01 = d + (static_cast<size_t>(yb) * w + xa) * 4;
    const uint8_t* p11 = d + (static_cast<size_t>(yb) * w + xb) * 4;
    auto mix = [&](int k) {
      return static_cast<uint8_t>((p00[k] * w00 + p10[k] * w10 + p01[k] * w01 + p11[k] * w11 + 32768) >> 16);
    };
    return {mix(0), mix(1), mix(2), mix(3)};
  }
  Color32 c00 = Fetch(t, xa, ya), c10 = Fetch(t, xb, ya), c01 = Fetch(t, xa, yb), c11 = Fetch(t, xb, yb);
  auto mix = [&](uint8_t p00, uint8_t p10, uint8_t p01, uint8_t p11) {
    return static_cast<uint8_t>((p00 * w00 + p10 * w10 + p01 * w01 + p11 * w11 + 32768) >> 16);
  };
  return {mix(c00.r, c10.r, c01.r, c11.r), mix(c00.g, c10.g, c01.g, c11.g), mix(c00.b, c10.b, c01.b, c11.b),
          mix(c00.a, c10.a, c01.a, c11.a)};
}

}  // namespace

Color32 SampleTexture(const Texture2D& t, Vector2 uv, TextureFilter filter, TextureWrap wrap) {
  return Sample(t, uv.x, uv.y, filter, wrap);
}

namespace {

// The triangle's three edges, evaluated exactly at pixel centres so that two triangles sharing an
// edge agree on every pixel of it.
struct Edges {
  const RasterVertex* v[3];
  bool own[3];
  bool Inside(int e, float px, float py) const {
    const RasterVertex *a = v[(e + 1) % 3], *b = v[(e + 2) % 3];
    float w = Edge(a->x, a->y, b->x, b->y, px, py);
    return w > 0 || (w == 0 && own[e]);
  }
  bool InsideAll(float px, float py) const { return Inside(0, px, py) && Inside(1, px, py) && Inside(2, px, py); }
  // Narrows [lo, hi) on row `py` to the pixels inside edge e. Inside is monotone along a row, so the
  // analytic crossing only seeds the search and the exact test settles the ends.
  void Clip(int e, float py, int& lo, int& hi) const {
    if (lo >= hi) return;
    const RasterVertex *a = v[(e + 1) % 3], *b = v[(e + 2) % 3];
    float dy = b->y - a->y;  // dW/dpx = -dy
    auto in = [&](int x) { return Inside(e, x + 0.5f, py); };
    if (dy == 0) {
      if (!in(lo)) hi = lo;
      return;
    }
    float cross = a->x + (b->x - a->x) * (py - a->y) / dy - 0.5f;
    int c = ClampToInt(std::floor(cross), lo - 1, hi);
    if (dy < 0) {  // inside to the right of the crossing
      int s = std::max(c, lo);
      while (s < hi && !in(s)) ++s;
      while (s > lo && in(s - 1)) --s;
      lo = s;
    } else {  // inside to the left
      int s = std::clamp(c + 1, lo, hi);
      while (s > lo && !in(s - 1)) --s;
      while (s < hi && in(s)) ++s;
      hi = s;
    }
  }
};

}  // namespace

void DrawTriangle(FrameBuffer& fb, const RasterVertex (&in)[3], const DrawState& st) {
  Edges E;
  E.v[0] = &in[0], E.v[1] = &in[1], E.v[2] = &in[2];
  const RasterVertex** v = E.v;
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
  for (int e = 0; e < 3; ++e) {
    const RasterVertex *a = v[(e + 1) % 3], *b = v[(e + 2) % 3];
    E.own[e] = OwnsBoundary(a->x, a->y, b->x, b->y);
  }
  // Attributes are affine in screen space: value = base + dx * px + dy * py. Perspective ones are
  // carried divided by depth and divided back per pixel.
  float inv = 1.0f / area;
  auto plane = [&](float a0, float a1, float a2, float& dx, float& dy, float& base) {
    // Barycentric weight of vertex i is Edge(opposite edge)/area.
    float ex[3], ey[3], ec[3];
    for (int i = 0; i < 3; ++i) {
      const RasterVertex *a = v[(i + 1) % 3], *b = v[(i + 2) % 3];
      ex[i] = -(b->y - a->y) * inv;
      ey[i] = (b->x - a->x) * inv;
      ec[i] = (-(b->x - a->x) * a->y + (b->y - a->y) * a->x) * inv;
    }
    dx = a0 * ex[0] + a1 * ex[1] + a2 * ex[2];
    dy = a0 * ey[0] + a1 * ey[1] + a2 * ey[2];
    base = a0 * ec[0] + a1 * ec[1] + a2 * ec[2];
  };
  bool flatColor = v[0]->color == v[1]->color && v[1]->color == v[2]->color;
  bool flatW = v[0]->invW == v[1]->invW && v[1]->invW == v[2]->invW;
  const Texture2D* tex = st.texture;
  float wv[3];
  for (int i = 0; i < 3; ++i) wv[i] = flatW ? 1 : v[i]->invW;
  // Planes: u, v (times invW when perspective), invW, r, g, b, a.
  float P[7][3] = {};  // colour planes stay unused with a flat colour
  plane(v[0]->uv.x * wv[0], v[1]->uv.x * wv[1], v[2]->uv.x * wv[2], P[0][0], P[0][1], P[0][2]);
  plane(v[0]->uv.y * wv[0], v[1]->uv.y * wv[1], v[2]->uv.y * wv[2], P[1][0], P[1][1], P[1][2]);
  plane(wv[0], wv[1], wv[2], P[2][0], P[2][1], P[2][2]);
  if (!flatColor) {
    plane(v[0]->color.r, v[1]->color.r, v[2]->color.r, P[3][0], P[3][1], P[3][2]);
    plane(v[0]->color.g, v[1]->color.g, v[2]->color.g, P[4][0], P[4][1], P[4][2]);
    plane(v[0]->color.b, v[1]->color.b, v[2]->color.b, P[5][0], P[5][1], P[5][2]);
    plane(v[0]->color.a, v[1]->color.a, v[2]->color.a, P[6][0], P[6][1], P[6][2]);
  }
  Color32 flat = v[0]->color.ToColor32();
  for (int y = y0; y < y1; ++y) {
    float py = static_cast<float>(y) + 0.5f;
    int lo = x0, hi = x1;
    for (int e = 0; e < 3; ++e) E.Clip(e, py, lo, hi);
    if (lo >= hi) continue;
    uint8_t* rowp = fb.row(y);
    for (int x = lo; x < hi; ++x) {
      float px = static_cast<float>(x) + 0.5f;
      int r, g, bl, al;
      if (flatColor) {
        r = flat.r, g = flat.g, bl = flat.b, al = flat.a;
      } else {
        auto at = [&](int k) { return P[k][0] * px + P[k][1] * py + P[k][2]; };
        Color32 c32 = Color(at(3), at(4), at(5), at(6)).ToColor32();
        r = c32.r, g = c32.g, bl = c32.b, al = c32.a;
      }
      if (tex) {
        float u = P[0][0] * px + P[0][1] * py + P[0][2], vv = P[1][0] * px + P[1][1] * py + P[1][2];
        if (!flatW) {
          float iw = P[2][0] * px + P[2][1] * py + P[2][2];
          u /= iw, vv /= iw;
        }
        Color32 s = Sample(*tex, u, vv, st.filter, st.wrap);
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
