#include "richtext/richtext_lua.h"

#include "engine/core/scene.h"
#include "engine/ui/rect_transform.h"
#include "richtext/chat_link_text.h"
#include "richtext/richtext_types.h"
#include "tests/ui/ui_fixture.h"

namespace {

class RichTextLua : public uitest::UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    RegisterRichTextTypes();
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
  chat->m_OnHrefClick.Invoke("shop");
  chat->m_OnImageClick.Invoke("id=4");
  EXPECT_EQ(Calls(), "href shop;image id=4");
}

TEST_F(RichTextLua, ListenerHandlesGoWithTheTextAndADeadEventDoesNothing) {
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
  lua->DoString("ev:AddListener(function() end); ev:Invoke('y'); log[#log + 1] = tostring(ev:GetListenerCount())");
  EXPECT_EQ(Calls(), "0");
}

TEST_F(RichTextLua, ComponentsCanBeAddedByName) {
  auto* go = engine::GameObject::Create("byName");
  for (const char* type :
       {"PicMixText", "ChatLinkText", "HyperlinkText", "HyperlinkTextClick", "ChatHrefClick", "TypewriterEffect"})
    EXPECT_NE(go->AddComponent(type), nullptr) << type;
}

}  // namespace
