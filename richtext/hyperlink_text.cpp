/*
 * Draws text with clickable links and connects link clicks to their listeners. A text change runs
 * the conversion, the mesh build computes the boxes, and a click looks them up and raises
 * m_OnHrefClick. HyperlinkTextClick passes the target on to the script, while ChatHrefClick only
 * logs.
 */
#include "richtext/hyperlink_text.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform_utility.h"
#include "richtext/chat_link_text.h"
#include "shell/script/lua_manager.h"

void HyperlinkText::SetVerticesDirty() {
  Text::SetVerticesDirty();
  m_OutputText = richtext::ConvertLinks(text(), "<color=#171DFF>", m_HrefInfos, true);
}

void HyperlinkText::OnPopulateMesh(engine::VertexHelper& vh) {
  PopulateWithText(vh, m_OutputText);
  // Has to follow the layout of m_OutputText, whose units the vertex ranges count.
  richtext::ComputeLinkBoxes(m_HrefInfos, vh.verts());
}

void HyperlinkText::OnPointerClick(engine::PointerEventData& e) {
  engine::Vector2 lp;
  engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(rectTransform(), e.position, e.pressEventCamera(),
                                                                   lp);
  if (const HrefInfo* h = richtext::LinkAt(m_HrefInfos, lp)) m_OnHrefClick.Invoke(h->name);
}

void HyperlinkTextClick::Start() {
  auto* text = GetComponent<HyperlinkText>();
  if (!text) return;
  // The listener captures nothing, so it does not depend on this component staying alive.
  text->m_OnHrefClick.AddListener([](const std::string& target) {
    engine::Log::Info("点击了超链接：" + target);
    CallScriptMethod("Account", "HyperlinkListener", {engine::LuaValue(target)});
  });
}

void ChatHrefClick::Awake() { chatText = GetComponent<ChatLinkText>(); }

void ChatHrefClick::OnEnable() {
  if (!chatText) return;
  auto note = [](const std::string& s) { engine::Log::Info("点击了 " + s); };
  hrefListener_ = chatText->m_OnHrefClick.AddListener(note);
  imageListener_ = chatText->m_OnImageClick.AddListener(note);
}

// Removing by the ids kept in OnEnable leaves other listeners alone and prevents double logging
// after the next enable.
void ChatHrefClick::OnDisable() {
  if (!chatText) return;
  chatText->m_OnHrefClick.RemoveListener(hrefListener_);
  chatText->m_OnImageClick.RemoveListener(imageListener_);
}
