// The bundle loader's typed loads and loose-file reads (declared in qv_assetbundle_load.h).
#include <filesystem>
#include <fstream>
#include <iterator>

#include "assets/qv_assetbundle_load.h"
#include "engine/assets/template.h"
#include "engine/assets/text_asset.h"
#include "engine/assets/url_texture.h"
#include "engine/io/url_request.h"

namespace {

using engine::AssetBundle;
using BundlePtr = std::shared_ptr<AssetBundle>;

// A null texture gives a null sprite, so callers can pass a load result straight in. The size is
// read before the texture is moved into Create, since the move may empty the pointer.
std::shared_ptr<engine::Sprite> WholeSprite(std::shared_ptr<engine::Texture2D> texture, engine::Vector2 pivot) {
  if (!texture) return nullptr;
  const engine::Rect rect(0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height()));
  return engine::Sprite::Create(std::move(texture), rect, pivot);
}

bool FetchOk(const engine::UrlRequest& request) { return request.isDone() && request.error().empty(); }

std::string ReadWholeFile(const std::string& path) {
  std::error_code ec;
  // With ec a bad path makes the test false instead of throwing. A missing file and an empty one
  // both come back as an empty string.
  if (!std::filesystem::is_regular_file(path, ec)) return {};
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

void QvAssetbundleLoad::LoadAudio(std::string abname, std::string assetname, AudioCallback callback) {
  // The lambda borrows assetname and callback by reference, which holds only while SyncLoadAb
  // calls it before returning. The coroutine loads below copy their captures because they can run
  // after the function that started them has returned.
  SyncLoadAb(std::move(abname), [&](const BundlePtr& bundle) {
    auto clip = bundle->LoadAsset<engine::AudioClip>(assetname);
    if (callback) callback(clip);
  });
}

void QvAssetbundleLoad::LoadMaterial(std::string abname, std::string assetname, MaterialCallback callback) {
  StartCoroutine(AsynLoadAb(std::move(abname), [assetname, callback](const BundlePtr& bundle) {
    auto material = bundle->LoadAsset<engine::Material>(assetname);
    if (callback) callback(material);
  }));
}

void QvAssetbundleLoad::LoadSprite(std::string abname, std::string assetname, SpriteCallback callback) {
  StartCoroutine(AsynLoadAb(std::move(abname), [assetname, callback](const BundlePtr& bundle) {
    auto sprite = bundle->LoadAsset<engine::Sprite>(assetname);
    if (callback) callback(sprite);
  }));
}

void QvAssetbundleLoad::LoadFont(std::string abname, std::string assetname, FontCallback callback) {
  StartCoroutine(AsynLoadAb(std::move(abname), [assetname, callback](const BundlePtr& bundle) {
    auto font = bundle->LoadAsset<engine::Font>(assetname);
    // The callback gets a clone, not the bundle's own font object, and null when the asset is not
    // found.
    std::shared_ptr<engine::Font> copy = font ? font->Clone() : nullptr;
    if (callback) callback(copy);
  }));
}

void QvAssetbundleLoad::LoadInstance(std::string abName, BundleCallback loaded) {
  StartCoroutine(AsynLoadAb(std::move(abName), std::move(loaded)));
}

void QvAssetbundleLoad::LoadInstance2(std::string abName, BundleCallback loaded) {
  StartCoroutine(AsynLoadAb2(std::move(abName), std::move(loaded)));
}

void QvAssetbundleLoad::SyncLoadInstance(std::string abName, BundleCallback loaded) {
  SyncLoadAb(std::move(abName), std::move(loaded));
}

void QvAssetbundleLoad::LoadGameObject(std::string abName, std::string resName, GameObjectCallback callback) {
  // The empty failure handler means a caller of this overload is not told when the load cannot
  // start.
  LoadGameObject(std::move(abName), std::move(resName), std::move(callback), {});
}

void QvAssetbundleLoad::LoadGameObject(std::string abName, std::string resName, GameObjectCallback callback,
                                       std::function<void()> failed) {
  auto deliver = [resName, callback](const BundlePtr& bundle) {
    auto root = bundle->LoadAsset<engine::GameObject>(resName);
    if (callback) callback(root.get());
  };
  // failed is copied into the loader, not moved, because the check below still needs it if no
  // coroutine starts. deliver has no later use and is moved.
  engine::Coroutine task =
      StartCoroutine(AsynLoadAb2(WithBundleExtension(std::move(abName)), std::move(deliver), failed));
  if (!task && failed) failed();  // the loader's object is inactive: nothing runs
}

void QvAssetbundleLoad::SyncLoadGameObject(std::string abName, std::string resName, GameObjectCallback callback) {
  SyncLoadAb(WithBundleExtension(std::move(abName)), [&](const BundlePtr& bundle) {
    auto root = bundle->LoadAsset<engine::GameObject>(resName);
    if (callback) callback(root.get());
  });
}

void QvAssetbundleLoad::LoadDynSprite(std::string assetname, SpriteCallback callback) {
  // Asset "hero" is looked up in bundle "dyn_hero": only the bundle name gets the prefix. tempStr
  // is a member shared with SyncLoadDynSprite, so each call overwrites the last name.
  tempStr = "dyn_" + assetname;
  StartCoroutine(AsynLoadAb(tempStr, [assetname, callback](const BundlePtr& bundle) {
    auto sprite = bundle->LoadAsset<engine::Sprite>(assetname);
    if (callback) callback(sprite);
  }));
}

void QvAssetbundleLoad::SyncLoadDynSprite(std::string assetname, SpriteCallback callback) {
  tempStr = "dyn_" + assetname;
  SyncLoadAb(tempStr, [&](const BundlePtr& bundle) {
    auto sprite = bundle->LoadAsset<engine::Sprite>(assetname);
    if (callback) callback(sprite);
  });
}

void QvAssetbundleLoad::LoadJson(std::string name, TextCallback callback) {
  const std::string filed = LowerAscii(WithBundleExtension(name));
  // name is passed without a move because the lambda's capture copies it in the same call, and the
  // order in which the two arguments are evaluated is not fixed.
  StartCoroutine(AsynLoadAb(name, [this, name, filed, callback](const BundlePtr& bundle) {
    auto asset = bundle->LoadAsset<engine::TextAsset>(name);
    const std::string text = asset ? asset->text() : std::string();
    // The text is already copied out, so it no longer depends on the asset. The callback comes
    // last, so a new load it starts for the same name runs after this call.
    DropClosedRecord(filed);
    if (callback) callback(text);
  }));
}

void QvAssetbundleLoad::SyncLoadJson(std::string name, TextCallback callback) {
  const std::string filed = WithBundleExtension(name);
  SyncLoadAb(name, [&](const BundlePtr& bundle) {
    auto asset = bundle->LoadAsset<engine::TextAsset>(name);
    const std::string text = asset ? asset->text() : std::string();
    DropClosedRecord(filed);
    if (callback) callback(text);
  });
}

void QvAssetbundleLoad::SyncLoadStream(std::string name, BytesCallback callback) {
  const std::string filed = WithBundleExtension(name);
  SyncLoadAb(name, [&](const BundlePtr& bundle) {
    auto asset = bundle->LoadAsset<engine::TextAsset>(name);
    std::vector<uint8_t> bytes = asset ? asset->bytes() : std::vector<uint8_t>();
    DropClosedRecord(filed);
    if (callback) callback(bytes);
  });
}

void QvAssetbundleLoad::getFileFromStreamingAssets(std::string path, SpriteCallback callback) {
  StartCoroutine(ReadData(std::move(path), std::move(callback)));
}

void QvAssetbundleLoad::LoadByIO(std::string name, SpriteCallback callback) {
  StartCoroutine(OnReadPackFile(std::move(name), std::move(callback)));
}

void QvAssetbundleLoad::GetFileContent(std::string path, TextCallback callback) {
  StartCoroutine(IGetFileContent(std::move(path), std::move(callback)));
}

void QvAssetbundleLoad::LoadTexture2D(std::string infile, int width, int height, SpriteCallback callback) {
  // The int arguments pick the coroutine overload of LoadSprite, not the bundle one above, which
  // returns nothing to start.
  StartCoroutine(LoadSprite(std::move(infile), width, height, std::move(callback)));
}

// Parameters are taken by value so that they live in the coroutine frame across each wait. Unlike
// OnReadPackFile and LoadSprite, this one calls back even when the fetch fails.
engine::Task QvAssetbundleLoad::ReadData(std::string path, SpriteCallback callback) {
  auto request = std::make_shared<engine::UrlRequest>(path);
  co_await request;
  while (!request->isDone()) {
    engine::WaitForEndOfFrame pending;
    co_await pending;
  }
  // This wait comes on top of the download, so even a request that is done at once delivers only
  // after half a second and a frame end.
  engine::WaitForSeconds settle(0.5f);
  co_await settle;
  // A failed fetch yields the placeholder texture, never none.
  std::shared_ptr<engine::Texture2D> texture = engine::GetUrlTexture(*request);
  engine::WaitForEndOfFrame end;
  co_await end;
  auto sprite = WholeSprite(std::move(texture), {0.5f, 0.5f});
  if (callback) callback(sprite);
}

engine::Task QvAssetbundleLoad::OnReadPackFile(std::string name, SpriteCallback callback) {
  auto request = std::make_shared<engine::UrlRequest>(StorageLayout::PackagePicturePath(name, Roots()));
  co_await request;
  if (FetchOk(*request)) {
    auto texture = std::make_shared<engine::Texture2D>(471, 180);
    engine::LoadUrlImageInto(*request, *texture);
    // WholeSprite measures the texture after the image has been loaded into it, so the rect
    // follows its size at that point. The pivot is the rect's origin corner, not the centre as in
    // ReadData.
    auto sprite = WholeSprite(std::move(texture), {0.0f, 0.0f});
    if (callback) callback(sprite);
  }
  engine::NextFrame next;
  co_await next;
}

engine::Task QvAssetbundleLoad::IGetFileContent(std::string path, TextCallback callback) {
  std::string text;
  // On Android the path is fetched as a request because files inside the application package
  // cannot be opened as ordinary files. Elsewhere the file is read in one blocking call with no
  // wait. Either way a failure is delivered as empty text.
  if (Roots().android) {
    auto request = std::make_shared<engine::UrlRequest>(path);
    co_await request;
    if (FetchOk(*request)) text = request->text();
    request.reset();
    engine::NextFrame next;
    co_await next;
  } else {
    text = ReadWholeFile(path);
  }
  if (callback) callback(text);
}

engine::Task QvAssetbundleLoad::LoadSprite(std::string infile, int width, int height, SpriteCallback callback) {
  auto request = std::make_shared<engine::UrlRequest>(infile);
  co_await request;
  // Only a good fetch calls back, so a caller cannot count on an answer.
  if (FetchOk(*request)) {
    auto texture = std::make_shared<engine::Texture2D>(width, height, engine::TextureFormat::RGBA32, false);
    engine::LoadUrlImageInto(*request, *texture);
    auto sprite = WholeSprite(std::move(texture), {0.5f, 0.5f});
    if (callback) callback(sprite);
  }
  engine::NextFrame next;
  co_await next;
}
