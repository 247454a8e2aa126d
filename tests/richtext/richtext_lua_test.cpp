/*
 * Drives the rich-text components from Lua and checks what scripts can see and change. A script
 * acts on the globals set here and appends to the log table; Calls() returns the entries joined
 * with semicolons and starts afresh, so a later check sees just the new ones. The tests cover text
 * rewriting, click events and their listener handles, creation by type name, and the fields of a
 * chat cell and its clone.
 */
#include "richtext/richtext_lua.h"

#include "engine/core/scene.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "richtext/chat_cell.h"
#include "richtext/chat_link_text.h"
#include "richtext/richtext_types.h"
#include "tests/ui/ui_fixture.h"

namespace {

class RichTextLua : public uitest::UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    RegisterRichTextTypes();
    // The bindings must be in place before chat is used by a script, since they supply its text
    // and event members.
    RegisterRichTextLua(*lua);
    auto* go = engine::GameObject::Create("chat");
    go->AddComponent<engine::RectTransform>()->set_sizeDelta({400, 100});
    chat = go->AddComponent<ChatLinkText>();
    SetGlobal("chat", chat);
  }
  ChatLinkText* chat = nullptr;
};

TEST_F(RichTextLua, ScriptsReadTheRewrittenTextAndListenToBothEvents) {
  lua->DoString(R"(
    chat.text = "[quad name=emoji_1 size=20 width=1 id=4][-] <a href=shop>Buy</a>"
    log[#log + 1] = chat.text
    chat.onHrefClick:AddListener(function(t) log[#log + 1] = "href " .. t end)
    chat.onImageClick:AddListener(function(t) log[#log + 1] = "image " .. t end)
    log[#log + 1] = tostring(chat.onHrefClick:GetListenerCount())
  )");
  EXPECT_EQ(Calls(), "<quad name=emoji_1 size=20 width=1 id=4/> <a href=shop>Buy</a>;1");
  // The events are raised directly from C++, which tests the path from event to script listener
  // without a real pointer click.
  chat->m_OnHrefClick.Invoke("shop");
  chat->m_OnImageClick.Invoke("id=4");
  EXPECT_EQ(Calls(), "href shop;image id=4");
}

TEST_F(RichTextLua, ListenerHandlesGoWithTheTextAndADeadEventDoesNothing) {
  // The handle count is compared with this starting value, because the fixture may already hold
  // handles of its own.
  const int before = LiveHandles();
  lua->DoString("ev = chat.onHrefClick; ev:AddListener(function() error('boom') end)");
  EXPECT_EQ(LiveHandles(), before + 1);
  {
    engine::ScopedLogCapture log;
    chat->m_OnHrefClick.Invoke("x");
    EXPECT_EQ(log.Count("boom"), 1) << "a script error is logged, not thrown through the click";
  }
  engine::DestroyImmediate(chat->gameObject());
  EXPECT_EQ(LiveHandles(), before);
  // The script still holds ev after its component is gone. Adding a listener and invoking are then
  // silent, and the count reads 0.
  lua->DoString("ev:AddListener(function() end); ev:Invoke('y'); log[#log + 1] = tostring(ev:GetListenerCount())");
  EXPECT_EQ(Calls(), "0");
}

TEST_F(RichTextLua, ComponentsCanBeAddedByName) {
  auto* go = engine::GameObject::Create("byName");
  for (const char* type : {"PicMixText", "ChatLinkText", "HyperlinkText", "HyperlinkTextClick", "ChatHrefClick",
                           "TypewriterEffect", "ChatCell"})
    EXPECT_NE(go->AddComponent(type), nullptr) << type;
}

// A cell whose bgText child carries the chat text; its clone (as the list makes) points at its own child.
TEST_F(RichTextLua, ChatCellCountsUtf16UnitsOfItsBackgroundTextAndClonesItsFields) {
  auto* cellGo = engine::GameObject::Create("cell");
  cellGo->AddComponent<engine::RectTransform>();
  auto* cell = cellGo->AddComponent<ChatCell>();
  auto* bg = engine::GameObject::Create("bg", cellGo->transform());
  cell->bgText = bg->AddComponent<engine::RectTransform>();
  SetGlobal("cell", cell);
  lua->DoString(R"(
    log[1] = cell:GetChatLenght()
    cell.msgOffset = Vector2.New(3, 4)
    cell:ClanTextFunc(); cell:MedalRectFunc()
  )");
  // The text goes on the child that bgText points at, not on the cell: five single units plus two
  // for the emoji give 7. Before this the child had no text component and the count was 0.
  bg->AddComponent<engine::Text>()->set_text("hi 你好😀");  // the emoji is two units
  lua->DoString("log[2] = cell:GetChatLenght(); log[3] = cell.msgOffset.y .. tostring(cell.headIcon)");
  EXPECT_EQ(Calls(), "0;7;4nil");

  ChatCell* copy = engine::Instantiate(cell);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->msgOffset, engine::Vector2(3, 4));
  ASSERT_NE(copy->bgText.get(), nullptr);
  EXPECT_NE(copy->bgText.get(), cell->bgText.get());
  // The reference must be remapped to the cloned child; a plain pointer copy would leave the clone
  // measuring the original cell's text.
  EXPECT_EQ(copy->bgText->transform()->parent(), copy->transform());
  EXPECT_EQ(copy->GetChatLenght(), 7);
}

}  // namespace
