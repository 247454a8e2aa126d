/*
 * Checks how the result of a URL fetch becomes a texture. DecodeFetchedTexture is tried on plain
 * bytes first; then real file requests are pumped to completion and passed to GetUrlTexture and
 * LoadUrlImageInto. The two ways of failing differ: the functions that return a texture hand back
 * the placeholder, while loading into an existing texture returns false and leaves its size alone.
 */
#include "engine/assets/url_texture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/main_thread.h"
#include "engine/io/url_request.h"
#include "tests/engine/assets/asset_fixtures.h"
#include "tests/support/scratch_dir.h"

namespace engine {
namespace {

// The size test comes first, so pixels are compared with a newly made placeholder only when the
// dimensions already match.
bool IsPlaceholder(const Texture2D& t) {
  return t.width() == kPlaceholderTextureSize && t.height() == kPlaceholderTextureSize &&
         t.GetPixels32() == MakePlaceholderTexture()->GetPixels32();
}

TEST(UrlTexture, FailedFetchesAndUndecodableBytesGiveThePlaceholder) {
  const struct {
    const char* what;
    std::string fetchError;
    Bytes bytes;
  } cases[] = {
      {"fetch failed", "http://x/a.png: 404", assets_test::GradientPng(4, 4)},
      {"not a picture", "", {'<', 'h', 't', 'm', 'l', '>'}},
      {"empty", "", {}},
  };
  // The first case carries a valid PNG beside its fetch error, which shows that the error wins
  // over usable bytes. In each case the reason must name the URL.
  for (const auto& c : cases) {
    std::string why;
    auto tex = DecodeFetchedTexture("http://x/a.png", c.fetchError, c.bytes, &why);
    ASSERT_TRUE(tex) << c.what;
    EXPECT_TRUE(IsPlaceholder(*tex)) << c.what;
    EXPECT_NE(why.find("http://x/a.png"), std::string::npos) << c.what << ": " << why;
  }
  // Starts non-empty to prove that a successful decode clears the reason rather than leaving old
  // text in it.
  std::string why = "stale";
  auto tex = DecodeFetchedTexture("u", "", assets_test::GradientPng(4, 2), &why);
  EXPECT_EQ(tex->width(), 4);
  EXPECT_TRUE(why.empty());
}

// Runs main-thread jobs until the request's reader thread has delivered (bounded, never asserted on).
bool Finish(UrlRequest& r) {
  // The deadline keeps a request that never completes from hanging the test run; the caller
  // asserts on the returned state. Jobs must be run here because no Player is pumping them.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!r.isDone() && std::chrono::steady_clock::now() < giveUp) {
    MainThread::RunPending();
    std::this_thread::yield();
  }
  return r.isDone();
}

TEST(UrlTexture, FinishedFileRequestDecodes) {
  qv_test::ScratchDir dir;
  dir.Write("pic.png", assets_test::GradientPng(6, 3));
  UrlRequest good("file://" + dir.File("pic.png"));
  UrlRequest missing("file://" + dir.File("none.png"));
  EXPECT_TRUE(IsPlaceholder(*GetUrlTexture(good)));  // not finished yet
  ASSERT_TRUE(Finish(good));
  ASSERT_TRUE(Finish(missing));
  auto tex = GetUrlTexture(good);
  EXPECT_EQ(tex->width(), 6);
  EXPECT_EQ(tex->GetPixels32(), assets_test::GradientTexture(6, 3)->GetPixels32());
  EXPECT_TRUE(IsPlaceholder(*GetUrlTexture(missing)));

  Texture2D into(471, 180);
  ASSERT_TRUE(LoadUrlImageInto(good, into));
  EXPECT_EQ(into.width(), 6);
  std::string why;
  // `into` still holds the 6x3 picture from the load above, so an unchanged width shows that the
  // failed load did not replace it.
  EXPECT_FALSE(LoadUrlImageInto(missing, into, &why));
  EXPECT_EQ(into.width(), 6);
  EXPECT_NE(why.find("none.png"), std::string::npos);
}

}  // namespace
}  // namespace engine
