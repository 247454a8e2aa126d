/*
 * Drives a ChatLinkText through set_text and Rebuild, then inspects the converted text, the link
 * and picture records, the pooled images and the mesh. Clicks are handed straight to
 * OnPointerClick, and the listeners the fixture attaches record which event fired and with what
 * argument. Link and picture boxes come out of the build, so a test has to rebuild before it can
 * aim at one. The last two tests cover HyperlinkText, which has its own colour and event, and the
 * ChatHrefClick logger.
 */
#include "richtext/chat_link_text.h"

#include <gtest/gtest.h>

#include "engine/ui/event_system.h"
#include "richtext/hyperlink_text.h"
#include "tests/richtext/richtext_fixture.h"

namespace richtext_test {
namespace {

// A chat text at the world origin with no camera, so a local point is its own screen point.
class ChatLink : public RichTextTest {
 protected:
  // The sprite bundles are written before the text exists, so pictures have something to load
  // from. Both listeners append to one list with a prefix, which lets a test check the kind of
  // event and the order together.
  void SetUp() override {
    RichTextTest::SetUp();
    WriteSprites("tex_item", {"item_7"});
    WriteSprites("tex_arm", {"Gear_1"});
    WriteSprites("tex_emoji", {"emoji_1", "emoji_3"});
    chat = MakeText<ChatLinkText>({400, 200});
    chat->m_OnHrefClick.AddListener([this](const std::string& s) { clicks.push_back("href:" + s); });
    chat->m_OnImageClick.AddListener([this](const std::string& s) { clicks.push_back("image:" + s); });
  }
  void SetAndBuild(const std::string& t) {
    chat->set_text(t);
    chat->Rebuild();
  }
  void Click(engine::Vector2 p) {
    engine::PointerEventData e;
    e.position = p;
    chat->OnPointerClick(e);
  }
  static engine::Vector2 Centre(const engine::Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }
  // at() throws when the pool is shorter than expected, so a missing picture fails the test
  // instead of reading past the end.
  engine::Image* Pool(size_t i) { return chat->m_ImagesPool.at(i).get(); }
  ChatLinkText* chat = nullptr;
  std::vector<std::string> clicks;
};

// No Rebuild is called: reading through GetText is enough to rewrite the shorthand, store the
// result back and fill m_ImageInfos. The side is size times id, here 30 * 1 = 30.
TEST_F(ChatLink, BracketShorthandIsRewrittenToAQuadTagOnRead) {
  chat->set_text("[quad name=emoji_3 size=30 width=1 id=1][-]");
  EXPECT_EQ(chat->GetText(), "<quad name=emoji_3 size=30 width=1 id=1/>");
  EXPECT_EQ(chat->text(), "<quad name=emoji_3 size=30 width=1 id=1/>") << "stored back";
  ASSERT_EQ(chat->m_ImageInfos.size(), 1u);
  EXPECT_EQ(chat->m_ImageInfos[0].ImageName, "emoji_3");
  EXPECT_EQ(chat->m_ImageInfos[0].ImageSize, engine::Vector2(30, 30));
  EXPECT_EQ(chat->m_ImageInfos[0].ImageId, "id=1");
  EXPECT_EQ(SpriteName(Pool(0)->gameObject()), "emoji_3");
  EXPECT_TRUE(loader->FindRecord("tex_emoji.assetbundle"));
}

// Indices are four vertices per character of the output text, colour tag included. In the first
// case "<color=blue>" is 12 characters, so the link starts at 12 * 4 = 48; its 7 letters end at
// character 18, whose last vertex is 18 * 4 + 3 = 75. The second case shows that characters are
// counted, not UTF-8 bytes: (2 + 12) * 4 = 56.
TEST_F(ChatLink, LinkConversionCountsTagCharactersInVertexIndices) {
  struct Case {
    const char* text;
    const char* output;
    int start, end;
    const char* target;
  } cases[] = {
      {"<a href=shop>Buy now</a> more", "<color=blue>Buy now</color> more", 48, 75, "shop"},
      {"你好<a href='友'>朋友</a>", "你好<color=blue>朋友</color>", 56, 63, "友"},
      {"x<a class=k\nhref=u1 id=2>t</a>", "x<color=blue>t</color>", 52, 55, "u1"},
  };
  for (const Case& c : cases) {
    SetAndBuild(c.text);
    EXPECT_EQ(chat->m_OutputText, c.output) << c.text;
    ASSERT_EQ(chat->m_HrefInfos.size(), 1u) << c.text;
    EXPECT_EQ(chat->m_HrefInfos[0].startIndex, c.start) << c.text;
    EXPECT_EQ(chat->m_HrefInfos[0].endIndex, c.end) << c.text;
    EXPECT_EQ(chat->m_HrefInfos[0].name, c.target) << c.text;
  }
}

TEST_F(ChatLink, WrappedLinkHasABoxPerLineAndEachIsClickable) {
  // Narrow enough that the link breaks across two lines.
  chat->GetComponent<engine::RectTransform>()->set_sizeDelta({90, 200});
  SetAndBuild("go <a href=far>over the hills</a>");
  ASSERT_EQ(chat->m_HrefInfos.size(), 1u);
  const auto& boxes = chat->m_HrefInfos[0].boxes;
  ASSERT_EQ(boxes.size(), 2u);
  // y grows upwards, so the lower line has the smaller y.
  EXPECT_LT(boxes[1].y, boxes[0].y) << "the second box is on the line below";
  Click(Centre(boxes[0]));
  Click(Centre(boxes[1]));
  EXPECT_EQ(clicks, (std::vector<std::string>{"href:far", "href:far"}));
}

// With font size 14 the limit is 4 * 14 = 56. The cases give 20 * 2 = 40, 24 * 1 = 24, and 30 * 5
// = 150 cut down to 56.
TEST_F(ChatLink, PictureSideIsIdTimesSizeClampedToFourFontSizes) {
  chat->set_fontSize(14);
  struct Case {
    const char* tag;
    float side;
    const char* id;
  } cases[] = {
      {"<quad name=emoji_1 size=20 width=1 id=2/>", 40, "id=2"},
      {"<quad name=emoji_1 size=24 width=1 />", 24, ""},  // no id: the factor 1
      {"<quad name=emoji_1 size=30 width=1 id=5/>", 56, "id=5"},
  };
  for (const Case& c : cases) {
    SetAndBuild(std::string("ab") + c.tag);
    ASSERT_EQ(chat->m_ImageInfos.size(), 1u) << c.tag;
    EXPECT_EQ(chat->m_ImageInfos[0].ImageSize, engine::Vector2(c.side, c.side)) << c.tag;
    EXPECT_EQ(Pool(0)->rectTransform()->sizeDelta(), engine::Vector2(c.side, c.side)) << c.tag;
    EXPECT_EQ(chat->m_ImageInfos[0].ImageId, c.id) << c.tag;
  }
}

TEST_F(ChatLink, PictureSitsOverItsPlaceholderWhichCollapsesToAPoint) {
  chat->set_fontSize(14);
  SetAndBuild("ab<quad name=Gear_1 size=20 width=1 id=2/>");
  const auto& laid = chat->layoutResult().verts;
  // "ab" takes vertices 0 to 7, so the placeholder is character 2 with vertices 8 to 11. 11 is its
  // bottom-left corner and 8 its top-left.
  const int v = 4 * 2 + 3;
  const engine::Vector3 bl = laid[v].position, tl = laid[v - 3].position;
  // The side is 20 * 2 = 40, so the centre is 20 right of the corner and 20 - (40 - 14) / 2 = 7
  // above it.
  EXPECT_EQ(Pool(0)->rectTransform()->anchoredPosition(), engine::Vector2(bl.x + 20, bl.y + 20 - (40 - 14) * 0.5f));
  // The layout result keeps the original quad while the mesh has all four corners moved to the
  // top-left one, so the placeholder covers no area.
  for (int i = v - 3; i <= v; ++i) EXPECT_EQ(chat->mesh().verts()[i].position, tl) << i;
  ASSERT_EQ(chat->m_ImageInfos[0].ImageBoxes.size(), 1u);
  EXPECT_EQ(chat->m_ImageInfos[0].ImageBoxes[0], engine::Rect(tl.x, tl.y - 40, 40, 40));
  EXPECT_EQ(SpriteName(Pool(0)->gameObject()), "Gear_1") << "from tex_arm";
  EXPECT_TRUE(chat->m_ImagesVertexIndex.empty()) << "consumed by the build";
}

// Four clicks give two events. The first picture lies inside the link, so the link answers; the
// second has an id and reports it; the third has none, and the last point hits nothing.
TEST_F(ChatLink, ClicksTestLinksFirstThenPicturesWithAnId) {
  chat->set_fontSize(14);
  SetAndBuild(
      "<a href=inner>ab<quad name=emoji_1 size=14 width=1 id=1/>cd</a>  <quad name=emoji_3 size=14 width=1 id=1/>"
      "  <quad name=item_7 size=14 width=1 />");
  ASSERT_EQ(chat->m_ImageInfos.size(), 3u);
  Click(Centre(chat->m_ImageInfos[0].ImageBoxes[0]));
  Click(Centre(chat->m_ImageInfos[1].ImageBoxes[0]));
  Click(Centre(chat->m_ImageInfos[2].ImageBoxes[0]));
  Click({-1000, -1000});
  EXPECT_EQ(clicks, (std::vector<std::string>{"href:inner", "image:id=1"}))
      << "the link wins over the picture it holds; a picture without an id is not clickable";
}

// The picture count goes 3, 0, 1 while the pool and the child count stay at 3: surplus images are
// disabled and later enabled again, not destroyed and remade.
TEST_F(ChatLink, ClearingTheTextDisablesEveryPictureAndKeepsThemPooled) {
  SetAndBuild(
      "<quad name=emoji_1 size=14 width=1 id=1/><quad name=emoji_3 size=14 width=1 id=1/>"
      "<quad name=item_7 size=14 width=1 id=1/>");
  ASSERT_EQ(chat->m_ImagesPool.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(Pool(i)->enabled());
  SetAndBuild("");
  ASSERT_EQ(chat->m_ImagesPool.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_FALSE(Pool(i)->enabled()) << i;
  SetAndBuild("<quad name=emoji_1 size=14 width=1 id=1/>");
  EXPECT_TRUE(Pool(0)->enabled());
  EXPECT_EQ(chat->transform()->childCount(), 3);
}

// One tag has a bad size and the other a bad id. Each is dropped with its own error, hence two in
// the log.
TEST_F(ChatLink, UnreadableSizeGivesNoPictureAndOneError) {
  engine::ScopedLogCapture log;
  SetAndBuild("<quad name=emoji_1 size=30% width=1 id=1/><quad name=emoji_3 size=14 width=1 id=2%/>");
  EXPECT_TRUE(chat->m_ImageInfos.empty());
  EXPECT_EQ(log.texts(engine::LogLevel::Error).size(), 2u);
}

TEST_F(ChatLink, HyperlinkTextColoursItsLinksAndRaisesItsOwnEvent) {
  auto* h = MakeText<HyperlinkText>({400, 200}, "hyper");
  std::vector<std::string> got;
  h->m_OnHrefClick.AddListener([&](const std::string& s) { got.push_back(s); });
  h->set_text("see <a href=rules>the rules</a>");
  h->Rebuild();
  EXPECT_EQ(h->m_OutputText, "see <color=#171DFF>the rules</color>");
  ASSERT_EQ(h->m_HrefInfos.size(), 1u);
  // "see " is 4 characters and "<color=#171DFF>" is 15, so the link starts at vertex 19 * 4 = 76.
  EXPECT_EQ(h->m_HrefInfos[0].startIndex, (4 + 15) * 4);
  ASSERT_FALSE(h->m_HrefInfos[0].boxes.empty());
  engine::PointerEventData e;
  e.position = Centre(h->m_HrefInfos[0].boxes[0]);
  h->OnPointerClick(e);
  EXPECT_EQ(got, std::vector<std::string>{"rules"});
}

// The events are invoked directly, with no click or rebuild. "gone" is raised after the logger is
// disabled and must be missing from the log.
TEST_F(ChatLink, ChatHrefClickLogsBothEventsOnlyWhileEnabled) {
  auto* logger = chat->gameObject()->AddComponent<ChatHrefClick>();
  engine::ScopedLogCapture log;
  chat->m_OnHrefClick.Invoke("shop");
  chat->m_OnImageClick.Invoke("id=3");
  logger->set_enabled(false);
  chat->m_OnHrefClick.Invoke("gone");
  EXPECT_EQ(log.texts(engine::LogLevel::Info), (std::vector<std::string>{"点击了 shop", "点击了 id=3"}));
}

}  // namespace
}  // namespace richtext_test
