/*
 * Gives scripts the listener operations of a link text's click event, looking the event up through
 * get() on each call instead of keeping a pointer to it.
 */
#include "richtext/rich_click_event.h"

#include <exception>

#include "engine/core/log.h"
#include "richtext/chat_link_text.h"
#include "richtext/hyperlink_text.h"

// A destroyed text fails both casts and gives null, as does Kind::Image on a HyperlinkText, which
// has no picture event.
engine::ListenerList<std::string>* RichClickEvent::get() const {
  engine::Text* t = owner_.get();
  if (auto* chat = dynamic_cast<ChatLinkText*>(t))
    return kind_ == Kind::Href ? &chat->m_OnHrefClick : &chat->m_OnImageClick;
  if (auto* hyper = dynamic_cast<HyperlinkText*>(t)) return kind_ == Kind::Href ? &hyper->m_OnHrefClick : nullptr;
  return nullptr;
}

void RichClickEvent::AddListener(engine::LuaFunction func) {
  auto* e = get();
  // An empty function is turned away here, before it could become a listener.
  if (!e || !func) return;
  e->AddListener([func](const std::string& arg) {
    try {
      func.Call(arg);
    } catch (const std::exception& ex) {
      engine::Log::Error(ex.what());
    }
  });
}

void RichClickEvent::RemoveAllListeners() {
  if (auto* e = get()) e->RemoveAllListeners();
}

void RichClickEvent::Invoke(const std::string& arg) {
  if (auto* e = get()) e->Invoke(arg);
}

int RichClickEvent::GetListenerCount() {
  auto* e = get();
  return e ? e->GetListenerCount() : 0;
}
