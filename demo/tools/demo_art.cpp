#include "demo/tools/demo_art.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <system_error>

#include "demo/tools/demo_intro.h"

// Static, so a program that also links the engine's own copy of the writer sees no clash.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace demo_art {

namespace fs = std::filesystem;

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Rgba {
  double r, g, b, a;
};

constexpr Rgba kItemFill = {kItemIconFill[0] / 255.0, kItemIconFill[1] / 255.0, kItemIconFill[2] / 255.0, 1};

// A picture as a function of the pixel centre in [0, 1] coordinates (y down).
using Shader = std::function<Rgba(double x, double y, int w, int h)>;

uint8_t Byte(double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

std::vector<uint8_t> Draw(int w, int h, const Shader& shade) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Rgba c = shade((x + 0.5) / w, (y + 0.5) / h, w, h);
      uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
      p[0] = Byte(c.r), p[1] = Byte(c.g), p[2] = Byte(c.b), p[3] = Byte(c.a);
    }
  return px;
}

// Coverage of a shape edge at signed distance `d` pixels (negative inside), one pixel of smoothing.
double Cover(double d) { return std::clamp(0.5 - d, 0.0, 1.0); }

// Signed distance in pixels to a rounded rectangle filling the picture.
double RoundRect(double x, double y, int w, int h, double radius) {
  double px = std::abs(x * w - w / 2.0) - (w / 2.0 - radius);
  double py = std::abs(y * h - h / 2.0) - (h / 2.0 - radius);
  double outside = std::hypot(std::max(px, 0.0), std::max(py, 0.0));
  return outside + std::min(std::max(px, py), 0.0) - radius;
}

double Segment(double x, double y, double ax, double ay, double bx, double by) {
  double dx = bx - ax, dy = by - ay;
  double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(x - ax - t * dx, y - ay - t * dy);
}

