/*
 * Post-processes a camera's part of the frame on the CPU. ApplyImageEffects copies that rectangle
 * into a pooled target, hands it from effect to effect and writes the last result back.
 * Graphics::Blit finds a material's shader by name and runs one of its passes, which sample the
 * source at positions mapped from each destination pixel. The target pool and the shader table are
 * shared by the whole program, and every target taken from the pool has to be released to be
 * reused.
 */
#include "engine/render/image_effect.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>

#include "engine/assets/material.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/frame_buffer.h"

namespace engine {

namespace {

// Free targets oldest first; a screen that changes size leaves targets nobody asks for again, so only
// the most recently released are kept.
constexpr size_t kMaxFreeTargets = 32;
// A target is in one list at a time. The active list holds a reference too, so a target that is
// never released stays alive until ReleaseAllTemporary.
struct TempPool {
  std::vector<std::shared_ptr<RenderTexture>> free;
  std::vector<std::shared_ptr<RenderTexture>> active;
};
TempPool& Pool() {
  static TempPool p;
  return p;
}

// Registering a name again destroys the shader it held, so a pointer from Shader::Find must not be
// kept across that.
std::map<std::string, std::unique_ptr<Shader>>& Shaders() {
  static std::map<std::string, std::unique_ptr<Shader>> s;
  return s;
}

inline uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 255.0f))); }

// Bilinear sample of an RGBA32 picture at (x, y) in its pixel units (centres at +0.5), clamped.
struct Sample {
  // Channels stay on the 0 to 255 scale, unrounded, until ToByte.
  float r, g, b, a;
};
inline Sample Bilinear(const RenderTexture& t, float x, float y) {
  int w = t.width(), h = t.height();
  float fx = x - 0.5f, fy = y - 0.5f;
  int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
  float ax = fx - x0, ay = fy - y0;
  // Clamping both neighbours repeats the edge pixel outwards: x = 0.25 gives x0 = -1, so xa and xb
  // are both 0 and the weight no longer matters.
  int xa = std::clamp(x0, 0, w - 1), xb = std::clamp(x0 + 1, 0, w - 1);
  int ya = std::clamp(y0, 0, h - 1), yb = std::clamp(y0 + 1, 0, h - 1);
  const uint8_t* d = t.data();
  const uint8_t* p00 = d + (static_cast<size_t>(ya) * w + xa) * 4;
  const uint8_t* p10 = d + (static_cast<size_t>(ya) * w + xb) * 4;
  const uint8_t* p01 = d + (static_cast<size_t>(yb) * w + xa) * 4;
  const uint8_t* p11 = d + (static_cast<size_t>(yb) * w + xb) * 4;
  float c[4];
  for (int k = 0; k < 4; ++k) {
    float top = p00[k] + (p10[k] - p00[k]) * ax, bottom = p01[k] + (p11[k] - p01[k]) * ax;
    c[k] = top + (bottom - top) * ay;
  }
  return {c[0], c[1], c[2], c[3]};
}

// Calls f(x, y, sx, sy) for every destination pixel with its centre in the source's pixel units.
template <class F>
void ForEachMapped(const RenderTexture& src, const RenderTexture& dst, F f) {
  // Halving a width of 4 gives kx = 2, so destination pixel 0 samples at 1.0, the border of source
  // pixels 0 and 1, and Bilinear weighs them equally. That is how Downsample averages a 2 × 2 box
  // at exact halves.
  float kx = static_cast<float>(src.width()) / dst.width(), ky = static_cast<float>(src.height()) / dst.height();
  for (int y = 0; y < dst.height(); ++y)
    for (int x = 0; x < dst.width(); ++x) f(x, y, (x + 0.5f) * kx, (y + 0.5f) * ky);
}

// Pixels at or above the threshold pass whole, a quarter below it they fade out; scaled by intensity.
void BrightPass(const RenderTexture& src, RenderTexture& dst, const Material& m) {
  float threshold = m.GetFloat("_Threshold"), intensity = m.GetFloat("_Intensity");
  uint8_t* out = dst.data();
  ForEachMapped(src, dst, [&](int x, int y, float sx, float sy) {
    Sample s = Bilinear(src, sx, sy);
    float bright = std::max({s.r, s.g, s.b}) / 255.0f;
    // With a threshold of 0.75, a brightness of 0.625 gives (0.625 - 0.5) / 0.25 = 0.5, so half
    // the colour passes before intensity. One factor for all three channels keeps their
    // proportions until ToByte clamps.
    float k = std::clamp((bright - (threshold - 0.25f)) / 0.25f, 0.0f, 1.0f) * intensity;
    uint8_t* d = out + (static_cast<size_t>(y) * dst.width() + x) * 4;
    d[0] = ToByte(s.r * k), d[1] = ToByte(s.g * k), d[2] = ToByte(s.b * k), d[3] = 255;
  });
}

