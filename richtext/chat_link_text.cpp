/*
 * Turns a chat line's markup into coloured text, pictures and clickable boxes. SetVerticesDirty
 * parses the stored text into members, OnPopulateMesh turns the vertex numbers among them into
 * positions and boxes, and OnPointerClick tests those boxes. The numbers assume four vertices per
 * UTF-16 unit of m_OutputText, so text and numbers have to come from the same conversion.
 */
#include "richtext/chat_link_text.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"
#include "engine/ui/utf16.h"
#include "richtext/rich_regex.h"
#include "richtext/rich_sprites.h"

namespace {

// Group 1 is copied as it stands, and ImageRegex1 wants a space after the width: "[quad name=a
// size=20 width=1 id=3][-]" becomes a tag it matches, one ending in "width=1][-]" does not.
const RichRegex& ImageRegex() {
  static const RichRegex re("\\[quad (.*?)\\](\\[-\\])", RichRegex::Options::Singleline);
  return re;
}
const RichRegex& ImageRegex1() {
  static const RichRegex re(
      "<quad name=(.+?) size=(\\d*\\.?\\d+%?) width=(\\d*\\.?\\d+%?) (id=(\\d*\\.?\\d+%?))?.*?(/>)",
      RichRegex::Options::Singleline);
  return re;
}

}  // namespace

std::string ChatLinkText::GetText() {
  std::string rewritten = ImageRegex().Replace(std::string_view(text()), std::string_view("<quad $1/>"));
  if (rewritten != text()) set_text(rewritten);
  return text();
}

// `n` counts from 1. Destroyed images are dropped first, an empty pool adopts the images found
// among the children, and only the shortfall is created: n = 3 with one live entry creates two.
engine::Image* ChatLinkText::PoolImage(size_t n) {
  std::erase_if(m_ImagesPool, [](const engine::Ref<engine::Image>& r) { return !r; });
  if (m_ImagesPool.empty()) {
    for (engine::Image* img : gameObject()->GetComponentsInChildren<engine::Image>()) m_ImagesPool.emplace_back(img);
  }
  while (m_ImagesPool.size() < n) {
    engine::Image* img = engine::Image::CreateObject("Image", transform());
    engine::GameObject* go = img->gameObject();
    go->set_layer(gameObject()->layer());
    go->transform()->set_localPosition(engine::Vector3::zero());
    go->transform()->set_localRotation(engine::Quaternion::identity());
    go->transform()->set_localScale(engine::Vector3::one());
    m_ImagesPool.emplace_back(img);
  }
  return m_ImagesPool[n - 1].get();
}

void ChatLinkText::SetVerticesDirty() {
  Text::SetVerticesDirty();
  // Copied because GetText may replace the text. A difference means the nested call has already
  // converted the new text, and going on would overwrite its results with the old one.
  const std::string stored = text();
  // A rewrite stores the text again, which comes back here with nothing left to rewrite.
  if (GetText() != stored) return;
  m_OutputText = richtext::ConvertLinks(stored, "<color=blue>", m_HrefInfos);
  m_ImagesVertexIndex.clear();
  m_ImageInfos.clear();
  const std::u16string out = engine::utf16::FromUtf8(m_OutputText);
  for (const RichRegex::Match& m : ImageRegex1().Matches(out)) {
    const std::string name = engine::utf16::ToUtf8(m.Value(out, 1));
    const auto size = richtext::PlainNumber(m.Value(out, 2));
    // No id: the factor 1, so the square is the tag's size.
    const auto id = m.groups[5].success() ? richtext::PlainNumber(m.Value(out, 5)) : std::optional<float>(1.0f);
    if (!size || !id) {
      engine::Log::Error("ChatLinkText: size or id is not a decimal number: " + engine::utf16::ToUtf8(m.Value(out, 0)));
      continue;
    }
    // The last vertex of the quad for the tag's "<": a tag at unit 5 owns vertices 20 to 23 and
    // stores 23. Rejected tags never get here, so index, info and pool entry stay in step.
    m_ImagesVertexIndex.push_back(4 * m.index() + 3);
    engine::Image* img = PoolImage(m_ImagesVertexIndex.size());
    if (!img->sprite() || img->sprite()->name() != name) {
      engine::Ref<engine::Image> target(img);
      richtext::RequestSprite(richtext::ChatBundleFor(name), name, [target](const std::shared_ptr<engine::Sprite>& s) {
        if (target) target->set_sprite(s);
      });
    }
    // An id × size square could cover whole lines of chat: never above four lines' height.
    const float side = std::min(*id * *size, 4.0f * fontSize());
    img->rectTransform()->set_sizeDelta({side, side});
    ImageInfo info;
    info.ImageName = name;
    info.ImageSize = {side, side};
    info.ImageId = engine::utf16::ToUtf8(m.Value(out, 4));
    m_ImageInfos.push_back(std::move(info));
    img->set_enabled(true);
  }
  for (size_t i = m_ImagesVertexIndex.size(); i < m_ImagesPool.size(); ++i)
    if (m_ImagesPool[i]) m_ImagesPool[i]->set_enabled(false);
}

void ChatLinkText::OnPopulateMesh(engine::VertexHelper& vh) {
  PopulateWithText(vh, m_OutputText);
  std::vector<engine::UIVertex>& verts = vh.verts();
  const int count = static_cast<int>(verts.size());
  for (size_t i = 0; i < m_ImagesVertexIndex.size() && i < m_ImageInfos.size(); ++i) {
    const int v = m_ImagesVertexIndex[i];
    if (v >= count) continue;
    ImageInfo& info = m_ImageInfos[i];
    const float w = info.ImageSize.x, h = info.ImageSize.y;
    const engine::Vector3 bl = verts[v].position;
    // The centre lies half the height above the corner, less half of what exceeds the font size: h
    // = 80 at font size 20 gives bl.y + 40 - 30 = bl.y + 10.
    float y = bl.y + h * 0.5f;
    if (h > fontSize()) y -= (h - fontSize()) * 0.5f;
    if (i < m_ImagesPool.size() && m_ImagesPool[i])
      m_ImagesPool[i]->rectTransform()->set_anchoredPosition({bl.x + w * 0.5f, y});
    const engine::Vector3 p = verts[v - 3].position;
    // Four corners on one point leave the placeholder no area, so its glyph does not show.
    engine::UIVertex collapsed = verts[v];
    collapsed.position = p;
    verts[v] = verts[v - 1] = verts[v - 2] = collapsed;
    info.ImageBoxes.clear();
    info.ImageBoxes.emplace_back(p.x, p.y - h, w, h);
  }
  m_ImagesVertexIndex.clear();
  richtext::ComputeLinkBoxes(m_HrefInfos, verts);
}

// Boxes are in the text's local space, so the screen point is converted first. Returning at the
// first hit raises at most one event per click.
void ChatLinkText::OnPointerClick(engine::PointerEventData& e) {
  engine::Vector2 lp;
  engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(rectTransform(), e.position, e.pressEventCamera(),
                                                                   lp);
  if (const HrefInfo* h = richtext::LinkAt(m_HrefInfos, lp)) return m_OnHrefClick.Invoke(h->name);
  for (const ImageInfo& info : m_ImageInfos) {
    if (info.ImageId.empty()) continue;
    for (const engine::Rect& r : info.ImageBoxes)
      if (r.Contains(lp)) return m_OnImageClick.Invoke(info.ImageId);
  }
}
