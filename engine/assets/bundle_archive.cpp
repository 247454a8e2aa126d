/*
 * Opens a bundle's zip, checks its index and reads entries out of it. A plain file is opened in
 * place, while a bundle inside a package is first read into memory and then takes the same route
 * as OpenMemory. Both routes meet in Finish, which gives out an archive only after ParseIndex has
 * accepted the whole index. Read serves the index as well as the assets, so both get the same size
 * and CRC checks.
 */
#include "engine/assets/bundle_archive.h"

#include <zip.h>

#include <nlohmann/json.hpp>
#include <set>

#include "engine/io/file_util.h"
#include "engine/io/json_limits.h"
#include "engine/io/zip_file.h"

namespace engine {

using Json = nlohmann::ordered_json;

bool IsKnownAssetType(const std::string& type) {
  static const std::set<std::string> kTypes = {"TextAsset", "Texture2D", "Sprite",     "AudioClip",
                                               "Font",      "Material",  "GameObject", "AssetBundleManifest"};
  return kTypes.count(type) > 0;
}

// Changes only A to Z, so the result does not depend on the locale and the bytes of UTF-8 letters
// stay as they are.
std::string LowerAssetName(std::string_view name) {
  std::string s(name);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

namespace {

// Copies the text before zip_error_fini releases it; the caller must not use the error again
// without a new init.
std::string ZipErrorText(zip_error_t* e) {
  std::string s = zip_error_strerror(e);
  zip_error_fini(e);
  return s;
}

std::string ZipErrorText(int code) {
  zip_error_t e;
  zip_error_init_with_code(&e, code);
  return ZipErrorText(&e);
}

}  // namespace

BundleArchive::BundleArchive(zip* archive, std::string label, std::shared_ptr<const Bytes> bytes)
    : zip_(archive), label_(std::move(label)), bytes_(std::move(bytes)) {}

BundleArchive::~BundleArchive() {
  // Closes without writing anything back. Members are destroyed after this body, so the buffer
  // behind a memory bundle is still there while the zip closes.
  if (zip_) zip_discard(zip_);
}

namespace {

// "<package>!assets/<file>": a bundle stored inside the application package (the simulated Android form).
// Returns false when `path` is not of that form (no '!' after an existing package file).
bool SplitPackagePath(const std::string& path, std::string& package, std::string& entry) {
  // Tries the rightmost '!' first and moves left until the part before it is an existing file. In
  // "/data/a!b/base.apk!assets/ui" that is "/data/a!b/base.apk" at the first try. Stopping at
  // position 0 keeps bang - 1 from wrapping around.
  for (size_t bang = path.rfind('!'); bang != std::string::npos && bang > 0; bang = path.rfind('!', bang - 1)) {
    if (!FileExists(path.substr(0, bang))) continue;
    package = path.substr(0, bang);
    entry = path.substr(bang + 1);
    while (!entry.empty() && entry.front() == '/') entry.erase(0, 1);
    return true;
  }
  return false;
}

}  // namespace

std::unique_ptr<BundleArchive> BundleArchive::OpenFile(const std::string& path, std::string& error) {
  std::string package, entry;
  // An existing file wins, so a bundle whose own name contains '!' still opens directly.
  if (!FileExists(path) && SplitPackagePath(path, package, entry)) {
    auto bytes = std::make_shared<Bytes>();
    std::string why;
    if (!ReadZipEntry(package, entry, bytes.get(), &why)) {
      error = "bundle " + path + ": " + why;
      return nullptr;
    }
    return OpenBytes(std::move(bytes), path, error);
  }
  int code = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (!z) {
    error = "bundle " + path + ": cannot open (" + ZipErrorText(code) + ")";
    return nullptr;
  }
  return Finish(std::unique_ptr<BundleArchive>(new BundleArchive(z, path, nullptr)), error);
}

std::unique_ptr<BundleArchive> BundleArchive::OpenMemory(std::shared_ptr<const Bytes> bytes, std::string& error) {
  return OpenBytes(std::move(bytes), "<memory>", error);
}

std::unique_ptr<BundleArchive> BundleArchive::OpenBytes(std::shared_ptr<const Bytes> bytes, const std::string& label,
                                                        std::string& error) {
  zip_error_t ze;
  zip_error_init(&ze);
  // The 0 tells libzip not to free the buffer. It only borrows the bytes, so they must outlive the
  // zip, which the archive ensures by holding them in bytes_.
  zip_source_t* src = zip_source_buffer_create(bytes->data(), bytes->size(), 0, &ze);
  if (!src) {
    error = "bundle " + label + ": " + ZipErrorText(&ze);
    return nullptr;
  }
  zip_t* z = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &ze);
  if (!z) {
    // A failed open leaves the source with the caller; after a successful one it belongs to the
    // zip and must not be freed here.
    zip_source_free(src);
    error = "bundle " + label + ": cannot open (" + ZipErrorText(&ze) + ")";
    return nullptr;
  }
  zip_error_fini(&ze);
  return Finish(std::unique_ptr<BundleArchive>(new BundleArchive(z, label, std::move(bytes))), error);
}

// On failure the archive is destroyed on return, which also closes its zip.
std::unique_ptr<BundleArchive> BundleArchive::Finish(std::unique_ptr<BundleArchive> a, std::string& error) {
  std::string why;
  if (!a->ParseIndex(why)) {
    error = "bundle " + a->label_ + ": " + why;
    return nullptr;
  }
  return a;
}

// Returns true only for a complete entry whose CRC matched. An empty entry is valid: the loop is
// skipped and the tail read still has to report a proper end.
bool BundleArchive::Read(const std::string& entry, Bytes& out, std::string& error) const {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat(zip_, entry.c_str(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
    error = "entry \"" + entry + "\" is missing";
    return false;
  }
  // Deflate expands at most about 1032:1; a larger claim is a corrupt header, not something to allocate.
  if ((st.valid & ZIP_STAT_COMP_SIZE) && st.size > st.comp_size * 1032 + 1024) {
    // An entry stored in 1000 bytes may claim up to 1,033,024; the extra 1024 leaves room for tiny
    // ones.
    error = "entry \"" + entry + "\" claims an impossible size";
    return false;
  }
  zip_file_t* f = zip_fopen_index(zip_, st.index, 0);
  if (!f) {
    error = "entry \"" + entry + "\" cannot be read (" + std::string(zip_strerror(zip_)) + ")";
    return false;
  }
  out.assign(st.size, 0);
  zip_int64_t got = 0;
  // zip_fread may deliver less than asked, so reading goes on until the size is reached or it
  // returns 0 or an error.
  while (static_cast<zip_uint64_t>(got) < st.size) {
    const zip_int64_t n = zip_fread(f, out.data() + got, st.size - got);
    if (n <= 0) break;
    got += n;
  }
  // Reading past the end makes libzip compare the CRC of what it delivered.
  uint8_t extra;
  // 0 means the end was reached with a matching CRC. A short read is set to -1 without another
  // attempt.
  const zip_int64_t tail = static_cast<zip_uint64_t>(got) == st.size ? zip_fread(f, &extra, 1) : -1;
  const bool ok = static_cast<zip_uint64_t>(got) == st.size && tail == 0;
  // The message belongs to the open entry, so it has to be taken before zip_fclose.
  if (!ok) error = "entry \"" + entry + "\" is corrupt (" + std::string(zip_file_strerror(f)) + ")";
  zip_fclose(f);
  if (!ok) out.clear();
  return ok;
}

// One bad asset refuses the whole bundle, so code that gets an archive can rely on each listed
// asset being well formed. Finish puts the bundle's label in front of the error.
bool BundleArchive::ParseIndex(std::string& error) {
  Bytes raw;
  std::string why;
  if (!Read(BundleIndex::kEntryName, raw, why)) {
    error = "no readable index: " + why;
    return false;
  }
  bool tooDeep = false;
  Json doc = ParseJsonLimited<Json>(std::string_view(reinterpret_cast<const char*>(raw.data()), raw.size()), tooDeep);
  if (tooDeep) {
    error = std::string("index ") + BundleIndex::kEntryName + ": " + JsonTooDeepMessage();
    return false;
  }
  if (doc.is_discarded() || !doc.is_object()) {
    error = std::string("index ") + BundleIndex::kEntryName + " is not a JSON object";
    return false;
  }
  if (!doc.contains("assets") || !doc["assets"].is_array()) {
    error = "index has no \"assets\" list";
    return false;
  }
  // The bundle's name is optional and stays empty when absent or not a string.
  if (doc.contains("bundle") && doc["bundle"].is_string()) index_.bundleName = doc["bundle"].get<std::string>();
  std::set<std::pair<std::string, std::string>> seen;
  for (const auto& a : doc["assets"]) {
    const bool shaped = a.is_object() && a.contains("name") && a["name"].is_string() && a.contains("type") &&
                        a["type"].is_string() && a.contains("entry") && a["entry"].is_string();
    if (!shaped) {
      error = "index has an asset without name, type and entry";
      return false;
    }
    BundleIndexEntry e{a["name"].get<std::string>(), a["type"].get<std::string>(), a["entry"].get<std::string>()};
    if (e.name.empty() || !IsKnownAssetType(e.type)) {
      error = "index lists asset \"" + e.name + "\" of unknown type \"" + e.type + "\"";
      return false;
    }
    // Name and type together form the key: "Btn" as Sprite and "btn" as Texture2D may stand side
    // by side, but a second Sprite "BTN" is refused.
    if (!seen.emplace(LowerAssetName(e.name), e.type).second) {
      error = "index lists asset \"" + e.name + "\" of type " + e.type + " twice";
      return false;
    }
    // Only the presence of the entry is checked, with its exact spelling; damaged contents show up
    // later, in Read.
    if (zip_name_locate(zip_, e.entry.c_str(), 0) < 0) {
      error = "index lists asset \"" + e.name + "\" in missing entry \"" + e.entry + "\"";
      return false;
    }
    index_.assets.push_back(std::move(e));
  }
  return true;
}

}  // namespace engine
