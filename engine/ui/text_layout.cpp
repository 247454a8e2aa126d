/*
 * Lays text out in stages. Measure gives each UTF-16 unit an advance and vertical metrics,
 * BreakLines cuts the units into line ranges, MeasureLine sizes each range, and EmitLine writes
 * one quad per unit for the lines that fit. LayoutText runs the stages in that order and settles
 * vertical fitting and alignment between them. Text, styles and measurements share one index, so a
 * unit that draws nothing must still keep its slot.
 */
#include "engine/ui/text_layout.h"

#include <algorithm>

#include "engine/ui/utf16.h"

namespace engine {

Vector2 TextAnchorPivot(TextAnchor a) {
  int i = static_cast<int>(a);
  // Relies on the enum running row by row: MiddleRight is 5, so column 5 % 3 = 2 gives x = 1 and
  // row 5 / 3 = 1 gives y = 0.5.
  return {(i % 3) * 0.5f, 1.0f - (i / 3) * 0.5f};
}

namespace {

struct Measured {
  float advance = 0;
  GlyphRef glyph;              // drawn glyph, or null for an empty quad
  bool countsForLine = false;  // contributes to the line's height
  bool newline = false;
  bool space = false;
  bool cjk = false;
  float ascent = 0, descent = 0, lineHeight = 0;
};

FontStyle StyleOf(const RichChar& c) {
  if (c.bold) return c.italic ? FontStyle::BoldAndItalic : FontStyle::Bold;
  return c.italic ? FontStyle::Italic : FontStyle::Normal;
}

bool IsCjk(char32_t cp) {
  return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
         (cp >= 0xFF00 && cp <= 0xFFEF) || (cp >= 0x20000 && cp <= 0x3FFFF);
}

std::vector<Measured> Measure(std::u16string_view text, const std::vector<RichChar>& styles, GlyphSource& font) {
  std::vector<Measured> out(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const RichChar& st = styles[i];
    Measured& m = out[i];
    // Tag units keep the default Measured: no advance and no say in the line's height.
    if (st.isTag && !st.isQuadHead) continue;
    // A surrogate pair is measured once, at its high half; an unpaired low half goes on to be
    // measured by itself.
    if (utf16::IsLowSurrogate(text[i]) && i > 0 && utf16::IsHighSurrogate(text[i - 1])) continue;
    m.countsForLine = true;
    m.descent = font.Descent(st.size);
    if (st.isQuadHead) {
      m.advance = st.quadWidth;
      m.ascent = st.quadHeight;
      // The placeholder stands on the baseline, so the line needs the font's descent below it as
      // well.
      m.lineHeight = st.quadHeight + m.descent;
      continue;
    }
    m.ascent = font.Ascent(st.size);
    m.lineHeight = font.LineHeight(st.size);
    if (text[i] == u'\n') {
      // A newline has no advance, but its metrics are already set, so a blank line keeps its
      // height.
      m.newline = true;
      continue;
    }
    char32_t cp = utf16::CodePointAt(text, i);
    m.glyph = font.Glyph(cp, st.size, StyleOf(st));
    m.advance = m.glyph->advance;
    m.space = cp == U' ' || cp == U'\t' || cp == 0x3000;
    m.cjk = IsCjk(cp);
  }
  return out;
}

struct LineRange {
  int start, end;  // characters [start, end)
};

// Greedy breaking: at newlines, and when wrapping, after spaces or around CJK characters; a word
// wider than the box breaks between characters.
std::vector<LineRange> BreakLines(const std::vector<Measured>& m, float width, bool wrap) {
  std::vector<LineRange> lines;
  int start = 0, lastBreak = -1;
  float x = 0;
  for (int i = 0; i < static_cast<int>(m.size()); ++i) {
    if (m[i].newline) {
      lines.push_back({start, i + 1});
      start = i + 1;
      lastBreak = -1;
      x = 0;
      continue;
    }
    if (m[i].cjk && i > start) lastBreak = i;
    // The 0.01 absorbs rounding when a line exactly fills the box. Spaces do not trigger a break
    // and may hang past the edge, and i > start leaves at least one unit on each line, so a very
    // narrow box still makes progress.
    if (wrap && m[i].advance > 0 && !m[i].space && x + m[i].advance > width + 0.01f && i > start) {
      // With width 50 and ten units per character, "abc defg" overflows at 'e' (index 5). The last
      // break is 4, after the space, so the lines are [0, 4) and [4, 8).
      int at = lastBreak > start ? lastBreak : i;
      lines.push_back({start, at});
      start = at;
      lastBreak = -1;
      x = 0;
      // Units between the break and i move to the new line, so their advances are summed again: in
      // that example x restarts at 10 for 'd'.
      for (int k = at; k < i; ++k) x += m[k].advance;
    }
    x += m[i].advance;
    if (m[i].space || m[i].cjk) lastBreak = i + 1;
  }
  // Text ending in a newline gets no extra empty line, since start has already reached the end.
  if (start < static_cast<int>(m.size()) || lines.empty()) lines.push_back({start, static_cast<int>(m.size())});
  return lines;
}

struct LineMetrics {
  float ascent = 0, height = 0, width = 0;
};

LineMetrics MeasureLine(const std::vector<Measured>& m, LineRange r, float fallbackAscent, float fallbackHeight) {
  LineMetrics lm;
  float pen = 0;
  bool any = false;
  for (int i = r.start; i < r.end; ++i) {
    if (m[i].countsForLine) {
      any = true;
      lm.ascent = std::max(lm.ascent, m[i].ascent);
      lm.height = std::max(lm.height, std::max(m[i].lineHeight, m[i].ascent + m[i].descent));
    }
    pen += m[i].advance;
    if (m[i].advance > 0 && !m[i].space) lm.width = pen;  // trailing spaces do not count for alignment
  }
  // A line made up only of tags has no metrics of its own and takes the fallback ones.
  if (!any) {
    lm.ascent = fallbackAscent;
    lm.height = fallbackHeight;
  }
  return lm;
}

void PushQuad(TextLayout& out, Vector2 tl, Vector2 br, Color32 c, GlyphRef g) {
  Vector2 pts[4] = {{tl.x, tl.y}, {br.x, tl.y}, {br.x, br.y}, {tl.x, br.y}};
  static const Vector2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int k = 0; k < 4; ++k) {
    out.verts.push_back({{pts[k].x, pts[k].y, 0}, c, uvs[k]});
  }
  // One glyph entry per four vertices, null included, keeps quad q at vertices 4q to 4q + 3.
  out.glyphs.push_back(std::move(g));
}

void EmitLine(TextLayout& out, const std::vector<Measured>& m, const std::vector<RichChar>& styles, LineRange r,
              float penX, float baseline) {
  for (int i = r.start; i < r.end; ++i) {
    const RichChar& st = styles[i];
    Color32 c = st.color.ToColor32();
    const GlyphRef& g = m[i].glyph;
    if (st.isQuadHead) {
      PushQuad(out, {penX, baseline + st.quadHeight}, {penX + st.quadWidth, baseline}, c, nullptr);
    } else if (g && g->width > 0 && g->height > 0) {
      // The y axis points up, so the height is subtracted. With pen 10, baseline -12, left 1, top
      // 9, width 6 and height 9, the quad spans x 11 to 17 and y -3 down to -12.
      float l = penX + static_cast<float>(g->left), t = baseline + static_cast<float>(g->top);
      PushQuad(out, {l, t}, {l + static_cast<float>(g->width), t - static_cast<float>(g->height)}, c, g);
    } else {
      // Empty quads keep the pen's place; a blank glyph spans its advance so its right edge is the pen after it.
      PushQuad(out, {penX, baseline}, {penX + m[i].advance, baseline}, c, nullptr);
    }
    penX += m[i].advance;
  }
}

}  // namespace

