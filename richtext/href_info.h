// Links of the link texts (ChatLinkText, HyperlinkText): anchor tags turned into coloured text, with
// vertex ranges and hit boxes in the text's local space.
//
// Vertex numbers count four per UTF-16 unit of the converted text, tag characters included, since the
// layout emits a quad for each. Main thread only: the conversion uses one shared builder.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/rect.h"
#include "engine/ui/text_layout.h"

struct HrefInfo {
  int startIndex = 0;  // first vertex of the link text
  int endIndex = 0;    // last vertex of the link text
  std::string name;    // the link target
  std::vector<engine::Rect> boxes;
};

namespace richtext {

// Replaces every anchor tag of `text` by `colorTag` + link text + "</color>", filling `infos`. With
// `logLinks`, logs each link's preceding text and vertex numbers.
std::string ConvertLinks(std::string_view text, std::string_view colorTag, std::vector<HrefInfo>& infos,
                         bool logLinks = false);
// One box per line a link covers: a vertex left of the box so far starts a new one.
void ComputeLinkBoxes(std::vector<HrefInfo>& infos, const std::vector<engine::UIVertex>& verts);
// The first link with a box containing `p`; none when no box does.
const HrefInfo* LinkAt(const std::vector<HrefInfo>& infos, engine::Vector2 p);

}  // namespace richtext
