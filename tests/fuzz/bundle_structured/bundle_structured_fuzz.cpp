// Bundles whose container is sound but whose index and entries are not: part 0 is "__bundle.json", each
// later part an entry (its first line the entry name, the rest its bytes). Reaches the index checks and
// every asset decoder, which raw bytes rarely get past the zip reader to.
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/bundle_archive.h"
#include "tests/fuzz/bundle_open.h"
#include "tests/fuzz/fuzz_zip.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qvfuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> parts = qvfuzz::SplitParts(qvfuzz::AsText(data, size));
  std::vector<std::pair<std::string, std::string>> entries{{engine::BundleIndex::kEntryName, parts[0]}};
  for (size_t i = 1; i < parts.size(); ++i) {
    size_t eol = parts[i].find('\n');
    std::string name = parts[i].substr(0, eol);
    if (name.empty() || name.find('\0') != std::string::npos) continue;
    entries.emplace_back(std::move(name), eol == std::string::npos ? "" : parts[i].substr(eol + 1));
  }
  qvfuzz::OpenAndLoadAll(qvfuzz::ZipOf(entries));
  return 0;
}
