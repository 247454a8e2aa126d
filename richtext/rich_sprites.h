// Shared by the picture texts: which sprite bundle a picture name loads from, and the reading of a
// tag's numbers. Main thread only.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {
class Sprite;
}

namespace richtext {

// PicMixText's table: "item", "Gear", "emoji", in this order; anything else "tex_item".
std::string PicBundleFor(std::string_view pictureName);
// ChatLinkText's table: "Gear", "emoji"; anything else "tex_item" (no separate "item" test).
std::string ChatBundleFor(std::string_view pictureName);

// A plain decimal number ("30", "1.5", ".5"); none for anything else, a trailing "%" included.
std::optional<float> PlainNumber(std::u16string_view text);

using SpriteArrival = std::function<void(const std::shared_ptr<engine::Sprite>&)>;
using SpriteRequest = std::function<void(const std::string& bundle, const std::string& sprite, SpriteArrival)>;
// QvAssetCacheMgr::SyncLoadSpriteC, unless a test installed a stand-in (one that answers late); empty
// restores the cache.
void RequestSprite(const std::string& bundle, const std::string& sprite, SpriteArrival arrival);
void SetSpriteRequest(SpriteRequest request);

}  // namespace richtext
