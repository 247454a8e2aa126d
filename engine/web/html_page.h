// HtmlPage: one HTML document laid out by litehtml and drawn into a FrameBuffer through the engine's
// glyph source and software rasteriser: text (one face for every family; bold, italic, underline),
// colours, backgrounds (colour and image, with repeat), borders (every style drawn solid, corners
// square), list markers and images, clipped as the layout asks.
//
// The page fetches nothing itself: stylesheets and images it refers to are listed by missing...()
// once they are first asked for; whoever loads them hands them back with SetStyleSheet/SetImage and
// then calls Reload (styles are read while parsing) or Layout (images only change sizes). A missing
// picture takes no room and draws nothing.
//
// Not supported, by design of the layout library: scripts (never run), form controls (drawn as their
// static boxes and text, not editable), fixed positioning relative to a scrolled view and web fonts.
//
// Coordinates: document pixels, y down from the top of the page. Main thread only.
#pragma once
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/assets/font.h"
#include "engine/assets/texture2d.h"
#include "engine/render/frame_buffer.h"
#include "engine/ui/glyph_source.h"

namespace engine {

class HtmlPage {
 public:
  // Null glyphs: the default font's.
  explicit HtmlPage(GlyphSource* glyphs = nullptr);
  ~HtmlPage();
  HtmlPage(const HtmlPage&) = delete;
  HtmlPage& operator=(const HtmlPage&) = delete;

  // Parses `html` (UTF-8) whose address is `baseUrl` and lays it out at the last width.
  void Load(const std::string& html, const std::string& baseUrl);
  // Parses the last document again (after stylesheets arrived).
  void Reload();
  // Lays the document out for a viewport `width` x `height` pixels.
  void Layout(int width, int height);
  bool loaded() const;
  int contentHeight() const;
  const std::string& baseUrl() const { return base_; }
  const std::string& title() const { return title_; }

  // Fills `fb` with white and draws the page scrolled down by `scrollY`, its top at fb's top row.
  void Draw(FrameBuffer& fb, int scrollY);
  // A press and release at a document point; the resolved address of the link hit, or "".
  std::string Click(int x, int y);

  const std::set<std::string>& missingStyleSheets() const { return wantedCss_; }
  const std::set<std::string>& missingImages() const { return wantedImages_; }
  void SetStyleSheet(const std::string& url, std::string css);
  // A null texture marks the picture as failed (asked for no more).
  void SetImage(const std::string& url, std::shared_ptr<Texture2D> texture);

 private:
  class Container;
  friend class Container;
  std::string Resolve(const char* src, const char* base) const;

  std::shared_ptr<Font> font_;
  GlyphSource* glyphs_;
  std::unique_ptr<Container> container_;
  std::string html_, base_, title_;
  int width_ = 0, height_ = 0;
  std::map<std::string, std::string> css_;
  std::map<std::string, std::shared_ptr<Texture2D>> images_;
  std::set<std::string> wantedCss_, wantedImages_;
};

}  // namespace engine
