// Text: a label laid out with the font's real glyph metrics (text_layout.h), with optional rich-text
// markup. Its vertex list has four vertices per UTF-16 code unit of the laid-out text (see
// TextLayout for the contract), in local space with the origin at the pivot.
//
// Subclasses that post-process the vertices (inline pictures, links) override SetVerticesDirty and
// OnPopulateMesh; PopulateWithText lets them lay out a text other than the stored one.
// Main thread only.
#pragma once
#include <memory>
#include <string>

#include "engine/assets/font.h"
#include "engine/ui/graphic.h"

namespace engine {

class Text : public Graphic {
 public:
  const std::string& text() const { return text_; }
  // Marks the mesh dirty when the text changes.
  virtual void set_text(std::string t);
  // Null means the default font.
  const std::shared_ptr<Font>& font() const { return font_; }
  void set_font(std::shared_ptr<Font> f);
  int fontSize() const { return fontSize_; }
  void set_fontSize(int s);
  FontStyle fontStyle() const { return fontStyle_; }
  void set_fontStyle(FontStyle s);
  TextAnchor alignment() const { return alignment_; }
  void set_alignment(TextAnchor a);
  float lineSpacing() const { return lineSpacing_; }
  void set_lineSpacing(float s);
  bool supportRichText() const { return richText_; }
  void set_supportRichText(bool on);
  HorizontalWrapMode horizontalOverflow() const { return hOverflow_; }
  void set_horizontalOverflow(HorizontalWrapMode m);
  VerticalWrapMode verticalOverflow() const { return vOverflow_; }
  void set_verticalOverflow(VerticalWrapMode m);

  bool drawsGlyphs() const override { return true; }
  // The pivot of the current alignment ((0, 1) for upper-left ...).
  Vector2 anchorPivot() const { return TextAnchorPivot(alignment_); }
  // The last layout's vertices, four per character (rebuilds first when dirty).
  const std::vector<UIVertex>& vertices();
  // The same as a triangle stream, six per character.
  std::vector<UIVertex> GetTriangleStream() { return ToTriangleStream(vertices()); }
  // Width and height the text needs without wrapping limits.
  Vector2 preferredSize();
  const TextLayout& layoutResult() const { return layout_; }

 protected:
  void OnPopulateMesh(VertexHelper& vh) override;
  // Lays out `utf8` with this widget's settings into `vh`.
  void PopulateWithText(VertexHelper& vh, const std::string& utf8);
  TextLayout Layout(const std::string& utf8, Vector2 extents);

 private:
  GlyphSource* glyphs() const;

  std::string text_;
  std::shared_ptr<Font> font_;
  int fontSize_ = 14;
  FontStyle fontStyle_ = FontStyle::Normal;
  TextAnchor alignment_ = TextAnchor::UpperLeft;
  float lineSpacing_ = 1;
  bool richText_ = true;
  HorizontalWrapMode hOverflow_ = HorizontalWrapMode::Wrap;
  VerticalWrapMode vOverflow_ = VerticalWrapMode::Truncate;
  TextLayout layout_;
};

}  // namespace engine