TextLayout LayoutText(std::u16string_view text, const std::vector<RichChar>& styles, const TextLayoutSettings& s) {
  TextLayout out;
  if (!s.font || text.empty() || styles.size() != text.size()) return out;
  std::vector<Measured> m = Measure(text, styles, *s.font);
  bool wrap = s.horizontalOverflow == HorizontalWrapMode::Wrap;
  std::vector<LineRange> ranges = BreakLines(m, s.extents.x, wrap);
  int baseSize = styles[0].size;
  float fbAscent = s.font->Ascent(baseSize), fbHeight = s.font->LineHeight(baseSize);

  std::vector<LineMetrics> lm;
  float y = 0, visibleHeight = 0;
  size_t visible = 0;
  for (LineRange r : ranges) {
    lm.push_back(MeasureLine(m, r, fbAscent, fbHeight));
    float bottom = y - lm.back().height;
    bool fits = s.verticalOverflow == VerticalWrapMode::Overflow || -bottom <= s.extents.y + 0.01f;
    // Visible lines form an unbroken run from the first; once one fails to fit, no later line is
    // shown.
    if (fits && visible == lm.size() - 1) {
      ++visible;
      visibleHeight = -bottom;
    }
    out.preferredSize.x = std::max(out.preferredSize.x, lm.back().width);
    // Cut-off lines count too, and spacing after the last line does not: two lines of height 20 at
    // spacing 1.5 give 30 + 20 = 50.
    out.preferredSize.y = -bottom;
    y -= lm.back().height * s.lineSpacing;
  }

  Vector2 anchor = TextAnchorPivot(s.alignment);
  float rectLeft = -s.pivot.x * s.extents.x, rectTop = (1 - s.pivot.y) * s.extents.y;
  // Only the visible lines are aligned. For a box 100 high with a centred pivot, 40 of visible
  // text and a middle anchor, top is 50 - 60 * 0.5 = 20, so the text runs from 20 to -20.
  float top = rectTop - (s.extents.y - visibleHeight) * (1 - anchor.y);
  out.verts.reserve(text.size() * 4);
  out.glyphs.reserve(text.size());
  for (size_t l = 0; l < visible; ++l) {
    float penX = rectLeft + (s.extents.x - lm[l].width) * anchor.x;
    out.lines.push_back({ranges[l].start, lm[l].height, top});
    EmitLine(out, m, styles, ranges[l], penX, top - lm[l].ascent);
    top -= lm[l].height * s.lineSpacing;
  }
  return out;
}

std::vector<UIVertex> ToTriangleStream(const std::vector<UIVertex>& quads) {
  std::vector<UIVertex> out;
  out.reserve(quads.size() / 4 * 6);
  // An incomplete group of vertices at the end is dropped.
  for (size_t q = 0; q + 3 < quads.size(); q += 4) {
    for (int k : {0, 1, 2, 2, 3, 0}) out.push_back(quads[q + k]);
  }
  return out;
}

}  // namespace engine
