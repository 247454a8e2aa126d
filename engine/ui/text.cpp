/*
 * Turns a label's text and settings into mesh quads. The setters store a value and mark the
 * graphic dirty; OnPopulateMesh later sends the stored text through PopulateWithText and Layout,
 * which fill the vertex helper and layout_. preferredSize runs the same layout but discards the
 * quads, so layout_ keeps describing the last populated mesh.
 */
#include "engine/ui/text.h"

#include "engine/ui/rect_transform.h"
#include "engine/ui/utf16.h"

namespace engine {

void Text::set_text(std::string t) {
  // Equal text leaves early, so overrides of SetVerticesDirty are not called for it.
  if (t == text_) return;
  text_ = std::move(t);
  SetVerticesDirty();
}
void Text::set_font(std::shared_ptr<Font> f) {
  font_ = std::move(f);
  SetAllDirty();
}
void Text::set_fontSize(int s) {
  if (s == fontSize_) return;
  fontSize_ = s;
  SetAllDirty();
}
void Text::set_fontStyle(FontStyle s) {
  fontStyle_ = s;
  SetAllDirty();
}
void Text::set_alignment(TextAnchor a) {
  alignment_ = a;
  SetVerticesDirty();
}
void Text::set_lineSpacing(float s) {
  lineSpacing_ = s;
  SetAllDirty();
}
void Text::set_supportRichText(bool on) {
  richText_ = on;
  SetAllDirty();
}
void Text::set_horizontalOverflow(HorizontalWrapMode m) {
  hOverflow_ = m;
  SetAllDirty();
}
void Text::set_verticalOverflow(VerticalWrapMode m) {
  vOverflow_ = m;
  SetAllDirty();
}

GlyphSource* Text::glyphs() const { return FontGlyphs::For(font_ ? font_ : Font::GetDefault()); }

TextLayout Text::Layout(const std::string& utf8, Vector2 extents) {
  TextLayoutSettings s;
  s.font = glyphs();
  s.extents = extents;
  RectTransform* rt = rectTransform();
  s.pivot = rt ? rt->pivot() : Vector2(0.5f, 0.5f);
  s.alignment = alignment_;
  s.lineSpacing = lineSpacing_;
  s.horizontalOverflow = hOverflow_;
  s.verticalOverflow = vOverflow_;
  std::u16string u = utf16::FromUtf8(utf8);
  auto styles =
      richText_ ? ParseRichText(u, fontSize_, fontStyle_, color()) : PlainStyles(u, fontSize_, fontStyle_, color());
  return LayoutText(u, styles, s);
}

void Text::PopulateWithText(VertexHelper& vh, const std::string& utf8) {
  RectTransform* rt = rectTransform();
  // Without a RectTransform the box is 0 by 0, and under Truncate no line with any height fits, so
  // no vertices come out.
  layout_ = Layout(utf8, rt ? rt->rect().size() : Vector2(0, 0));
  vh.verts() = layout_.verts;
  vh.glyphs() = layout_.glyphs;
}

void Text::OnPopulateMesh(VertexHelper& vh) { PopulateWithText(vh, text_); }

const std::vector<UIVertex>& Text::vertices() {
  Rebuild();
  return mesh().verts();
}

Vector2 Text::preferredSize() {
  // In a box this large only newlines break lines and nothing is truncated.
  TextLayout l = Layout(text_, {1e9f, 1e9f});
  return l.preferredSize;
}

}  // namespace engine
