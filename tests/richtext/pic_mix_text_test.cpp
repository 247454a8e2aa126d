/*
 * Checks PicMixText in two stages: Rebuild parses the quad tags into _picList and blanks their
 * glyphs in the mesh, and the following frames turn those entries into named, active child objects
 * with sprites. Tests that look at children therefore run frames after SetAndBuild, one for each
 * picture they expect. Children are reused from one text to the next, which is why several tests
 * set a second text and look at the same child again.
 */
#include "richtext/pic_mix_text.h"

#include <gtest/gtest.h>

#include "tests/richtext/richtext_fixture.h"

namespace richtext_test {
namespace {

// Produces the one spelling the parser accepts: name, size, width in that order, single spaces,
// and a space before the closing slash.
std::string Tag(const std::string& name, const std::string& size = "30", const std::string& width = "1") {
  return "<quad name=" + name + " size=" + size + " width=" + width + " />";
}

class PicMix : public RichTextTest {
 protected:
  // The bundles are filled before the component is made. abc_4 and gear_3 go into tex_item because
  // names outside the other families are looked up there.
  void SetUp() override {
    RichTextTest::SetUp();
    WriteSprites("tex_item", {"item_1001", "item_1", "item_2", "item_3", "abc_4", "gear_3"});
    WriteSprites("tex_arm", {"Gear_1"});
    WriteSprites("tex_emoji", {"emoji_2"});
    pic = MakeText<PicMixText>({400, 200});
  }
  engine::GameObject* Child(int i) { return pic->transform()->GetChild(i)->gameObject(); }
  // Names come in child order; inactive children, such as the unused template, are left out.
  std::vector<std::string> ActiveChildNames() {
    std::vector<std::string> out;
    for (int i = 0; i < pic->transform()->childCount(); ++i)
      if (Child(i)->activeSelf()) out.push_back(Child(i)->name());
    return out;
  }
  void SetAndBuild(const std::string& t) {
    pic->set_text(t);
    pic->Rebuild();
  }
  PicMixText* pic = nullptr;
};

// No text is set here, so the child comes from enabling alone. With pivot and anchor at (0, 0), a
// picture is placed by its bottom-left corner.
TEST_F(PicMix, EnableMakesAnInactiveBottomLeftTemplateChild) {
  ASSERT_EQ(pic->transform()->childCount(), 1);
  ASSERT_NE(pic->myPic, nullptr);
  EXPECT_EQ(Child(0)->name(), "pic");
  EXPECT_FALSE(Child(0)->activeSelf());
  EXPECT_EQ(pic->myPic->pivot(), engine::Vector2(0, 0));
  EXPECT_EQ(pic->myPic->anchorMax(), engine::Vector2(0, 0));
  EXPECT_NE(Child(0)->GetComponent<engine::Image>(), nullptr);
}

TEST_F(PicMix, PictureAfterTwoLettersSitsAtTheSecondLettersBottomRight) {
  engine::ScopedLogCapture log;
  SetAndBuild("AB" + Tag("item_1001", "30", "1.5"));
  ASSERT_EQ(pic->_picList.size(), 1u);
  const PicInfo& info = pic->_picList[0];
  EXPECT_EQ(info._name, "item_1001");
  EXPECT_EQ(info._index, 2);
  // Width is size times the width factor, 30 * 1.5 = 45; height is the size itself.
  EXPECT_EQ(info._size, engine::Vector2(45, 30));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "tempInfo name -------- >>  item_1001"));
  const auto& laid = pic->layoutResult().verts;
  // A character's vertices run top-left, top-right, bottom-right, bottom-left, so 4 * 1 + 2 = 6 is
  // the corner of B where the picture starts.
  EXPECT_EQ(info._position, laid[4 * 1 + 2].position) << "bottom-right corner of B";
  // The tag is character 2, vertices 8 to 11. Zeroed texture coordinates hide its glyph in the
  // mesh, while the layout result checked below keeps the real ones.
  for (int v = 8; v < 12; ++v) EXPECT_EQ(pic->mesh().verts()[v].uv0, engine::Vector2(0, 0)) << v;
  EXPECT_EQ(pic->mesh().verts()[6].uv0, laid[6].uv0) << "B keeps its glyph";
  EXPECT_NE(laid[10].uv0, engine::Vector2(0, 0));

