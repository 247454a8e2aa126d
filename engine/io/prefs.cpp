/*
 * Keeps int, float and string preferences in memory, backed by one JSON file. Constructing a store
 * with a path loads the file; setters change only memory, and Save rewrites the whole file from
 * it. An unusable file is moved aside and a partly bad one is copied aside; when that fails,
 * unsafe_ holds the reason and Save refuses to write. PlayerPrefs gives access to one process-wide
 * store that Open and Exchange replace. Nothing here locks, so use from several threads needs
 * outside serialisation.
 */
#include "engine/io/prefs.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/core/log.h"
#include "engine/io/json_limits.h"

namespace engine {
namespace {

using nlohmann::json;

bool IsValidUtf8(std::string_view s) {
  // Smallest code point for each count of continuation bytes. Anything lower is an overlong form:
  // C0 80 decodes to 0, below 0x80, and is refused.
  static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    int extra = 0;
    uint32_t cp = c;
    if (c < 0x80) {
      ++i;
      continue;
    }
    if ((c & 0xE0) == 0xC0) {
      extra = 1, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, cp = c & 0x07;
    } else {
      return false;
    }
    // The last continuation byte sits at i + extra, so a sequence cut off by the end of the text
    // fails here before it is read.
    if (i + extra >= s.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

// Throws PrefsError naming the key, or '?' when the key itself is not valid UTF-8, so the message
// stays printable.
void CheckText(std::string_view what, std::string_view key, std::string_view text) {
  if (!IsValidUtf8(text)) {
    throw PrefsError("preference " + std::string(what) + " is not valid UTF-8 (key '" +
                     std::string(IsValidUtf8(key) ? key : "?") + "')");
  }
}

// JSON has no NaN or infinities; they are kept as their names so the file stays readable.
json FloatToJson(float v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  // Widening to double is exact, so a finite float reads back as the same value.
  return static_cast<double>(v);
}

std::optional<float> FloatFromJson(const json& j) {
  // Integers count as numbers too, so a hand-written {"float": 3} loads as 3.0.
  if (j.is_number()) return static_cast<float>(j.get<double>());
  if (!j.is_string()) return std::nullopt;
  const auto& s = j.get_ref<const std::string&>();
  if (s == "NaN") return std::numeric_limits<float>::quiet_NaN();
  if (s == "Infinity") return std::numeric_limits<float>::infinity();
  if (s == "-Infinity") return -std::numeric_limits<float>::infinity();
  return std::nullopt;
}

// One entry of the file: an object with exactly one member naming its type.
template <class Value>
std::optional<Value> EntryFromJson(const json& entry) {
  // {"int": 5} gives the int 5; an empty object, a second member, an unknown type name or a value
  // of the wrong kind gives nullopt, which Load counts as a bad entry.
  if (!entry.is_object() || entry.size() != 1) return std::nullopt;
  auto member = entry.begin();
  const std::string& type = member.key();
  const json& v = member.value();
  if (type == "int" && v.is_number_integer()) {
    auto n = v.get<int64_t>();
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return std::nullopt;
    // A number above the int64 range wraps when read as int64: 18446744073709551615 becomes -1 and
    // passes the check above, so unsigned values are compared again unconverted.
    if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int>::max())) {
      return std::nullopt;
    }
    return Value(static_cast<int>(n));
  }
  if (type == "float") {
    if (auto f = FloatFromJson(v)) return Value(*f);
  }
  if (type == "string" && v.is_string()) return Value(v.get<std::string>());
  return std::nullopt;
}

}  // namespace

PrefStore::PrefStore(std::filesystem::path file) : file_(std::move(file)) { Load(); }

void PrefStore::Load() {
  std::error_code ec;
  // A missing file simply means an empty store. If the existence check itself fails, loading goes
  // on so that the read reports the error.
  if (!std::filesystem::exists(*file_, ec) && !ec) return;
  const std::string name = NormalizePath(file_->string());
  // A file that cannot be used is moved aside, so the next Save cannot destroy what it holds.
  auto fail = [&](const std::string& why) {
    values_.clear();
    std::string kept = "starting with no preferences";
    if (FileExists(*file_)) {
      IoResult<std::filesystem::path> aside = MoveAside(*file_, ".bad");
      if (aside) {
        kept = "moved it to '" + NormalizePath(aside.value().string()) + "'; " + kept;
      } else {
        // A non-empty unsafe_ makes Save refuse, which protects the file still in place.
        unsafe_ = aside.error();
        kept += " and not saving over it (" + aside.error() + ")";
      }
    }
    Log::Error("preference file '" + name + "' is unusable (" + why + "); " + kept);
  };
  auto text = ReadAllText(*file_);
  if (!text) return fail(text.error());
  bool tooDeep = false;
  json doc = ParseJsonLimited<json>(text.value(), tooDeep);
  if (tooDeep) return fail(JsonTooDeepMessage());
  if (doc.is_discarded()) return fail("not JSON");
  if (!doc.is_object()) return fail("not a JSON object");
  std::vector<std::string> bad;
  for (const auto& [key, entry] : doc.items()) {
    if (auto value = EntryFromJson<Value>(entry)) {
      values_.emplace(key, std::move(*value));
    } else {
      bad.push_back(key);
    }
  }
  if (bad.empty()) return;
  // The good entries stay; the next Save drops the bad ones, so the file as it was is kept beside it.
  std::string what = "preference file '" + name + "': skipped " + std::to_string(bad.size()) + " bad " +
                     (bad.size() == 1 ? "entry" : "entries") + " ('" + bad.front() + "'" +
                     (bad.size() > 1 ? ", ..." : "") + ")";
  // A client that keeps starting without saving meets the same file each time: one copy of it is enough.
  std::optional<std::filesystem::path> kept = SameCopyAside(*file_, ".bad", text.value());
  // An identical copy already there is reused; otherwise the text just read is written aside, not
  // the file read a second time.
  IoResult<std::filesystem::path> copy =
      kept ? IoResult<std::filesystem::path>(*kept) : WriteAside(*file_, ".bad", text.value());
  if (copy) {
    Log::Error(what + "; the file as it was is kept at '" + NormalizePath(copy.value().string()) + "'");
  } else {
    unsafe_ = copy.error();
    Log::Error(what + "; not saving over the file (" + copy.error() + ")");
  }
}

template <class T>
const T* PrefStore::Find(std::string_view key) const {
  auto it = values_.find(key);
  // A key stored under another type gives null as well, so GetInt on a float entry returns the
  // caller's default without converting.
  return it == values_.end() ? nullptr : std::get_if<T>(&it->second);
}

void PrefStore::Put(std::string_view key, Value value) {
  // Checked before the map is touched, so a bad key throws and leaves the store unchanged. Setting
  // an existing key replaces both its value and its type.
  CheckText("key", key, key);
  auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), std::move(value));
  } else {
    it->second = std::move(value);
  }
}