Rgba Mix(Rgba a, Rgba b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Rgba Button(double x, double y, int w, int h) {
  double d = RoundRect(x, y, w, h, 26);
  Rgba body = Mix({0.36, 0.62, 0.98, 1}, {0.12, 0.32, 0.72, 1}, y);
  Rgba rim = {0.85, 0.93, 1, 1};
  Rgba c = d > -5 ? rim : body;
  c.a = Cover(d);
  return c;
}

Rgba Panel(double x, double y, int w, int h) {
  double d = RoundRect(x, y, w, h, 36);
  Rgba c = Mix({0.16, 0.19, 0.30, 0.96}, {0.08, 0.09, 0.16, 0.96}, y);
  if (d > -6) c = {0.55, 0.62, 0.85, 1};
  c.a *= Cover(d);
  return c;
}

Rgba Knob(double x, double y, int w, int) {
  double r = w / 2.0;
  double d = std::hypot(x * w - r, y * w - r) - (r - 1);
  Rgba c = Mix({1, 1, 1, 1}, {0.75, 0.8, 0.9, 1}, y);
  c.a = Cover(d);
  return c;
}

Rgba Check(double x, double y, int w, int h) {
  double box = RoundRect(x, y, w, h, 12);
  double px = x * w, py = y * h;
  double mark = std::min(Segment(px, py, w * 0.22, h * 0.52, w * 0.42, h * 0.74),
                         Segment(px, py, w * 0.42, h * 0.74, w * 0.8, h * 0.28)) -
                w * 0.08;
  Rgba c = Mix({0.2, 0.7, 0.35, 1}, {1, 1, 1, 1}, Cover(mark));
  c.a = Cover(box);
  return c;
}

Rgba Star(double x, double y, int w, int) {
  // Distance to a five-pointed star outline through its ten corners.
  double cx = w / 2.0, px = x * w - cx, py = y * w - cx;
  double outer = w * 0.47, inner = outer * 0.42, d = 1e9;
  bool inside = false;
  for (int i = 0; i < 10; ++i) {
    auto corner = [&](int k, double& ox, double& oy) {
      double a = -kPi / 2 + k * kPi / 5, r = (k % 2) ? inner : outer;
      ox = r * std::cos(a), oy = r * std::sin(a);
    };
    double ax, ay, bx, by;
    corner(i, ax, ay);
    corner(i + 1, bx, by);
    d = std::min(d, Segment(px, py, ax, ay, bx, by));
    if ((ay > py) != (by > py) && px < ax + (py - ay) * (bx - ax) / (by - ay)) inside = !inside;
  }
  Rgba c = Mix({1, 0.92, 0.35, 1}, {1, 0.6, 0.1, 1}, y);
  c.a = Cover(inside ? -d : d);
  return c;
}

// A night sky: a deterministic scatter of stars over a gradient.
Rgba Loading(double x, double y, int w, int h) {
  Rgba c = Mix({0.05, 0.06, 0.18, 1}, {0.22, 0.12, 0.32, 1}, y);
  int gx = static_cast<int>(x * w) / 24, gy = static_cast<int>(y * h) / 24;
  uint32_t s = static_cast<uint32_t>(gx * 73856093u) ^ static_cast<uint32_t>(gy * 19349663u);
  s = s * 1103515245u + 12345u;
  if ((s >> 16) % 7 == 0) {
    double sx = (gx + ((s >> 4) % 24) / 24.0) * 24, sy = (gy + ((s >> 9) % 24) / 24.0) * 24;
    double glow = std::max(0.0, 1.0 - std::hypot(x * w - sx, y * h - sy) / 2.5);
    c = Mix(c, {1, 1, 0.9, 1}, glow);
  }
  return c;
}

// Chat icons: a flat fill with a rim, so the middle of each shows exactly its fill colour (the
// demo's test looks for it in the gap the text leaves).
Rgba Icon(double x, double y, int w, int h, Rgba fill, double radius) {
  double d = RoundRect(x, y, w, h, radius);
  Rgba c = d > -4 ? Rgba{1, 1, 1, 1} : fill;
  c.a = Cover(d);
  return c;
}
Rgba ItemIcon(double x, double y, int w, int h) { return Icon(x, y, w, h, kItemFill, 10); }
Rgba GearIcon(double x, double y, int w, int h) { return Icon(x, y, w, h, {0.95, 0.55, 0.15, 1}, 4); }
Rgba EmojiIcon(double x, double y, int w, int h) {
  Rgba c = Icon(x, y, w, h, {1, 0.85, 0.2, 1}, w / 2.0);
  // Two eyes and a smile, away from the middle.
  double px = x * w, py = y * h;
  double eyes = std::min(std::hypot(px - w * 0.35, py - h * 0.35), std::hypot(px - w * 0.65, py - h * 0.35)) - w * 0.07;
  double smile = std::abs(std::hypot(px - w * 0.5, py - h * 0.45) - w * 0.25) - w * 0.04;
  if (py < h * 0.6) smile = 1e9;
  return Mix(c, {0.3, 0.15, 0.05, c.a}, Cover(std::min(eyes, smile)));
}

// A soft round spark for the burst: white, its alpha falling off from the middle (the additive
// material brightens by colour times alpha).
Rgba Spark(double x, double y, int, int) {
  double r = std::hypot(x - 0.5, y - 0.5) * 2;
  double a = std::clamp(1 - r, 0.0, 1.0);
  return {1, 1, 1, a * a};
}

// Diagonal stripes that tile: the period divides the picture's size both ways, so a repeat-wrapped
// scroll shows no seam.
Rgba Stripes(double x, double y, int w, int h) {
  int k = (static_cast<int>(x * w) + static_cast<int>(y * h)) % 32;
  return k < 16 ? Rgba{0.15, 0.75, 0.8, 1} : Rgba{0.1, 0.25, 0.55, 1};
}

// The backdrop's sun: a pure white disc (the only thing bright enough to bloom), one pixel of edge.
Rgba Sun(double x, double y, int w, int) {
  double r = w / 2.0;
  return {1, 1, 1, Cover(std::hypot(x * w - r, y * w - r) - (r - 1))};
}

std::vector<uint8_t> Picture(int w, int h, const Shader& shade) { return EncodePng(w, h, Draw(w, h, shade)); }

// A sine tone per note with a short attack and an exponential decay.
std::vector<int16_t> Tones(const std::vector<double>& freqs, double noteSeconds, double decay, int rate) {
  std::vector<int16_t> out;
  const int n = static_cast<int>(noteSeconds * rate);
  for (double f : freqs)
    for (int i = 0; i < n; ++i) {
      double t = static_cast<double>(i) / rate;
      double env = std::min(1.0, t / 0.005) * std::exp(-t * decay);
      double v = 0.6 * env * (std::sin(2 * kPi * f * t) + 0.25 * std::sin(4 * kPi * f * t));
      out.push_back(static_cast<int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767)));
    }
  return out;
}

// A spoken-sounding phrase: per syllable a voiced source (the harmonics of a gliding pitch) shaped
// by three vowel formants, with a soft onset and release, and short pauses between syllables.
std::vector<int16_t> Speech(int rate) {
  struct Syllable {
    double f1, f2, f3;  // formant centres (Hz)
    double pitchFrom, pitchTo;
    double seconds;
  };
  // Roughly "a-i-o" with a falling intonation at the end, as a greeting.
  const Syllable syllables[] = {
      {750, 1200, 2500, 190, 220, 0.14}, {300, 2300, 3000, 220, 200, 0.12}, {500, 900, 2400, 200, 150, 0.18}};
  constexpr double kBandwidth = 90, kPause = 0.04;
  std::vector<double> raw;
  for (const Syllable& s : syllables) {
    const int n = static_cast<int>(s.seconds * rate);
    double phase = 0;
    for (int i = 0; i < n; ++i) {
      const double u = static_cast<double>(i) / n;
      const double pitch = s.pitchFrom + (s.pitchTo - s.pitchFrom) * u;
      phase += 2 * kPi * pitch / rate;
      double v = 0;
      for (int k = 1; k * pitch < 4000; ++k) {
        const double f = k * pitch;
        auto peak = [&](double centre, double gain) {
          const double x = (f - centre) / kBandwidth;
          return gain / (1 + x * x);
        };
        // The source falls off with frequency; the formants lift the harmonics near them.
        v += (peak(s.f1, 1.0) + peak(s.f2, 0.6) + peak(s.f3, 0.3)) / k * std::sin(k * phase);
      }
      raw.push_back(v * std::sin(kPi * u));
    }
    raw.insert(raw.end(), static_cast<size_t>(kPause * rate), 0.0);
  }
  double peak = 0;
  for (double v : raw) peak = std::max(peak, std::abs(v));
  std::vector<int16_t> out;
  for (double v : raw) out.push_back(static_cast<int16_t>(std::lround(0.6 * v / peak * 32767)));
  return out;
}

