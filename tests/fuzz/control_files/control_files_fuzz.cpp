// The update's control files as the server or a damaged data root may serve them: "files.txt" and
// "version.txt" ("buildversion.txt" is compared as stored and has no reader).
#include <filesystem>
#include <string>

#include "assets/control_files.h"
#include "engine/io/file_util.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = qvfuzz::AsText(data, size);
  const std::filesystem::path root = "/data/root";
  for (const ResourceEntry& e : ParseResourceList(text)) {
    if (std::optional<int64_t> n = ParseDecimal(e.size)) {
      qvfuzz::Check(ParseDecimal(std::to_string(*n)) == n, "a parsed size reads back");
    }
    const std::string rel = TrimEnd(e.path);
    if (engine::IsSafeRelativePath(rel)) {
      // What the update writes to must stay below the data root.
      const std::filesystem::path target = (root / rel).lexically_normal();
      const auto [r, t] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
      qvfuzz::Check(r == root.end() && target != root, "a safe list path stays below the root");
    }
    (void)Trim(e.md5);
  }
  std::string why;
  if (std::optional<VersionInfo> v = ParseVersionFile(text, &why)) {
    if (v->gameVersion.find('|') == std::string::npos) {
      std::optional<VersionInfo> again = ParseVersionFile(FormatVersionFile({v->packageVersion, v->gameVersion, {}}));
      qvfuzz::Check(again && again->packageVersion == v->packageVersion, "a written version file reads back");
    }
  } else {
    qvfuzz::Check(!why.empty(), "a refused version file says why");
  }
  (void)ReviewEntries(text);
  return 0;
}