  // The build just records the picture; the child is renamed, sized and activated on the next
  // frame.
  Frames(1);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "check COUNT =========>> 1"));
  EXPECT_EQ(Child(0)->name(), "item_1001");
  EXPECT_TRUE(Child(0)->activeSelf());
  EXPECT_EQ(Child(0)->transform()->localPosition(), info._position);
  EXPECT_EQ(pic->myPic->sizeDelta(), engine::Vector2(45, 30));
  EXPECT_EQ(SpriteName(Child(0)), "item_1001");
  EXPECT_TRUE(loader->FindRecord("tex_item.assetbundle"));
}

// No character stands before the tag, so the position comes from the rectangle. For 200 by 100
// around the origin, the left edge is -100 and the top 50; the 30-high picture hangs from the top,
// so its bottom is at 50 - 30 = 20.
TEST_F(PicMix, TagAtTheStartOfAnUpperLeftTextSitsAtTheRectanglesTopLeft) {
  pic->GetComponent<engine::RectTransform>()->set_sizeDelta({200, 100});
  pic->set_alignment(engine::TextAnchor::UpperLeft);
  SetAndBuild(Tag("item_1") + "x");
  ASSERT_EQ(pic->_picList.size(), 1u);
  EXPECT_EQ(pic->_picList[0]._position, engine::Vector3(-100, 20, 0));
}

// gear_3 differs from Gear_1 in case and itemGear_5 has Gear in the middle, and both fall back to
// tex_item. In the second half, each sprite was written to one bundle alone, so a wrong choice
// could not yield the right sprite name.
TEST_F(PicMix, FamilyTableChoosesTheBundleCaseSensitively) {
  struct Case {
    const char* name;
    const char* bundle;
  } cases[] = {{"item_1001", "tex_item"}, {"Gear_1", "tex_arm"}, {"emoji_2", "tex_emoji"},
               {"gear_3", "tex_item"},    {"abc_4", "tex_item"}, {"itemGear_5", "tex_item"}};
  for (const Case& c : cases) EXPECT_EQ(richtext::PicBundleFor(c.name), c.bundle) << c.name;

  SetAndBuild(Tag("Gear_1") + Tag("emoji_2") + Tag("gear_3") + Tag("abc_4"));
  Frames(4);
  EXPECT_EQ(ActiveChildNames(), (std::vector<std::string>{"Gear_1", "emoji_2", "gear_3", "abc_4"}));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(SpriteName(Child(i)), Child(i)->name()) << "from its family's bundle";
}

// The variants are swapped attributes, no space before the slash, a double space, a name without
// an underscore, and a digit among the letters before it.
TEST_F(PicMix, MisspeltTagsAreOrdinaryText) {
  for (const char* t : {"<quad size=30 name=item_1 width=1 />", "<quad name=item_1 size=30 width=1/>",
                        "<quad name=item_1  size=30 width=1 />", "<quad name=item1 size=30 width=1 />",
                        "<quad name=it3m_1 size=30 width=1 />"}) {
    SetAndBuild(t);
    EXPECT_TRUE(pic->_picList.empty()) << t;
  }
}

// The first tag has a bad size and the third a bad width. The readable tag between them is still
// kept, so one failure does not stop the parse.
TEST_F(PicMix, SizeOrWidthThatIsNotADecimalGivesNoPictureAndOneError) {
  engine::ScopedLogCapture log;
  SetAndBuild(Tag("item_1", "30%") + Tag("item_2", "30", "1.5") + Tag("item_3", "20", "50%"));
  ASSERT_EQ(pic->_picList.size(), 1u);
  EXPECT_EQ(pic->_picList[0]._name, "item_2");
  EXPECT_EQ(log.texts(engine::LogLevel::Error).size(), 2u) << "one error per unreadable tag";
}

// One more picture appears per frame, and those already shown stay active.
TEST_F(PicMix, FourPicturesShowOverFourFramesInTextOrder) {
  SetAndBuild("a" + Tag("item_1") + "b" + Tag("item_2") + "c" + Tag("item_3") + "d" + Tag("item_1001"));
  std::vector<std::vector<std::string>> seen;
  for (int f = 0; f < 4; ++f) {
    Frames(1);
    seen.push_back(ActiveChildNames());
  }
  using V = std::vector<std::string>;
  EXPECT_EQ(seen, (std::vector<V>{{"item_1"},
                                  {"item_1", "item_2"},
                                  {"item_1", "item_2", "item_3"},
                                  {"item_1", "item_2", "item_3", "item_1001"}}));
}

