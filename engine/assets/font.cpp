/*
 * Opens font faces with FreeType, from owned bytes or a shared file mapping, and turns characters
 * into metrics and coverage rasters. The factories end in Open, which builds a Face holding the
 * library, the face and a share of its bytes. Metrics and rasters both go through SetSize and
 * LoadGlyph, which leave the glyph in the face's single slot, so a result must be read before the
 * next load. Even const methods change that size and slot. Metrics are cached, while rasters are
 * rendered on every call.
 */
#include "engine/assets/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>

#include "engine/core/log.h"
#include "engine/core/utf8.h"

namespace engine {

// The face's bytes: owned, or a read-only mapping of the font file.
struct Font::FaceData {
  // Used only while `map` is null.
  Bytes owned;
  void* map = nullptr;
  size_t mapLength = 0;

  ~FaceData() {
    if (map) ::munmap(map, mapLength);
  }
  const uint8_t* data() const { return map ? static_cast<const uint8_t*>(map) : owned.data(); }
  size_t size() const { return map ? mapLength : owned.size(); }
};

struct Font::Face {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  std::shared_ptr<const FaceData> bytes;  // FreeType reads from these for the face's whole life
  int face_index = 0;
  mutable int current_size = 0;

  ~Face() {
    // The face goes before the library it belongs to. `bytes` is released after this body, so the
    // data is still there while the face closes.
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
  bool SetSize(int size) const {
    // Skips FreeType's rescaling when the size is unchanged. The initial 0 matches no real size,
    // so the first call always sets one.
    if (current_size == size) return true;
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)) != 0) return false;
    current_size = size;
    return true;
  }
};