void PutLE(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

bool WriteFileAtomically(const fs::path& file, const std::vector<uint8_t>& bytes, std::string& error) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec) {
    error = "cannot create the folder " + file.parent_path().string() + ": " + ec.message();
    return false;
  }
  fs::path tmp = file;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
      error = "cannot write " + tmp.string();
      fs::remove(tmp, ec);
      return false;
    }
  }
  fs::rename(tmp, file, ec);
  if (ec) {
    error = "cannot move " + tmp.string() + " to " + file.string() + ": " + ec.message();
    fs::remove(tmp, ec);
    return false;
  }
  return true;
}

}  // namespace

std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint8_t>& rgba) {
  std::vector<uint8_t> out;
  auto append = [](void* ctx, void* data, int size) {
    auto* v = static_cast<std::vector<uint8_t>*>(ctx);
    v->insert(v->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  };
  stbi_write_png_to_func(append, &out, width, height, 4, rgba.data(), width * 4);
  return out;
}

std::vector<uint8_t> EncodeWav(const std::vector<int16_t>& samples, int rate) {
  const uint32_t data = static_cast<uint32_t>(samples.size() * 2);
  std::vector<uint8_t> out;
  for (char ch : std::string("RIFF")) out.push_back(static_cast<uint8_t>(ch));
  PutLE(out, 36 + data, 4);
  for (char ch : std::string("WAVEfmt ")) out.push_back(static_cast<uint8_t>(ch));
  PutLE(out, 16, 4);                               // format chunk size
  PutLE(out, 1, 2);                                // PCM
  PutLE(out, 1, 2);                                // mono
  PutLE(out, static_cast<uint32_t>(rate), 4);      // frames per second
  PutLE(out, static_cast<uint32_t>(rate) * 2, 4);  // bytes per second
  PutLE(out, 2, 2);                                // bytes per frame
  PutLE(out, 16, 2);                               // bits per sample
  for (char ch : std::string("data")) out.push_back(static_cast<uint8_t>(ch));
  PutLE(out, data, 4);
  for (int16_t s : samples) PutLE(out, static_cast<uint16_t>(s), 2);
  return out;
}

std::vector<ArtFile> MakeAll() {
  constexpr int kRate = 22050;
  return {
      // Drawn at about the size they are shown on a 1080x1920 screen, so they are not magnified.
      {"bundles/ui_common/btn.png", Picture(440, 128, Button)},
      {"bundles/ui_common/panel.png", Picture(585, 1020, Panel)},
      {"bundles/ui_common/knob.png", Picture(96, 96, Knob)},
      {"bundles/ui_common/check.png", Picture(80, 80, Check)},
      {"bundles/fx_star/star.png", Picture(128, 128, Star)},
      {"bundles/fx_burst/spark.png", Picture(32, 32, Spark)},
      {"bundles/fx_scene/stripes.png", Picture(64, 64, Stripes)},
      {"bundles/fx_scene/sun.png", Picture(64, 64, Sun)},
      {"zzq_res/zzq_loading.png", Picture(360, 640, Loading)},
      // The chat screen's inline pictures, one sprite bundle per picture family.
      {"bundles/tex_item/item_1001.png", Picture(64, 64, ItemIcon)},
      {"bundles/tex_arm/Gear_2001.png", Picture(64, 64, GearIcon)},
      {"bundles/tex_emoji/emoji_1.png", Picture(64, 64, EmojiIcon)},
      {"bundles/audio_ui/click.wav", EncodeWav(Tones({1320}, 0.09, 45, kRate), kRate)},
      {"bundles/audio_ui/jingle.wav", EncodeWav(Tones({523.25, 659.25, 783.99, 1046.5}, 0.3, 6, kRate), kRate)},
      // The music: a slow arpeggio that loops (the sound manager's default track "bgm").
      {"bundles/audio_bgm_bgm/bgm.wav",
       EncodeWav(Tones({261.63, 329.63, 392.0, 523.25, 392.0, 329.63}, 0.4, 1.5, kRate), kRate)},
      // A line of speech: its "PY_" name is what sends the sound manager to the bundle "audio_py".
      {"bundles/audio_py/PY_welcome.wav", EncodeWav(Speech(kRate), kRate)},
  };
}

bool WriteAll(const fs::path& root, std::string& error) {
  for (const ArtFile& f : MakeAll())
    if (!WriteFileAtomically(root / f.path, f.bytes, error)) return false;
  return WriteIntro(root, error);
}

}  // namespace demo_art
