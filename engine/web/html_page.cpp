/*
 * Lays out and paints an HTML page in software: litehtml parses and measures, and the Container
 * answers its callbacks with glyph metrics and quads drawn into a FrameBuffer. Load or Reload
 * builds the document, Layout gives it a width, and Draw paints it at a scroll offset. Nothing is
 * fetched here: missing style sheets and images are noted in wantedCss_ and wantedImages_, to be
 * handed in through SetStyleSheet and SetImage. A sheet takes effect at the next Reload, since it
 * is read while the document is built. Boxes count y downwards and quads upwards, so drawing flips
 * y.
 */
#include "engine/web/html_page.h"

#include <algorithm>
#include <cmath>

#include "engine/render/rasterizer.h"
#include "engine/web/web_message.h"
#include "litehtml.h"

namespace engine {

namespace {

// What the page gets before its own styles: the block structure of HTML and readable defaults.
constexpr const char* kMasterCss = R"css(
html, address, blockquote, body, dd, div, dl, dt, fieldset, form, frame, frameset, h1, h2, h3, h4, h5, h6,
noframes, ol, p, ul, center, dir, hr, menu, pre, header, footer, nav, section, article, aside, main,
figure, figcaption { display: block; }
head, script, style, title, meta, link, noscript, template { display: none; }
html { background-color: #ffffff; }
body { margin: 8px; color: #000000; font-size: 16px; line-height: 1.25; }
h1 { font-size: 2em; margin: 0.67em 0; font-weight: bold; }
h2 { font-size: 1.5em; margin: 0.75em 0; font-weight: bold; }
h3 { font-size: 1.17em; margin: 0.83em 0; font-weight: bold; }
h4, h5, h6 { margin: 1em 0; font-weight: bold; }
p, blockquote, ul, ol, dl, pre, figure { margin: 1em 0; }
blockquote, figure { margin-left: 40px; margin-right: 40px; }
ul, ol, menu, dir { padding-left: 40px; }
ul { list-style-type: disc; }
ol { list-style-type: decimal; }
li { display: list-item; }
dd { margin-left: 40px; }
b, strong, th { font-weight: bold; }
i, em, cite, var, address { font-style: italic; }
u, ins { text-decoration: underline; }
s, strike, del { text-decoration: line-through; }
pre, code, kbd, samp, tt { white-space: pre; }
pre { white-space: pre; }
a { color: #0000ee; text-decoration: underline; cursor: pointer; }
hr { border: 1px inset #808080; margin: 0.5em auto; }
br { display: block; }
img { display: inline-block; }
table { display: table; border-collapse: separate; border-spacing: 2px; }
thead { display: table-header-group; }
tbody { display: table-row-group; }
tfoot { display: table-footer-group; }
tr { display: table-row; }
td, th { display: table-cell; padding: 1px; vertical-align: middle; }
th { text-align: center; }
caption { display: table-caption; text-align: center; }
input, button, select, textarea { display: inline-block; border: 1px solid #767676; padding: 2px 4px;
  background-color: #efefef; }
textarea { white-space: pre; }
center { text-align: center; }
)css";

struct WebFont {
  int size = 16;
  FontStyle style = FontStyle::Normal;
  unsigned decoration = 0;
  int ascent = 0, descent = 0;
};

// Next code point of UTF-8 text; malformed bytes read as U+FFFD one at a time.
char32_t NextCodePoint(const char*& p) {
  auto b = static_cast<unsigned char>(*p++);
  if (b < 0x80) return b;
  // The lead byte tells how many continuation bytes follow, and the mask below keeps its payload:
  // 0xC3 0xA9 gives (3 << 6) | 0x29 = 0xE9.
  int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
  if (extra < 0) return 0xFFFD;
  char32_t cp = b & (0x3F >> extra);
  for (int i = 0; i < extra; ++i) {
    auto c = static_cast<unsigned char>(*p);
    // The wrong byte is not consumed, so it starts the next code point, and a cut sequence stops
    // at the terminating zero instead of running past it.
    if ((c & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (c & 0x3F);
    ++p;
  }
  return cp;
}

Color ToColor(const litehtml::web_color& c) { return Color::FromColor32({c.red, c.green, c.blue, c.alpha}); }

struct Box {
  int x0, y0, x1, y1;  // y down
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  Box Intersect(const Box& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
  }
};

Box BoxOf(const litehtml::position& p) { return {p.x, p.y, p.x + p.width, p.y + p.height}; }

}  // namespace

class HtmlPage::Container final : public litehtml::document_container {
 public:
  explicit Container(HtmlPage& page) : page_(page) { context_.load_master_stylesheet(kMasterCss); }

  litehtml::context context_;
  litehtml::document::ptr doc_;
  FrameBuffer* fb_ = nullptr;
  std::vector<Box> clips_;
  std::string clicked_;
  // Held by pointer, so a font's address, which is its litehtml handle, stays the same while the
  // vector grows.
  std::vector<std::unique_ptr<WebFont>> fonts_;

  // Without a frame buffer the result is empty, which makes FillBox, DrawImage and draw_text
  // return before they touch fb_.
  Box Clip() const {
    Box b{0, 0, fb_ ? fb_->width() : 0, fb_ ? fb_->height() : 0};
    for (const Box& c : clips_) b = b.Intersect(c);
    return b;
  }

  void FillBox(Box b, Color c) {
    b = b.Intersect(Clip());
    if (b.empty() || c.a <= 0) return;
    float H = static_cast<float>(fb_->height());
    // Corners run top left, top right, bottom right, bottom left. In a buffer 100 high, a box from
    // y 10 to 30 spans 90 down to 70.
    Vector2 q[4] = {{float(b.x0), H - b.y0}, {float(b.x1), H - b.y0}, {float(b.x1), H - b.y1}, {float(b.x0), H - b.y1}};
    DrawQuad(*fb_, q, c, QuadSource{});
  }

  // Draws only the part of `dest` inside both clips and cuts the texture coordinates to match, so
  // a clipped image is not squeezed. An image 100 wide with its left 25 pixels hidden starts at u
  // 0.25; v runs from 1 at the top of `dest` to 0 at its bottom.
  void DrawImage(const Texture2D& tex, Box dest, Box clip) {
    Box b = dest.Intersect(clip).Intersect(Clip());
    if (b.empty()) return;
    float w = float(dest.x1 - dest.x0), h = float(dest.y1 - dest.y0);
    float u0 = (b.x0 - dest.x0) / w, u1 = (b.x1 - dest.x0) / w;
    float v0 = 1 - (b.y0 - dest.y0) / h, v1 = 1 - (b.y1 - dest.y0) / h;
    float H = static_cast<float>(fb_->height());
    Vector2 q[4] = {{float(b.x0), H - b.y0}, {float(b.x1), H - b.y0}, {float(b.x1), H - b.y1}, {float(b.x0), H - b.y1}};
    QuadSource src;
    src.texture = &tex;
    src.uvTL = {u0, v0};
    src.uvTR = {u1, v0};
    src.uvBL = {u0, v1};
    DrawQuad(*fb_, q, Color::white(), src);
  }

  GlyphSource& glyphs() { return *page_.glyphs_; }

  // document_container
  litehtml::uint_ptr create_font(const char*, int size, int weight, litehtml::font_style italic, unsigned decoration,
                                 litehtml::font_metrics* fm) override {
    // The family name is ignored, as the page draws with its one glyph source. Weights from 600 up
    // count as bold, and a size below 1 is raised to 1.
    auto f = std::make_unique<WebFont>();
    f->size = std::max(1, size);
    bool bold = weight >= 600, it = italic == litehtml::fontStyleItalic;
    f->style = bold && it ? FontStyle::BoldAndItalic
               : bold     ? FontStyle::Bold
               : it       ? FontStyle::Italic
                          : FontStyle::Normal;
    f->decoration = decoration;
    f->ascent = static_cast<int>(std::lround(glyphs().Ascent(f->size)));
    f->descent = static_cast<int>(std::lround(glyphs().Descent(f->size)));
    if (fm) {
      fm->ascent = f->ascent;
      fm->descent = f->descent;
      fm->height = std::max(f->ascent + f->descent, static_cast<int>(std::lround(glyphs().LineHeight(f->size))));
      fm->x_height = f->ascent / 2;
      // Spaces are drawn only for decorated fonts, whose line has to run on between words.
      fm->draw_spaces = decoration != 0;
    }
    fonts_.push_back(std::move(f));
    return reinterpret_cast<litehtml::uint_ptr>(fonts_.back().get());
  }
  void delete_font(litehtml::uint_ptr h) override {
    auto* f = reinterpret_cast<WebFont*>(h);
    std::erase_if(fonts_, [f](const auto& p) { return p.get() == f; });
  }
  int text_width(const char* text, litehtml::uint_ptr h) override {
    auto* f = reinterpret_cast<WebFont*>(h);
    float w = 0;
    for (const char* p = text; *p;) w += glyphs().Glyph(NextCodePoint(p), f->size, f->style)->advance;
    // Fractions are summed first and rounded once; draw_text adds the same advances, so drawn text
    // keeps to the measured width.
    return static_cast<int>(std::lround(w));
  }
  void draw_text(litehtml::uint_ptr, const char* text, litehtml::uint_ptr h, litehtml::web_color color,
                 const litehtml::position& pos) override {
    auto* f = reinterpret_cast<WebFont*>(h);
    Box clip = Clip();
    if (BoxOf(pos).Intersect(clip).empty()) return;
    Color c = ToColor(color);
    float H = static_cast<float>(fb_->height());
    int baseline = pos.bottom() - f->descent;
    float pen = static_cast<float>(pos.x);
    for (const char* p = text; *p;) {
      GlyphRef g = glyphs().Glyph(NextCodePoint(p), f->size, f->style);
      if (!g->coverage.empty()) {
        // The glyph is placed on a whole pixel, but `pen` keeps its fraction, so rounding errors
        // do not add up along the line.
        float x0 = std::round(pen) + g->left, top = static_cast<float>(baseline - g->top);
        Vector2 q[4] = {
            {x0, H - top}, {x0 + g->width, H - top}, {x0 + g->width, H - top - g->height}, {x0, H - top - g->height}};
        QuadSource src;
        src.coverage = g->coverage.data();
        src.coverageWidth = g->width;
        src.coverageHeight = g->height;
        DrawQuad(*fb_, q, c, src);
      }
      pen += g->advance;
    }
    int thick = std::max(1, f->size / 14);
    int w = static_cast<int>(std::lround(pen)) - pos.x;
    if (f->decoration & litehtml::font_decoration_underline)
      FillBox({pos.x, baseline + 1, pos.x + w, baseline + 1 + thick}, c);
    if (f->decoration & litehtml::font_decoration_linethrough) {
      int y = baseline - f->ascent / 3;
      FillBox({pos.x, y, pos.x + w, y + thick}, c);
    }
  }
  // A CSS point is 1/72 inch and a pixel 1/96, so 12 pt become 16 px. Multiplying first matters:
  // 96 / 72 alone would be 1 in integers.
  int pt_to_px(int pt) const override { return pt * 96 / 72; }
  int get_default_font_size() const override { return 16; }
  const char* get_default_font_name() const override { return "sans-serif"; }
  void draw_list_marker(litehtml::uint_ptr, const litehtml::list_marker& m) override {
    Box b = BoxOf(m.pos);
    if (m.marker_type == litehtml::list_style_type_none) return;
    if (m.marker_type == litehtml::list_style_type_decimal && m.font && m.index > 0) {
      std::string n = std::to_string(m.index) + ".";
      auto* f = reinterpret_cast<WebFont*>(m.font);
      int w = text_width(n.c_str(), m.font);
      // The number ends a quarter of the font size left of the marker box's right edge: an edge at
      // 40, a width of 12 and size 16 put it at x 24.
      litehtml::position p(b.x1 - w - f->size / 4, b.y0 - f->ascent / 2, w, f->ascent + f->descent);
      draw_text(0, n.c_str(), m.font, m.color, p);
      return;
    }
    FillBox(b, ToColor(m.color));
  }
  // Only notes the address; an image already handed in, even as a null texture, is not asked for
  // again.
  void load_image(const char* src, const char* baseurl, bool) override {
    std::string url = page_.Resolve(src, baseurl);
    if (!url.empty() && !page_.images_.count(url)) page_.wantedImages_.insert(url);
  }
  // An image that is not there yet measures 0 x 0, so the layout has to run again once it has
  // arrived.
  void get_image_size(const char* src, const char* baseurl, litehtml::size& sz) override {
    auto it = page_.images_.find(page_.Resolve(src, baseurl));
    sz.width = sz.height = 0;
    if (it != page_.images_.end() && it->second) {
      sz.width = it->second->width();
      sz.height = it->second->height();
    }
  }
  void draw_background(litehtml::uint_ptr, const litehtml::background_paint& bg) override {
    Box clip = BoxOf(bg.clip_box);
    if (bg.color.alpha > 0) FillBox(clip, ToColor(bg.color));
    if (bg.image.empty()) return;
    auto it = page_.images_.find(page_.Resolve(bg.image.c_str(), bg.baseurl.c_str()));
    if (it == page_.images_.end() || !it->second) return;
    int w = bg.image_size.width, h = bg.image_size.height;
    if (w <= 0 || h <= 0) return;
    bool rx = bg.repeat == litehtml::background_repeat_repeat || bg.repeat == litehtml::background_repeat_repeat_x;
    bool ry = bg.repeat == litehtml::background_repeat_repeat || bg.repeat == litehtml::background_repeat_repeat_y;
    Box area = clip.Intersect(Clip());
    if (area.empty()) return;
    int sx = bg.position_x, sy = bg.position_y;
    // Steps back by whole tiles to a start at or left of the area: position 10, an area from 0 and
    // tiles 4 wide give 10 - 3 * 4 = -2. The vertical case works the same way.
    if (rx) sx -= ((sx - area.x0) / w + 1) * w;
    if (ry) sy -= ((sy - area.y0) / h + 1) * h;
    for (int y = sy; y < (ry ? area.y1 : sy + 1); y += h) {
      for (int x = sx; x < (rx ? area.x1 : sx + 1); x += w) DrawImage(*it->second, {x, y, x + w, y + h}, clip);
    }
  }
  // Each visible side is a solid strip inside the box, whatever its style, and corner radii are
  // not used. Left and right are painted last, so they cover the corners.
  void draw_borders(litehtml::uint_ptr, const litehtml::borders& b, const litehtml::position& p, bool) override {
    auto visible = [](const litehtml::border& s) {
      return s.width > 0 && s.style != litehtml::border_style_none && s.style != litehtml::border_style_hidden;
    };
    Box o = BoxOf(p);
    if (visible(b.top)) FillBox({o.x0, o.y0, o.x1, o.y0 + b.top.width}, ToColor(b.top.color));
    if (visible(b.bottom)) FillBox({o.x0, o.y1 - b.bottom.width, o.x1, o.y1}, ToColor(b.bottom.color));
    if (visible(b.left)) FillBox({o.x0, o.y0, o.x0 + b.left.width, o.y1}, ToColor(b.left.color));
    if (visible(b.right)) FillBox({o.x1 - b.right.width, o.y0, o.x1, o.y1}, ToColor(b.right.color));
  }
  void set_caption(const char* caption) override { page_.title_ = caption ? caption : ""; }
  void set_base_url(const char* base) override {
    if (base && *base) page_.base_ = ResolveUrl(page_.base_, base);
  }
  void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
  void on_anchor_click(const char* url, const litehtml::element::ptr&) override {
    clicked_ = url ? page_.Resolve(url, nullptr) : "";
  }
  void set_cursor(const char*) override {}
  void transform_text(std::string& text, litehtml::text_transform tt) override {
    if (tt == litehtml::text_transform_uppercase) {
      for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    } else if (tt == litehtml::text_transform_lowercase) {
      for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (tt == litehtml::text_transform_capitalize && !text.empty()) {
      text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    }
  }
  // An unknown sheet is noted and leaves `text` untouched. For a known one `baseurl` becomes the
  // sheet's own address, so relative addresses inside it resolve from there.
  void import_css(std::string& text, const std::string& url, std::string& baseurl) override {
    std::string abs = page_.Resolve(url.c_str(), baseurl.c_str());
    auto it = page_.css_.find(abs);
    if (it == page_.css_.end()) {
      page_.wantedCss_.insert(abs);
      return;
    }
    text = it->second;
    baseurl = abs;
  }
  void set_clip(const litehtml::position& pos, const litehtml::border_radiuses&, bool, bool) override {
    clips_.push_back(BoxOf(pos));
  }
  void del_clip() override {
    if (!clips_.empty()) clips_.pop_back();
  }
  void get_client_rect(litehtml::position& client) const override {
    client = litehtml::position(0, 0, page_.width_, page_.height_);
  }
  std::shared_ptr<litehtml::element> create_element(const char*, const litehtml::string_map&,
                                                    const std::shared_ptr<litehtml::document>&) override {
    return nullptr;
  }
  void get_media_features(litehtml::media_features& m) const override {
    m.type = litehtml::media_type_screen;
    m.width = m.device_width = page_.width_;
    m.height = m.device_height = page_.height_;
    m.color = 8;
    m.monochrome = 0;
    m.color_index = 256;
    m.resolution = 96;
  }
  void get_language(std::string& language, std::string& culture) const override {
    language = "en";
    culture.clear();
  }

 private:
  HtmlPage& page_;
};

HtmlPage::HtmlPage(GlyphSource* glyphs) : glyphs_(glyphs), container_(std::make_unique<Container>(*this)) {
  if (!glyphs_) {
    font_ = Font::GetDefault();
    glyphs_ = FontGlyphs::For(font_);
  }
}

// The document gives its fonts back through the container's delete_font, so it must go while the
// container is whole. Left to member destruction, fonts_, declared after doc_, would be gone
// first.
HtmlPage::~HtmlPage() { container_->doc_.reset(); }

// The base that comes with an address may itself be relative, so it is first resolved against the
// page's own. An empty `src` gives an empty string.
std::string HtmlPage::Resolve(const char* src, const char* base) const {
  if (!src || !*src) return "";
  std::string b = base && *base ? ResolveUrl(base_, base) : base_;
  return ResolveUrl(b, src);
}

void HtmlPage::Load(const std::string& html, const std::string& baseUrl) {
  html_ = html;
  base_ = baseUrl;
  Reload();
}

// Builds the document again from html_, keeping the sheets and images already handed in. The old
// document goes before fonts_, which it still refers to, and the wanted lists are emptied first
// because the build fills them anew through the callbacks.
void HtmlPage::Reload() {
  container_->doc_.reset();
  container_->fonts_.clear();
  title_.clear();
  wantedCss_.clear();
  wantedImages_.clear();
  container_->doc_ = litehtml::document::createFromUTF8(html_.c_str(), container_.get(), &container_->context_);
  if (width_ > 0 && container_->doc_) container_->doc_->render(width_);
}

void HtmlPage::Layout(int width, int height) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  if (width_ > 0 && container_->doc_) {
    // Comes before the render so that media queries are judged by the new size. With a width of 0
    // the sizes are only stored.
    container_->doc_->media_changed();
    container_->doc_->render(width_);
  }
}

bool HtmlPage::loaded() const { return container_->doc_ != nullptr; }

int HtmlPage::contentHeight() const { return container_->doc_ ? container_->doc_->height() : 0; }

void HtmlPage::Draw(FrameBuffer& fb, int scrollY) {
  fb.Clear({255, 255, 255, 255});
  if (!container_->doc_) return;
  // fb_ is set only for the length of the draw, and clips left from an earlier draw are dropped.
  container_->fb_ = &fb;
  container_->clips_.clear();
  litehtml::position clip(0, 0, fb.width(), fb.height());
  // A scrollY of 100 moves the page up, so its row 100 lands at the top of the buffer.
  container_->doc_->draw(0, 0, -scrollY, &clip);
  container_->fb_ = nullptr;
}

// Plays a whole click: the hover picks the element, then press and release make litehtml call
// on_anchor_click, which stores the resolved address. The result is empty when no link was hit.
// Unlike Draw this applies no scroll, so y counts from the page's top.
std::string HtmlPage::Click(int x, int y) {
  if (!container_->doc_) return "";
  container_->clicked_.clear();
  litehtml::position::vector redraw;
  container_->doc_->on_mouse_over(x, y, x, y, redraw);
  container_->doc_->on_lbutton_down(x, y, x, y, redraw);
  container_->doc_->on_lbutton_up(x, y, x, y, redraw);
  return container_->clicked_;
}

// Does not rebuild the document, so several sheets can be stored before one Reload.
void HtmlPage::SetStyleSheet(const std::string& url, std::string css) {
  wantedCss_.erase(url);
  css_[url] = std::move(css);
}

// A null texture marks the image as answered: it measures 0 x 0 and is not drawn. The new size
// counts from the next render.
void HtmlPage::SetImage(const std::string& url, std::shared_ptr<Texture2D> texture) {
  wantedImages_.erase(url);
  images_[url] = std::move(texture);
}

}  // namespace engine
