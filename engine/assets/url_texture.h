// Pictures fetched with the URL reader: the decoded texture of a finished request, or a placeholder.
//
// A request that failed, is not finished, or whose bytes are no PNG/JPEG gives an 8 x 8 placeholder
// texture (a red and white checker, easy to spot on screen) rather than none, so callers that show
// "whatever the URL reader yields" always have something to draw. Main thread only.
#pragma once
#include <memory>
#include <string>

#include "engine/assets/texture2d.h"

namespace engine {

class UrlRequest;

constexpr int kPlaceholderTextureSize = 8;

// The 8 x 8 placeholder (a new texture each call).
std::shared_ptr<Texture2D> MakePlaceholderTexture();
// `why` (when given) is empty on success, else names the URL and the cause.
std::shared_ptr<Texture2D> GetUrlTexture(const UrlRequest& request, std::string* why = nullptr);
// Decodes the request's bytes into `texture`, which takes the picture's size and format. False (texture
// unchanged) when the request failed or the bytes do not decode.
bool LoadUrlImageInto(const UrlRequest& request, Texture2D& texture, std::string* why = nullptr);
// The same from a finished fetch's outcome: `fetchError` empty for success.
std::shared_ptr<Texture2D> DecodeFetchedTexture(const std::string& url, const std::string& fetchError,
                                                const Bytes& bytes, std::string* why = nullptr);

}  // namespace engine
