/*
 * Checks the string side of the web view with tables of links: splitting a message link into path
 * and arguments, resolving a reference against its page, and percent coding. The parts lean on
 * each other, as a message link must pass through resolving unchanged before it can be parsed.
 */
#include "engine/web/web_message.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

using Args = std::vector<std::pair<std::string, std::string>>;

TEST(WebViewMessage, ReadsPathAndArgumentsInTheLinksOrderDecoded) {
  struct Case {
    const char* url;
    const char* path;
    Args args;
  };
  // Arguments are split before they are decoded, so x%26y%3Dz stays one value, x&y=z. Empty pieces
  // between ampersands are dropped, a key without a value gets an empty one, and repeated keys are
  // all kept. A plus sign and a cut-off escape such as %2 stay as written.
  const Case cases[] = {
      {"qvmsg://submit?score=5&done=1", "submit", {{"score", "5"}, {"done", "1"}}},
      {"qvmsg://submit?done=1&score=5", "submit", {{"done", "1"}, {"score", "5"}}},
      {"qvmsg://submit", "submit", {}},
      {"qvmsg://submit?", "submit", {}},
      {"QVMSG://a%20b?n%61me=x%26y%3Dz", "a b", {{"name", "x&y=z"}}},
      {"qvmsg://s?a=1&&b&c=", "s", {{"a", "1"}, {"b", ""}, {"c", ""}}},
      {"qvmsg://s?k=1&k=2", "s", {{"k", "1"}, {"k", "2"}}},
      {"qvmsg://s?v=1+2%2", "s", {{"v", "1+2%2"}}},
      {"qvmsg://s?v=%e4%b8%ad#frag", "s", {{"v", "\xE4\xB8\xAD"}}},
      {"qvmsg:close", "close", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    WebViewMessage m;
    ASSERT_TRUE(ParseWebViewMessage(c.url, "qvmsg", m));
    EXPECT_EQ(m.rawMessage, c.url);
    // The scheme is lower case even for the link written QVMSG, while rawMessage keeps the link's
    // own spelling.
    EXPECT_EQ(m.scheme, "qvmsg");
    EXPECT_EQ(m.path, c.path);
    EXPECT_EQ(m.args, c.args);
  }
}

TEST(WebViewMessage, OtherSchemesAndRelativeLinksAreNoMessages) {
  // The scheme must match whole and at the start: one letter more or less, or the scheme further
  // along, is no message.
  for (const char* url : {"http://h/qvmsg://x", "qvmsgx://a", "qvms://a", "submit?a=1", "/qvmsg://a", ""}) {
    WebViewMessage m;
    EXPECT_FALSE(ParseWebViewMessage(url, "qvmsg", m)) << url;
  }
}

TEST(WebAddress, ResolvesLinksAgainstTheirPage) {
  struct Case {
    const char* base;
    const char* ref;
    const char* want;
  };
  // Surplus parent steps stop at the root, and a new query or fragment replaces the base's own.
  const Case cases[] = {
      {"http://h:8/a/b.html", "c.html", "http://h:8/a/c.html"},
      {"http://h:8/a/b.html", "../c.html", "http://h:8/c.html"},
      {"http://h:8/a/b.html", "/x/y.png", "http://h:8/x/y.png"},
      {"http://h:8/a/b.html", "https://o/z", "https://o/z"},
      {"http://h:8/a/b.html", "qvmsg://submit?a=1", "qvmsg://submit?a=1"},
      {"file:///srv/page/index.html", "img/p.png", "file:///srv/page/img/p.png"},
      {"jar:file:///app.apk!/assets/web/q.html", "../p.png", "jar:file:///app.apk!/assets/p.png"},
      {"http://h:8", "a.html", "http://h:8/a.html"},
      {"http://h:8/a/b.html?x=1#top", "#end", "http://h:8/a/b.html?x=1#end"},
      {"http://h:8/a/b.html", "?y=2", "http://h:8/a/b.html?y=2"},
      {"http://h:8/a/b.html", "//cdn/x.css", "http://cdn/x.css"},
      {"http://h:8/a/b.html", "../../../c.html", "http://h:8/c.html"},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolveUrl(c.base, c.ref), c.want) << c.base << " + " << c.ref;
}

TEST(WebAddress, PercentEncodingTouchesOnlyTheReservedBytesAndPercent) {
  // The percent sign is encoded though it is not in the list; otherwise a literal %26 would decode
  // to an ampersand.
  EXPECT_EQ(PercentEncode("a&b=c%d e", "&="), "a%26b%3Dc%25d e");
  EXPECT_EQ(PercentDecode(PercentEncode("x&=%y", "&=")), "x&=%y");
  EXPECT_EQ(PercentEncode("plain", "&="), "plain");
}

}  // namespace
}  // namespace engine