// The second text needs one picture where three children exist. The first child is the same object
// as before and the other two are switched off, so the count stays at 3.
TEST_F(PicMix, FewerPicturesDeactivateTheSurplusChildrenAndReuseTheRest) {
  SetAndBuild(Tag("item_1") + Tag("item_2") + Tag("item_3"));
  Frames(3);
  ASSERT_EQ(ActiveChildNames(), (std::vector<std::string>{"item_1", "item_2", "item_3"}));
  engine::GameObject* first = Child(0);
  SetAndBuild("x" + Tag("item_1"));
  Frames(1);
  EXPECT_EQ(ActiveChildNames(), (std::vector<std::string>{"item_1"}));
  EXPECT_EQ(Child(0), first);
  EXPECT_EQ(pic->transform()->childCount(), 3) << "children are never destroyed";
}

TEST_F(PicMix, ChildThatAlreadyShowsThePictureKeepsItsSpriteWithoutALoad) {
  SetAndBuild(Tag("item_1"));
  Frames(1);
  int requests = 0;
  // Installed after the first picture has loaded, so the counter sees just the requests made for
  // the second text.
  richtext::SetSpriteRequest([&](const std::string&, const std::string&, richtext::SpriteArrival) { ++requests; });
  SetAndBuild("moved " + Tag("item_1"));
  Frames(1);
  EXPECT_EQ(requests, 0);
  EXPECT_EQ(SpriteName(Child(0)), "item_1");
}

// Both requests are held open and answered in reverse order. By the time the answer for item_1
// comes, the child shows item_2, so the late sprite must be dropped.
TEST_F(PicMix, LateSpriteDoesNotOverwriteAChildShowingAnotherPicture) {
  std::vector<std::pair<std::string, richtext::SpriteArrival>> pending;
  richtext::SetSpriteRequest([&](const std::string&, const std::string& s, richtext::SpriteArrival a) {
    pending.emplace_back(s, std::move(a));
  });
  SetAndBuild(Tag("item_1"));
  Frames(1);
  SetAndBuild(Tag("item_2"));
  Frames(1);
  ASSERT_EQ(pending.size(), 2u);
  auto sprite = [](const char* n) {
    auto tex = std::make_shared<engine::Texture2D>(2, 2, engine::TextureFormat::RGBA32, false);
    auto s = engine::Sprite::Create(tex, engine::Rect(0, 0, 2, 2), {0.5f, 0.5f});
    s->set_name(n);
    return s;
  };
  pending[1].second(sprite("item_2"));
  pending[0].second(sprite("item_1"));  // arrives last
  EXPECT_EQ(SpriteName(Child(0)), "item_2");
}

TEST_F(PicMix, PlaceholderBeyondTheLaidOutVerticesIsSkipped) {
  // Too small for three lines, so the layout cuts the text before the tag.
  pic->GetComponent<engine::RectTransform>()->set_sizeDelta({60, 20});
  const std::string t = "line one\nline two\nline three " + Tag("item_1");
  SetAndBuild(t);
  ASSERT_EQ(pic->_picList.size(), 1u);
  const size_t k = static_cast<size_t>(pic->_picList[0]._index);
  // The tag's quad would begin at vertex 4 * k, so a mesh of at most that many vertices has none
  // of it. The entry still sits in _picList, because parsing does not depend on what fits.
  ASSERT_LE(pic->mesh().verts().size(), 4 * k) << "the layout must cut the tag off for this case";
  Frames(2);
  EXPECT_TRUE(ActiveChildNames().empty());
}

TEST_F(PicMix, DisableDeactivatesEveryChild) {
  SetAndBuild(Tag("item_1") + Tag("item_2"));
  Frames(2);
  pic->set_enabled(false);
  EXPECT_TRUE(ActiveChildNames().empty());
  EXPECT_FALSE(pic->endPop);
}

}  // namespace
}  // namespace richtext_test