bool PrefStore::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

int PrefStore::GetInt(std::string_view key, int default_value) const {
  const int* v = Find<int>(key);
  return v ? *v : default_value;
}

float PrefStore::GetFloat(std::string_view key, float default_value) const {
  const float* v = Find<float>(key);
  return v ? *v : default_value;
}

std::string PrefStore::GetString(std::string_view key, std::string_view default_value) const {
  const std::string* v = Find<std::string>(key);
  return v ? *v : std::string(default_value);
}

void PrefStore::SetInt(std::string_view key, int value) { Put(key, value); }
void PrefStore::SetFloat(std::string_view key, float value) { Put(key, value); }

void PrefStore::SetString(std::string_view key, std::string_view value) {
  // The value must be checked as well as the key: dump() in Save throws on a string that is not
  // UTF-8.
  CheckText("string", key, value);
  Put(key, std::string(value));
}

void PrefStore::DeleteKey(std::string_view key) {
  auto it = values_.find(key);
  if (it != values_.end()) values_.erase(it);
}

void PrefStore::DeleteAll() { values_.clear(); }

IoStatus PrefStore::Save() const {
  // A store without a file lives in memory only, and saving it writes nothing.
  if (!file_) return {};
  if (!unsafe_.empty()) {
    return IoStatus::Fail("not saving the preferences over '" + NormalizePath(file_->string()) +
                          "': the unusable file there could not be kept aside (" + unsafe_ + ")");
  }
  json doc = json::object();
  for (const auto& [key, value] : values_) {
    // The double braces build an object with one member, such as {"int": 5}, the shape
    // EntryFromJson expects.
    if (const int* i = std::get_if<int>(&value)) doc[key] = {{"int", *i}};
    if (const float* f = std::get_if<float>(&value)) doc[key] = {{"float", FloatToJson(*f)}};
    if (const auto* s = std::get_if<std::string>(&value)) doc[key] = {{"string", *s}};
  }
  // A bare file name has no parent, so there is no folder to create.
  if (file_->has_parent_path()) {
    if (IoStatus dir = CreateDirectories(file_->parent_path()); !dir) return dir;
  }
  return WriteAtomic(*file_, doc.dump(1) + "\n");
}

namespace {
// Built on first use with a default-constructed store. Returning the pointer by reference lets
// Open and Exchange swap the store.
std::unique_ptr<PrefStore>& Current() {
  static std::unique_ptr<PrefStore> store = std::make_unique<PrefStore>();
  return store;
}
}  // namespace

// The new store is fully loaded before it replaces the old one, which is then destroyed:
// references obtained earlier from Store() dangle.
void PlayerPrefs::Open(const std::filesystem::path& file) { Current() = std::make_unique<PrefStore>(file); }

std::unique_ptr<PrefStore> PlayerPrefs::Exchange(std::unique_ptr<PrefStore> store) {
  // Null is replaced by a default-constructed store, so Store() has an object to dereference. The
  // caller receives the previous store and owns it.
  if (!store) store = std::make_unique<PrefStore>();
  std::swap(store, Current());
  return store;
}

PrefStore& PlayerPrefs::Store() { return *Current(); }

}  // namespace engine
