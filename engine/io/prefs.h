// The preference store: small named ints, floats and strings that outlive the process.
//
// PrefStore holds the values in memory and persists them in one JSON file, written atomically on Save().
// A key holds one value of one type; setting another type replaces it. Reading with the wrong type (or a
// missing key) gives the default, never an error. Loading loses nothing: a bad entry is skipped and the
// others kept, with a copy of the file as it was set aside ("<file>.bad", or ".bad.1", ... when taken);
// a file that cannot be used at all (unreadable, not a JSON object) is moved aside and the store starts
// empty. Each logs one error naming the file and where it went. When that copy or move fails, Save
// refuses rather than write over the file.
//
// PlayerPrefs is the process-wide store that scripts see under that name. It starts in memory only; the
// host binds it to a file with PlayerPrefs::Open (qvclient: "<persistent dir>/prefs.json") and calls
// PlayerPrefs::Save before it quits. Nothing is saved implicitly.
// Main thread only.
#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "engine/io/file_util.h"

namespace engine {

// Raised by the setters for a key or string that the store cannot keep (not valid UTF-8).
class PrefsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class PrefStore {
 public:
  // A store without a file: Save succeeds and writes nothing.
  PrefStore() = default;
  // Loads `file` when it exists; Save writes it.
  explicit PrefStore(std::filesystem::path file);

  bool HasKey(std::string_view key) const;
  int GetInt(std::string_view key, int default_value = 0) const;
  float GetFloat(std::string_view key, float default_value = 0.0f) const;
  std::string GetString(std::string_view key, std::string_view default_value = "") const;
  void SetInt(std::string_view key, int value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);
  void DeleteKey(std::string_view key);
  void DeleteAll();

  // Writes every value to the file (atomically), or says why it could not.
  IoStatus Save() const;

  const std::optional<std::filesystem::path>& file() const { return file_; }

 private:
  using Value = std::variant<int, float, std::string>;
  template <class T>
  const T* Find(std::string_view key) const;
  void Put(std::string_view key, Value value);
  void Load();

  std::map<std::string, Value, std::less<>> values_;
  std::optional<std::filesystem::path> file_;
  std::string unsafe_;  // why the file could not be set aside; Save refuses while set
};

// Static front over the process-wide store, for engine code and scripts.
class PlayerPrefs {
 public:
  static bool HasKey(std::string_view key) { return Store().HasKey(key); }
  static int GetInt(std::string_view key, int default_value = 0) { return Store().GetInt(key, default_value); }
  static float GetFloat(std::string_view key, float default_value = 0.0f) {
    return Store().GetFloat(key, default_value);
  }
  static std::string GetString(std::string_view key, std::string_view default_value = "") {
    return Store().GetString(key, default_value);
  }
  static void SetInt(std::string_view key, int value) { Store().SetInt(key, value); }
  static void SetFloat(std::string_view key, float value) { Store().SetFloat(key, value); }
  static void SetString(std::string_view key, std::string_view value) { Store().SetString(key, value); }
  static void DeleteKey(std::string_view key) { Store().DeleteKey(key); }
  static void DeleteAll() { Store().DeleteAll(); }
  static IoStatus Save() { return Store().Save(); }

  // Replaces the process-wide store with one loaded from `file` (unsaved values are dropped).
  static void Open(const std::filesystem::path& file);
  // Replaces the process-wide store with `store` (tests); returns the previous one.
  static std::unique_ptr<PrefStore> Exchange(std::unique_ptr<PrefStore> store);
  static PrefStore& Store();
};

}  // namespace engine
