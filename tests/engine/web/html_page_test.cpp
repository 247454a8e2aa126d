/*
 * Drives HtmlPage without a window: a page is laid out at a fixed size, loaded from markup with a
 * base address and drawn into a FrameBuffer, whose pixels are then probed. Pictures and style
 * sheets are not fetched by the page here; it lists the addresses it lacks, and the test hands the
 * content in and asks for a new layout or a reload before drawing again.
 */
#include "engine/web/html_page.h"

#include <gtest/gtest.h>

#include "engine/assets/font.h"
#include "tests/engine/web/web_fixture.h"

namespace engine {
namespace {

using namespace webtest;

constexpr const char* kBase = "http://h/dir/page.html";

class HtmlPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page.Layout(300, 200);
    page.Load(TestPage(), kBase);
  }
  const FrameBuffer& Drawn(int scrollY = 0) {
    fb.Resize(300, 200);
    page.Draw(fb, scrollY);
    return fb;
  }
  HtmlPage page;
  FrameBuffer fb;
};

TEST_F(HtmlPageTest, DrawsBackgroundsAndTextWhereTheLayoutPutsThem) {
  const FrameBuffer& f = Drawn();
  EXPECT_EQ(At(f, 10, 10), (Color32{255, 0, 0, 255}));
  EXPECT_EQ(At(f, 60, 10), (Color32{255, 255, 255, 255}));
  EXPECT_GT(DarkPixels(f, 0, 20, 120, 60), 100) << "the heading's glyphs";
  // This band lies between the heading and the link at y 100, so text written by the script would
  // show up here as dark pixels.
  EXPECT_EQ(DarkPixels(f, 0, 60, 100, 95), 0) << "nothing of the script is shown";
  EXPECT_GT(NonWhitePixels(f, 200, 100, 300, 130), 0) << "the form control's static box";
  EXPECT_EQ(page.title(), "T");
}

TEST_F(HtmlPageTest, ScrollingMovesTheContentUp) {
  const FrameBuffer& f = Drawn(10);
  // Scrolled by 10, row 5 shows page row 15, inside the 20 px block, and row 15 shows page row 25,
  // below it.
  EXPECT_EQ(At(f, 10, 5), (Color32{255, 0, 0, 255}));
  EXPECT_NE(At(f, 10, 15), (Color32{255, 0, 0, 255}));
}

TEST_F(HtmlPageTest, PicturesAreAskedForOnceAndDrawnWhenHandedBack) {
  const std::string png = "http://h/dir/p.png";
  EXPECT_EQ(page.missingImages(), std::set<std::string>{png});
  EXPECT_EQ(At(Drawn(), 152, 2), (Color32{255, 255, 255, 255}));
  page.SetImage(png, BlueSquare());
  page.Layout(300, 200);
  EXPECT_TRUE(page.missingImages().empty());
  EXPECT_EQ(At(Drawn(), 152, 2), (Color32{0, 0, 255, 255}));
  // The picture is 8 px wide and starts at x 150, so it ends at column 157.
  EXPECT_EQ(At(Drawn(), 159, 2), (Color32{255, 255, 255, 255}));
}

TEST_F(HtmlPageTest, ClicksReturnTheResolvedAddressOfTheLinkHit) {
  EXPECT_EQ(page.Click(10, 110), "http://h/dir/next.html");
  EXPECT_EQ(page.Click(10, 140), "qvmsg://submit?score=5&done=1");
  EXPECT_EQ(page.Click(250, 10), "");
}

TEST(HtmlPage, StyleSheetsAreListedThenAppliedOnReload) {
  HtmlPage page;
  page.Layout(200, 100);
  page.Load(
      "<html><head><link rel=\"stylesheet\" href=\"../s.css\"></head><body style=\"margin:0\">"
      "<div class=\"b\" style=\"width:20px;height:20px\"></div></body></html>",
      kBase);
  EXPECT_EQ(page.missingStyleSheets(), std::set<std::string>{"http://h/s.css"});
  page.SetStyleSheet("http://h/s.css", ".b { background-color: #00ff00; border: 2px solid #0000ff; }");
  page.Reload();
  EXPECT_TRUE(page.missingStyleSheets().empty());
  FrameBuffer fb(200, 100);
  page.Draw(fb, 0);
  EXPECT_EQ(At(fb, 10, 10), (Color32{0, 255, 0, 255}));
  EXPECT_EQ(At(fb, 0, 10), (Color32{0, 0, 255, 255})) << "left border";
  // The borders add to the 20 px content: rows 0-1 are border, 2-21 content and 22-23 border.
  EXPECT_EQ(At(fb, 10, 23), (Color32{0, 0, 255, 255})) << "bottom border";
}

TEST(HtmlPage, BrokenMarkupStillLaysOutWhatItCan) {
  for (const char* html : {"", "<", "<div><p>unclosed <b>bold", "\xff\xfe<p>\xc3</p>", "<table><td>x</table>"}) {
    HtmlPage page;
    page.Layout(100, 50);
    page.Load(html, kBase);
    FrameBuffer fb(100, 50);
    page.Draw(fb, 0);
    EXPECT_GE(page.contentHeight(), 0) << html;
  }
}

}  // namespace
}  // namespace engine
