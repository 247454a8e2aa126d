/*
 * Maps picture names to sprite bundles, routes sprite requests to the asset cache or an installed
 * replacement, and parses plain numbers strictly. The replacement sits in one function-local
 * static that SetSpriteRequest writes and RequestSprite reads.
 */
#include "richtext/rich_sprites.h"

#include <charconv>

#include "assets/qv_asset_cache_mgr.h"

namespace richtext {

namespace {
SpriteRequest& Installed() {
  static SpriteRequest request;
  return request;
}
}  // namespace

void RequestSprite(const std::string& bundle, const std::string& sprite, SpriteArrival arrival) {
  if (Installed()) return Installed()(bundle, sprite, std::move(arrival));
  QvAssetCacheMgr::Instance().SyncLoadSpriteC(bundle, sprite, std::move(arrival));
}

void SetSpriteRequest(SpriteRequest request) { Installed() = std::move(request); }

std::string PicBundleFor(std::string_view name) {
  // The first hit wins, so a name holding both "item" and "Gear" gives "tex_item" here but
  // "tex_arm" in ChatBundleFor.
  if (name.find("item") != std::string_view::npos) return "tex_item";
  if (name.find("Gear") != std::string_view::npos) return "tex_arm";
  if (name.find("emoji") != std::string_view::npos) return "tex_emoji";
  return "tex_item";
}

std::string ChatBundleFor(std::string_view name) {
  if (name.find("Gear") != std::string_view::npos) return "tex_arm";
  if (name.find("emoji") != std::string_view::npos) return "tex_emoji";
  return "tex_item";
}

std::optional<float> PlainNumber(std::u16string_view text) {
  std::string ascii;
  bool dot = false, digit = false;
  for (char16_t c : text) {
    if (c >= u'0' && c <= u'9') {
      digit = true;
    } else if (c == u'.' && !dot) {
      dot = true;
    } else {
      // Signs, exponents, spaces and a second dot all end here.
      return std::nullopt;
    }
    ascii.push_back(static_cast<char>(c));
  }
  // Refuses "" and "."; it also guarantees that front() below has a character.
  if (!digit) return std::nullopt;
  if (ascii.front() == '.') ascii.insert(ascii.begin(), '0');
  float v = 0;
  auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), v);
  // A digit string too large for a float gives none.
  if (ec != std::errc() || end != ascii.data() + ascii.size()) return std::nullopt;
  return v;
}

}  // namespace richtext
