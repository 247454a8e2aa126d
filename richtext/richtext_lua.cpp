/*
 * Exposes the rich-text components and their click events to Lua. Small free functions adapt the
 * C++ members to the shape the bindings take: event getters wrap a component and a Kind in a
 * RichClickEvent, and event setters go through Assign, which works on the component's own listener
 * list.
 */
#include "richtext/richtext_lua.h"

#include <memory>

#include "engine/lua/lua_class.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "richtext/chat_cell.h"
#include "richtext/chat_link_text.h"
#include "richtext/hyperlink_text.h"
#include "richtext/pic_mix_text.h"
#include "richtext/rich_click_event.h"

namespace {

using EventPtr = std::shared_ptr<RichClickEvent>;

// Each read of the property builds a new wrapper around the component, so two reads give two
// different objects for the same Kind.
EventPtr HrefEvent(ChatLinkText& t) { return std::make_shared<RichClickEvent>(&t, RichClickEvent::Kind::Href); }
EventPtr ImageEvent(ChatLinkText& t) { return std::make_shared<RichClickEvent>(&t, RichClickEvent::Kind::Image); }
EventPtr HyperEvent(HyperlinkText& t) { return std::make_shared<RichClickEvent>(&t, RichClickEvent::Kind::Href); }

// Setting an event copies the other event's listeners over this one's.
void Assign(engine::ListenerList<std::string>& to, const EventPtr& from) {
  // A null event, or one whose get() is null, leaves src null; the target then receives an empty
  // list and loses its listeners.
  auto* src = from ? from->get() : nullptr;
  // Compared by address: assigning an event back to the property it came from leaves the list
  // alone when get() returns that same list.
  if (src != &to) to = src ? *src : engine::ListenerList<std::string>();
}
void SetHref(ChatLinkText& t, EventPtr e) { Assign(t.m_OnHrefClick, e); }
void SetImage(ChatLinkText& t, EventPtr e) { Assign(t.m_OnImageClick, e); }
void SetHyper(HyperlinkText& t, EventPtr e) { Assign(t.m_OnHrefClick, e); }

// ChatLinkText registers its own "text" besides its engine::Text base, so script reads and writes
// go through GetText and set_text called on a ChatLinkText.
std::string ChatText(ChatLinkText& t) { return t.GetText(); }
void SetChatText(ChatLinkText& t, std::string s) { t.set_text(std::move(s)); }
void ChatClick(ChatLinkText& t, engine::PointerEventData& e) { t.OnPointerClick(e); }
void HyperClick(HyperlinkText& t, engine::PointerEventData& e) { t.OnPointerClick(e); }

}  // namespace

// The quoted names are what scripts look up; a C++ member can be renamed freely, but changing a
// string breaks the scripts that use it.
void RegisterRichTextLua(engine::LuaState& lua) {
  engine::LuaClass<RichClickEvent>(lua, "RichClickEvent")
      .Method<&RichClickEvent::AddListener>("AddListener")
      .Method<&RichClickEvent::RemoveAllListeners>("RemoveAllListeners")
      .Method<&RichClickEvent::Invoke>("Invoke")
      .Method<&RichClickEvent::GetListenerCount>("GetListenerCount");
  engine::LuaClass<PicMixText>(lua, "PicMixText").Base<engine::Text>();
  engine::LuaClass<ChatLinkText>(lua, "ChatLinkText")
      .Base<engine::Text>()
      .Property<&ChatText, &SetChatText>("text")
      .Property<&HrefEvent, &SetHref>("onHrefClick")
      .Property<&ImageEvent, &SetImage>("onImageClick")
      .Method<&ChatClick>("OnPointerClick");
  // Has the one Href event and no image event, and declares no "text" of its own as ChatLinkText
  // does.
  engine::LuaClass<HyperlinkText>(lua, "HyperlinkText")
      .Base<engine::Text>()
      .Property<&HyperEvent, &SetHyper>("onHrefClick")
      .Method<&HyperClick>("OnPointerClick");
  using C = ChatCell;
  // Each field is passed as both getter and setter, so scripts can read and replace it directly.
  engine::LuaClass<C>(lua, "ChatCell")
      .Base<engine::RowView>()
      .Property<&C::headOffset, &C::headOffset>("headOffset")
      .Property<&C::nameOffset, &C::nameOffset>("nameOffset")
      .Property<&C::msgOffset, &C::msgOffset>("msgOffset")
      .Property<&C::talkOffset, &C::talkOffset>("talkOffset")
      .Property<&C::headIcon, &C::headIcon>("headIcon")
      .Property<&C::nameRect, &C::nameRect>("nameRect")
      .Property<&C::bgText, &C::bgText>("bgText")
      .Property<&C::chatText, &C::chatText>("chatText")
      .Property<&C::chatBG, &C::chatBG>("chatBG")
      .Property<&C::sysText, &C::sysText>("sysText")
      .Property<&C::clanText, &C::clanText>("clanText")
      .Property<&C::medalRect, &C::medalRect>("medalRect")
      .Method<&C::GetChatLenght>("GetChatLenght")
      .Method<&C::ClanTextFunc>("ClanTextFunc")
      .Method<&C::MedalRectFunc>("MedalRectFunc");
}
