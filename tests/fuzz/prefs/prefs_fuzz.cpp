// The preference store reading its file, whatever a crash, a full disk or a user left in it. A store
// that loaded saves a file that loads again without complaint and saves the same text.
#include <string>

#include "engine/io/file_util.h"
#include "engine/io/prefs.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qvfuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path dir = qvfuzz::ScratchDir();
  const std::filesystem::path first = dir / "prefs.json", second = dir / "saved.json", third = dir / "again.json";
  qvfuzz::Check(engine::WriteAtomic(first, std::string(qvfuzz::AsText(data, size))).ok(), "scratch file written");

  engine::PrefStore loaded(first);
  for (const char* key : {"", "a", "quelt_windows_ratevalue", "FirstStart"}) {
    (void)loaded.HasKey(key);
    (void)loaded.GetInt(key, 7);
    (void)loaded.GetFloat(key, 0.5f);
    (void)loaded.GetString(key, "none");
  }
  std::error_code ec;
  std::filesystem::copy_file(first, second, std::filesystem::copy_options::overwrite_existing, ec);
  engine::PrefStore store(second);
  store.SetInt("fuzz.int", 3);
  qvfuzz::Check(store.Save().ok(), "a loaded store saves");
  std::string saved = engine::ReadAllText(second).value_or("<unreadable>");

  engine::ScopedLogCapture log;
  std::filesystem::copy_file(second, third, std::filesystem::copy_options::overwrite_existing, ec);
  engine::PrefStore reloaded(third);
  qvfuzz::Check(log.entries().empty(), "a saved file loads without complaint");
  qvfuzz::Check(reloaded.GetInt("fuzz.int") == 3, "a saved value reads back");
  qvfuzz::Check(reloaded.Save().ok(), "a reloaded store saves");
  qvfuzz::Check(engine::ReadAllText(third).value_or("") == saved, "saving is stable");
  return 0;
}
