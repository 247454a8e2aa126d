/*
 * Turns anchor tags into coloured runs and finds the link under a point. ConvertLinks records
 * vertex ranges against the text it returns, ComputeLinkBoxes needs the mesh laid out from that
 * same text, and LinkAt searches the resulting boxes. All three work on the caller's `infos`.
 */
#include "richtext/href_info.h"

#include "engine/core/log.h"
#include "engine/ui/utf16.h"
#include "richtext/rich_regex.h"

namespace richtext {

namespace {

// Group 1 is the target without surrounding single quotes, ending at the first white space; group
// 2 is the link text.
const RichRegex& HrefRegex() {
  static const RichRegex re("<a.*?(?: |\\t|\\r|\\n)?href=[\\']?(.+?)[\\']?(?:(?: |\\t|\\r|\\n)+.*?)?>(.*?)(</a>)",
                            RichRegex::Options::Singleline);
  return re;
}

// s_TextBuilder: one scratch buffer for every instance.
std::u16string& TextBuilder() {
  static std::u16string builder;
  return builder;
}

}  // namespace

std::string ConvertLinks(std::string_view utf8, std::string_view colorTag, std::vector<HrefInfo>& infos,
                         bool logLinks) {
  std::u16string& b = TextBuilder();
  b.clear();
  infos.clear();
  const std::u16string text = engine::utf16::FromUtf8(utf8);
  const std::u16string color = engine::utf16::FromUtf8(colorTag);
  size_t start = 0;
  for (const RichRegex::Match& m : HrefRegex().Matches(text)) {
    b.append(text, start, m.index() - start);
    if (logLinks) engine::Log::Info(engine::utf16::ToUtf8(b));
    b.append(color);
    const std::u16string linkText = m.Value(text, 2);
    HrefInfo info;
    // Taken after the colour tag is appended: "Hi <a href=x>me</a>" with "<color=blue>" has 3 + 12
    // = 15 units before "me", giving vertices 60 to 67.
    info.startIndex = static_cast<int>(b.size()) * 4;
    info.endIndex = static_cast<int>(b.size() + linkText.size()) * 4 - 1;
    info.name = engine::utf16::ToUtf8(m.Value(text, 1));
    if (logLinks) engine::Log::Info(std::to_string(info.startIndex) + "  " + std::to_string(info.endIndex));
    infos.push_back(std::move(info));
    b.append(linkText);
    b.append(u"</color>");
    start = m.end();
  }
  b.append(text, start);
  return engine::utf16::ToUtf8(b);
}

void ComputeLinkBoxes(std::vector<HrefInfo>& infos, const std::vector<engine::UIVertex>& verts) {
  const int count = static_cast<int>(verts.size());
  for (HrefInfo& h : infos) {
    h.boxes.clear();
    if (h.startIndex >= count) continue;
    engine::Vector2 lo(verts[h.startIndex].position.x, verts[h.startIndex].position.y), hi = lo;
    // The last vertex is not visited; the other three corners of an upright quad already span it.
    // An empty link text has endIndex = startIndex - 1, so the loop is skipped and its box has no
    // size.
    for (int i = h.startIndex; i < h.endIndex && i < count; ++i) {
      const engine::Vector2 p(verts[i].position.x, verts[i].position.y);
      if (p.x < lo.x) {  // wrapped onto the next line
        h.boxes.emplace_back(lo.x, lo.y, hi.x - lo.x, hi.y - lo.y);
        lo = hi = p;
        continue;
      }
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    h.boxes.emplace_back(lo.x, lo.y, hi.x - lo.x, hi.y - lo.y);
  }
}

// The result points into `infos` and is valid only until that vector is refilled.
const HrefInfo* LinkAt(const std::vector<HrefInfo>& infos, engine::Vector2 p) {
  for (const HrefInfo& h : infos)
    for (const engine::Rect& r : h.boxes)
      if (r.Contains(p)) return &h;
  return nullptr;
}

}  // namespace richtext
