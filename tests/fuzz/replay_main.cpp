// Runs a fuzz harness over files instead of fuzzing: every argument is a file or a folder whose files
// (recursively, in name order, ".gitkeep" skipped) are fed to LLVMFuzzerTestOneInput one at a time.
// The normal build links each harness with this, so CTest replays the seed corpus and the regressions.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace fs = std::filesystem;

namespace {

void Collect(const fs::path& arg, std::vector<fs::path>& out) {
  if (fs::is_directory(arg)) {
    for (const auto& e : fs::recursive_directory_iterator(arg))
      if (e.is_regular_file() && e.path().filename() != ".gitkeep") out.push_back(e.path());
  } else if (fs::is_regular_file(arg)) {
    out.push_back(arg);
  } else {
    std::fprintf(stderr, "replay: no such file or folder: %s\n", arg.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  std::vector<fs::path> files;
  bool missing = false;
  for (int i = 1; i < argc; ++i) {
    size_t before = files.size();
    Collect(argv[i], files);
    missing |= files.size() == before && !fs::is_directory(argv[i]);
  }
  std::sort(files.begin(), files.end());
  for (const fs::path& f : files) {
    // Named before it runs: after a crash the last line names the input.
    std::fprintf(stderr, "replay: %s\n", f.c_str());
    std::ifstream in(f, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  }
  std::fprintf(stderr, "replay: %zu inputs\n", files.size());
  return missing ? 1 : 0;
}