void Downsample(const RenderTexture& src, RenderTexture& dst, const Material&) {
  uint8_t* out = dst.data();
  ForEachMapped(src, dst, [&](int x, int y, float sx, float sy) {
    Sample s = Bilinear(src, sx, sy);
    uint8_t* d = out + (static_cast<size_t>(y) * dst.width() + x) * 4;
    d[0] = ToByte(s.r), d[1] = ToByte(s.g), d[2] = ToByte(s.b), d[3] = ToByte(s.a);
  });
}

// dst = scaled src + scaled tex (clamped); alpha from src.
void AddScaled(const RenderTexture& src, const Texture2D* tex, RenderTexture& dst) {
  // Null both for no texture and for one that is not a RenderTexture; then nothing is added and
  // src is only scaled.
  const auto* add = dynamic_cast<const RenderTexture*>(tex);
  uint8_t* out = dst.data();
  // The added picture has its own scale, since its size may differ from both src and dst.
  float kx = add ? static_cast<float>(add->width()) / dst.width() : 0;
  float ky = add ? static_cast<float>(add->height()) / dst.height() : 0;
  ForEachMapped(src, dst, [&](int x, int y, float sx, float sy) {
    Sample s = Bilinear(src, sx, sy);
    Sample b{0, 0, 0, 0};
    if (add) b = Bilinear(*add, (x + 0.5f) * kx, (y + 0.5f) * ky);
    uint8_t* d = out + (static_cast<size_t>(y) * dst.width() + x) * 4;
    d[0] = ToByte(s.r + b.r), d[1] = ToByte(s.g + b.g), d[2] = ToByte(s.b + b.b), d[3] = ToByte(s.a);
  });
}

void Upsample(const RenderTexture& src, RenderTexture& dst, const Material& m) {
  AddScaled(src, m.GetTexture("_BloomTex").get(), dst);
}

}  // namespace

RenderTexture::RenderTexture(int width, int height)
    : Texture2D(std::max(width, 1), std::max(height, 1), TextureFormat::RGBA32, false) {}