namespace {

uint64_t CacheKey(char32_t ch, int size, FontStyle style) {
  // Style takes the low 2 bits, size the next 22, the character the rest. 'A' (65) at size 16 in
  // Bold gives 65 * 2^24 + 64 + 1 = 1090519105.
  return (static_cast<uint64_t>(ch) << 24) | (static_cast<uint64_t>(size) << 2) | static_cast<uint64_t>(style);
}

bool WantsBold(FontStyle s) { return s == FontStyle::Bold || s == FontStyle::BoldAndItalic; }
bool WantsItalic(FontStyle s) { return s == FontStyle::Italic || s == FontStyle::BoldAndItalic; }

std::string Lower(std::string s) {
  // The unsigned char parameter matters: tolower is undefined for the negative values a plain char
  // can hold.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}


bool IsFontFile(const std::filesystem::path& p) {
  const std::string ext = Lower(p.extension().string());
  return ext == ".ttf" || ext == ".ttc" || ext == ".otf";
}

std::vector<std::filesystem::path> SystemFontFiles() {
  std::vector<std::filesystem::path> files;
  for (const char* dir : {"/usr/share/fonts", "/usr/local/share/fonts"}) {
    std::error_code ec;
    // A missing directory sets `ec` and the loop does not run; an error while advancing ends the
    // walk of that directory only.
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_regular_file(ec) && IsFontFile(it->path())) files.push_back(it->path());
    }
  }
  // Directory order is unspecified; sorting makes the same file win each time several match.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

Font::Font(std::string name, std::unique_ptr<Face> face) : Asset(std::move(name)), face_(std::move(face)) {}
Font::~Font() = default;

std::shared_ptr<Font> Font::Open(std::string name, std::shared_ptr<const FaceData> bytes, int faceIndex,
                                 std::string* error) {
  auto face = std::make_unique<Face>();
  // Stored before the face is opened, because FreeType reads from this memory without copying it.
  face->bytes = std::move(bytes);
  face->face_index = faceIndex;
  if (FT_Init_FreeType(&face->library) != 0) {
    if (error) *error = "FreeType could not start";
    return nullptr;
  }
  const FaceData& b = *face->bytes;
  const FT_Error e =
      FT_New_Memory_Face(face->library, b.data(), static_cast<FT_Long>(b.size()), faceIndex, &face->face);
  if (e != 0 || !face->face) {
    // Keeps ~Face from closing a face that never opened; the library is still released there.
    face->face = nullptr;
    if (error) *error = "not a readable font face (FreeType error " + std::to_string(e) + ")";
    return nullptr;
  }
  // LoadGlyph accepts outlines only, so a bitmap-only face could never deliver a glyph.
  if (!FT_IS_SCALABLE(face->face)) {
    if (error) *error = "font face has no scalable outlines";
    return nullptr;
  }
  // make_shared cannot reach the private constructor.
  return std::shared_ptr<Font>(new Font(std::move(name), std::move(face)));
}

std::shared_ptr<Font> Font::FromBytes(std::string name, Bytes bytes, std::string* error, int faceIndex) {
  auto data = std::make_shared<FaceData>();
  data->owned = std::move(bytes);
  return Open(std::move(name), std::move(data), faceIndex, error);
}

std::shared_ptr<Font> Font::FromFile(const std::string& path, std::string* error) {
  // A font file is several megabytes and the text widgets open it again and again: map it once. The
  // key holds the file's identity and time, so a file replaced under the same name is mapped anew.
  static std::mutex mu;
  // Holds a reference to each mapping, so it stays for the life of the process even after its last
  // font is gone.
  static std::map<std::string, std::shared_ptr<const FaceData>> mapped;
  std::shared_ptr<const FaceData> data;
  {
    // Held from open to map, so two threads cannot map the same file twice. The face itself is
    // opened outside the lock.
    std::lock_guard lock(mu);
    struct stat st {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // Empty files are refused here, since a mapping of length 0 is not possible.
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
      if (fd >= 0) ::close(fd);
      if (error) *error = "cannot read font file " + path;
      return nullptr;
    }
    const std::string key = path + '\n' + std::to_string(st.st_dev) + ':' + std::to_string(st.st_ino) + ':' +
                            std::to_string(st.st_size) + ':' + std::to_string(st.st_mtim.tv_sec) + '.' +
                            std::to_string(st.st_mtim.tv_nsec);
    auto& slot = mapped[key];
    if (!slot) {
      auto fresh = std::make_shared<FaceData>();
      // The mapping outlives the descriptor, which can be closed straight after.
      void* map = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (map != MAP_FAILED) {
        fresh->map = map;
        fresh->mapLength = static_cast<size_t>(st.st_size);
      }
      slot = std::move(fresh);
    }
    ::close(fd);
    data = slot;
    if (!data->map) {
      // Drops the failed entry so that a later call tries again. `slot` dangles from here on, but
      // `data` has its own reference.
      mapped.erase(key);
      if (error) *error = "cannot map font file " + path;
      return nullptr;
    }
  }
  std::string why;
  // The font is named after the file stem, and face 0 is used, so a .ttc collection yields its
  // first face.
  auto font = Open(std::filesystem::path(path).stem().string(), std::move(data), 0, &why);
  if (!font && error) *error = path + ": " + why;
  return font;
}

std::shared_ptr<Font> Font::CreateDynamicFontFromOSFont(const std::string& fontName, int size) {
  std::shared_ptr<Font> font;
  if (std::filesystem::is_regular_file(fontName)) font = FromFile(fontName);
  const auto files = font ? std::vector<std::filesystem::path>() : SystemFontFiles();
  const std::string want = Lower(fontName);
  for (const auto& f : files) {
    // File stems are compared first because that needs no file to be opened.
    if (Lower(f.stem().string()) == want) {
      font = FromFile(f.string());
      if (font) break;
    }
  }
  // Last resort: opens the files one by one in sorted order until a family name matches, which
  // also maps each file it tries.
  for (size_t i = 0; !font && i < files.size(); ++i) {
    auto candidate = FromFile(files[i].string());
    if (candidate && Lower(candidate->familyName()) == want) font = candidate;
  }
  if (!font) return nullptr;
  // FromFile returns a new Font each time, so renaming and resizing it affects no other user.
  font->set_name(fontName);
  font->set_fontSize(size);
  return font;
}

std::shared_ptr<Font> Font::GetDefault() {
  // Runs once. A failure is kept too: it is logged a single time and later calls return null
  // without another try.
  static std::shared_ptr<Font> font = [] {
    std::string error;
    auto f = FromFile(kDefaultFontPath, &error);
    if (!f) Log::Error("default font unavailable: " + error);
    return f;
  }();
  return font;
}

std::shared_ptr<Font> Font::Clone() const {
  // Opens a second FreeType library and face over the same bytes. The glyph cache starts empty,
  // and the result is null if opening fails.
  auto copy = Open(name(), face_->bytes, face_->face_index, nullptr);
  if (copy) copy->font_size_ = font_size_;
  return copy;
}

std::string Font::familyName() const { return face_->face->family_name ? face_->face->family_name : ""; }

bool Font::HasCharacter(char32_t ch) const { return FT_Get_Char_Index(face_->face, ch) != 0; }

int Font::ascent(int size) const {
  // Zero or less means the font's own size; a request for 5000 is served at 2048.
  if (!face_->SetSize(size > 0 ? std::min(size, kMaxPixelSize) : font_size_)) return 0;
  // FreeType's metrics are in 1/64 pixel: 950 is 14.84 and rounds up to 15.
  return static_cast<int>(std::ceil(face_->face->size->metrics.ascender / 64.0));
}

int Font::descent(int size) const {
  if (!face_->SetSize(size > 0 ? std::min(size, kMaxPixelSize) : font_size_)) return 0;
  // FreeType gives the descender as negative below the baseline: -230 becomes 3.59, then 4.
  return static_cast<int>(std::ceil(-face_->face->size->metrics.descender / 64.0));
}

int Font::lineHeight(int size) const {
  if (!face_->SetSize(size > 0 ? std::min(size, kMaxPixelSize) : font_size_)) return 0;
  return static_cast<int>(std::ceil(face_->face->size->metrics.height / 64.0));
}

bool Font::LoadGlyph(char32_t ch, int size, FontStyle style) const {
  FT_Face f = face_->face;
  const FT_UInt index = FT_Get_Char_Index(f, ch);
  // Index 0 is the face's "missing glyph", so unknown characters fail here and no placeholder is
  // drawn. The size must be set before loading, which scales the outline.
  if (index == 0 || !face_->SetSize(size)) return false;
  if (FT_Load_Glyph(f, index, FT_LOAD_NO_BITMAP) != 0 || f->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return false;
  // Synthesised only when the face is not bold already, or the weight would be added twice; the
  // slant below follows the same rule.
  if (WantsBold(style) && !(f->style_flags & FT_STYLE_FLAG_BOLD)) FT_GlyphSlot_Embolden(f->glyph);
  if (WantsItalic(style) && !(f->style_flags & FT_STYLE_FLAG_ITALIC)) FT_GlyphSlot_Oblique(f->glyph);
  return true;
}

bool Font::GetCharacterInfo(char32_t ch, CharacterInfo& info, int size, FontStyle style) {
  size = size > 0 ? std::min(size, kMaxPixelSize) : font_size_;
  // Built after the size is resolved, so size 0 and an explicit equal size share one entry.
  const uint64_t key = CacheKey(ch, size, style);
  if (auto it = cache_.find(key); it != cache_.end()) {
    info = it->second;
    return true;
  }
  // Failures are not cached; a missing character is looked up again on each call.
  if (!LoadGlyph(ch, size, style)) return false;
  FT_GlyphSlot slot = face_->face->glyph;
  FT_BBox box;
  // The control box also encloses the curves' control points, so it can be larger than the visible
  // shape but not smaller.
  FT_Outline_Get_CBox(&slot->outline, &box);
  CharacterInfo ci;
  ci.index = static_cast<int>(ch);
  ci.size = size;
  ci.style = style;
  ci.advance = static_cast<float>(slot->advance.x) / 64.0f;
  // Minimums round down and maximums up, so the box covers every touched pixel: xMin 70 and xMax
  // 650 give 1 and 11, and xMin -10 gives -1.
  ci.minX = static_cast<int>(std::floor(box.xMin / 64.0));
  ci.minY = static_cast<int>(std::floor(box.yMin / 64.0));
  ci.maxX = static_cast<int>(std::ceil(box.xMax / 64.0));
  ci.maxY = static_cast<int>(std::ceil(box.yMax / 64.0));
  cache_.emplace(key, ci);
  info = ci;
  return true;
}

void Font::RequestCharactersInTexture(std::u16string_view text, int size, FontStyle style) {
  CharacterInfo unused;
  // Takes one UTF-16 unit at a time. Units without a glyph, such as surrogate halves, are passed
  // over because the result is ignored.
  for (char16_t c : text) GetCharacterInfo(c, unused, size, style);
}

void Font::RequestCharactersInTexture(std::string_view utf8, int size, FontStyle style) {
  // The temporary string lives until the call returns, so the view stays valid.
  RequestCharactersInTexture(std::u16string_view(ToUtf16(utf8)), size, style);
}

bool Font::GetGlyphRaster(char32_t ch, GlyphRaster& out, int size, FontStyle style) const {
  size = size > 0 ? std::min(size, kMaxPixelSize) : font_size_;
  if (!LoadGlyph(ch, size, style)) return false;
  FT_GlyphSlot slot = face_->face->glyph;
  // Replaces the outline in the slot with a bitmap, so any emboldening or slanting must be done by
  // now.
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;
  const FT_Bitmap& bm = slot->bitmap;
  out.width = static_cast<int>(bm.width);
  out.height = static_cast<int>(bm.rows);
  out.left = slot->bitmap_left;
  out.top = slot->bitmap_top;
  out.alpha.assign(static_cast<size_t>(out.width) * out.height, 0);
  for (int y = 0; y < out.height; ++y) {
    // Rows in FreeType's buffer are `pitch` bytes apart, which may differ from the width. The copy
    // packs them, so pixel (x, y) ends up at y * width + x.
    const unsigned char* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
    std::copy(row, row + out.width, out.alpha.begin() + static_cast<ptrdiff_t>(y) * out.width);
  }
  return true;
}

std::u16string Font::ToUtf16(std::string_view utf8) { return engine::utf8::ToUtf16(utf8); }

}  // namespace engine
