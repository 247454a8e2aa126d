/*
 * Turns the outcome of a URL fetch into a texture. GetUrlTexture turns away an unfinished request
 * and hands the rest to DecodeFetchedTexture, which returns either the decoded picture or a new
 * placeholder, while LoadUrlImageInto fills the caller's texture and returns false instead. An
 * empty error string means nothing has failed so far.
 */
#include "engine/assets/url_texture.h"

#include "engine/io/url_request.h"

namespace engine {

std::shared_ptr<Texture2D> MakePlaceholderTexture() {
  constexpr int n = kPlaceholderTextureSize;
  auto tex = std::make_shared<Texture2D>(n, n, TextureFormat::RGBA32, false);
  // Halving the coordinates makes squares of 2 x 2 texels: (0,0) sums to 0, white; (2,0) to 1,
  // red; (2,2) to 2, white.
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) tex->SetPixel(x, y, ((x / 2 + y / 2) % 2) ? Color::red() : Color::white());
  tex->set_name("placeholder");
  return tex;
}

std::shared_ptr<Texture2D> DecodeFetchedTexture(const std::string& url, const std::string& fetchError,
                                                const Bytes& bytes, std::string* why) {
  std::string error = fetchError;
  if (error.empty()) {
    auto tex = std::make_shared<Texture2D>(1, 1, TextureFormat::RGBA32, false);
    if (tex->LoadImage(bytes, &error)) {
      if (why) why->clear();
      return tex;
    }
    error = url + ": " + error;
  }
  if (why) *why = error;
  return MakePlaceholderTexture();
}

std::shared_ptr<Texture2D> GetUrlTexture(const UrlRequest& request, std::string* why) {
  if (!request.isDone()) {
    if (why) *why = request.url() + ": the request has not finished";
    return MakePlaceholderTexture();
  }
  return DecodeFetchedTexture(request.url(), request.error(), request.bytes(), why);
}

bool LoadUrlImageInto(const UrlRequest& request, Texture2D& texture, std::string* why) {
  std::string error = !request.isDone() ? request.url() + ": the request has not finished" : request.error();
  if (error.empty() && texture.LoadImage(request.bytes(), &error)) {
    if (why) why->clear();
    return true;
  }
  // The unfinished message already holds the URL, so the search avoids naming it twice.
  if (why) *why = error.find(request.url()) == std::string::npos ? request.url() + ": " + error : error;
  return false;
}

}  // namespace engine