Color32 RenderTexture::Get(int x, int y) const {
  x = std::clamp(x, 0, width() - 1), y = std::clamp(y, 0, height() - 1);
  const uint8_t* p = data() + (static_cast<size_t>(y) * width() + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

void RenderTexture::Fill(Color32 c) {
  uint8_t* p = data();
  size_t n = static_cast<size_t>(width()) * height();
  for (size_t i = 0; i < n; ++i, p += 4) p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
}

// A reused target still holds its previous pixels, so the caller must overwrite all of it or fill
// it first.
std::shared_ptr<RenderTexture> RenderTexture::GetTemporary(int width, int height) {
  width = std::max(width, 1), height = std::max(height, 1);
  TempPool& p = Pool();
  std::shared_ptr<RenderTexture> rt;
  // Searching from the back takes the most recently released match, which leaves sizes no longer
  // in use to drift to the front, where ReleaseTemporary evicts them.
  auto it = std::find_if(p.free.rbegin(), p.free.rend(),
                         [&](const auto& t) { return t->width() == width && t->height() == height; });
  if (it != p.free.rend()) {
    rt = std::move(*it);
    // A reverse iterator's base() is one past its element, so next(it).base() points at the
    // element itself.
    p.free.erase(std::next(it).base());
  } else {
    rt = std::make_shared<RenderTexture>(width, height);
  }
  p.active.push_back(rt);
  return rt;
}

void RenderTexture::ReleaseTemporary(const std::shared_ptr<RenderTexture>& target) {
  // A copy: `target` may be an element of the active list itself, which the erase below destroys.
  const std::shared_ptr<RenderTexture> rt = target;
  if (!rt) return;
  TempPool& p = Pool();
  auto it = std::find(p.active.begin(), p.active.end(), rt);
  // This also makes a second release harmless: the target has left the active list, so it cannot
  // enter the free list twice and be handed to two users.
  if (it == p.active.end()) return;
  p.active.erase(it);
  p.free.push_back(rt);
  if (p.free.size() > kMaxFreeTargets) p.free.erase(p.free.begin());
}

int RenderTexture::pooledCount() { return static_cast<int>(Pool().free.size()); }
int RenderTexture::activeTemporaryCount() { return static_cast<int>(Pool().active.size()); }
// Targets still held by callers live on through their own references; releasing them afterwards is
// ignored.
void RenderTexture::ReleaseAllTemporary() {
  Pool().free.clear();
  Pool().active.clear();
}

const Shader* Shader::Find(const std::string& name) {
  RegisterBuiltinShaders();
  auto it = Shaders().find(name);
  return it == Shaders().end() ? nullptr : it->second.get();
}

void Shader::Register(std::string name, std::vector<ShaderPass> passes) {
  Shaders()[name] = std::make_unique<Shader>(name, std::move(passes));
}

void RegisterBuiltinShaders() {
  static bool done = false;
  if (done) return;
  done = true;
  // The position in this list is the pass index that Blit takes, so the order must not change.
  Shader::Register(kBloomShader, {BrightPass, Downsample, Upsample, [](const RenderTexture& s, RenderTexture& d,
                                                                       const Material& m) {
                     AddScaled(s, m.GetTexture("_BloomTex").get(), d);
                   }});
}

// src and dst must be different pictures, because the passes read neighbouring source pixels while
// they write.
bool Graphics::Blit(const RenderTexture& src, RenderTexture& dst, const Material* material, int pass) {
  const Shader* sh = material ? Shader::Find(material->shader()) : nullptr;
  if (!sh || pass < 0 || pass >= sh->passCount()) {
    Copy(src, dst);
    // Without a material the plain copy is what was asked for and counts as success.
    return material == nullptr;
  }
  sh->pass(pass)(src, dst, *material);
  return true;
}

void Graphics::Copy(const RenderTexture& src, RenderTexture& dst) {
  if (src.width() == dst.width() && src.height() == dst.height()) {
    std::copy(src.data(), src.data() + static_cast<size_t>(src.width()) * src.height() * 4, dst.data());
    return;
  }
  uint8_t* out = dst.data();
  for (int y = 0; y < dst.height(); ++y)
    for (int x = 0; x < dst.width(); ++x) {
      // Integer scaling stays within the source because x < dst.width(): widening 2 to 4 reads
      // columns 0, 0, 1, 1.
      Color32 c = src.Get(x * src.width() / dst.width(), y * src.height() / dst.height());
      uint8_t* d = out + (static_cast<size_t>(y) * dst.width() + x) * 4;
      d[0] = c.r, d[1] = c.g, d[2] = c.b, d[3] = c.a;
    }
}

std::vector<std::pair<int, int>> BloomDownSizes(int w, int h) {
  std::vector<std::pair<int, int>> out;
  // For 100 × 20 this gives 50 × 10, 25 × 5, 12 × 2, 6 × 1, 3 × 1 and 1 × 1.
  for (int d = 2; d <= 64; d *= 2) out.emplace_back(std::max(w / d, 1), std::max(h / d, 1));
  return out;
}

bool SupportsImageEffects() { return true; }

void ApplyImageEffects(FrameBuffer& fb, Camera& camera) {
  using RT = RenderTexture;
  if (!camera.gameObject()) return;
  // Chosen before any effect runs, so one that an earlier effect disables still runs this frame.
  std::vector<ImageEffect*> effects;
  for (ImageEffect* e : camera.GetComponents<ImageEffect>())
    if (e->isActiveAndEnabled()) effects.push_back(e);
  if (effects.empty()) return;
  Rect r = camera.pixelRect();
  // Rounded outwards to cover partly touched pixels: 10.4 to 20.2 becomes columns 10 to 20, with
  // x1 = 21 exclusive.
  int x0 = std::clamp(static_cast<int>(std::floor(r.xMin())), 0, fb.width());
  int y0 = std::clamp(static_cast<int>(std::floor(r.yMin())), 0, fb.height());
  int x1 = std::clamp(static_cast<int>(std::ceil(r.xMax())), 0, fb.width());
  int y1 = std::clamp(static_cast<int>(std::ceil(r.yMax())), 0, fb.height());
  int w = x1 - x0, h = y1 - y0;
  if (w <= 0 || h <= 0) return;
  std::shared_ptr<RenderTexture> src = RenderTexture::GetTemporary(w, h);
  for (int y = 0; y < h; ++y) std::copy(fb.row(y0 + y) + x0 * 4, fb.row(y0 + y) + x1 * 4, src->data() + y * w * 4);
  for (ImageEffect* e : effects) {
    std::shared_ptr<RenderTexture> dst = RenderTexture::GetTemporary(w, h);
    // An effect that draws nothing thus passes its input on, rather than old pixels from the pool.
    Graphics::Copy(*src, *dst);
    // Counted after src and dst are taken, so the cleanup below stops before releasing them.
    size_t held = Pool().active.size();
    try {
      e->OnRenderImage(src, dst);
    } catch (const std::exception& ex) {
      // As with the other callbacks: logged, and the frame goes on with this effect's input; the
      // targets it took and could not give back are reclaimed.
      Log::Error(std::string("OnRenderImage: ") + ex.what());
      while (Pool().active.size() > held) RT::ReleaseTemporary(Pool().active.back());
      // The effect may have drawn part of dst before throwing, so the input is copied again.
      Graphics::Copy(*src, *dst);
    }
    // Releasing the input now lets the next effect reuse it as its dst, so a chain of any length
    // alternates between two targets.
    RenderTexture::ReleaseTemporary(src);
    src = dst;
  }
  for (int y = 0; y < h; ++y) std::copy(src->data() + y * w * 4, src->data() + (y + 1) * w * 4, fb.row(y0 + y) + x0 * 4);
  RenderTexture::ReleaseTemporary(src);
}

}  // namespace engine
