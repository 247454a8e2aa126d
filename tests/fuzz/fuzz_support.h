// Shared pieces of the fuzz harnesses: a per-process scratch folder, a silenced log and the splitting of
// one input into parts.
//
// An input of several parts separates them with a line "---" ("\n---\n"), so seeds stay readable text
// and the fuzzer's mutations can add or drop a part. Harnesses write only below ScratchDir().
#pragma once
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/log.h"

namespace qvfuzz {

inline constexpr std::string_view kPartSeparator = "\n---\n";

inline std::string_view AsText(const uint8_t* data, size_t size) { return {reinterpret_cast<const char*>(data), size}; }

inline std::vector<std::string> SplitParts(std::string_view text) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at; (at = text.find(kPartSeparator, start)) != std::string_view::npos; start = at + kPartSeparator.size())
    parts.emplace_back(text.substr(start, at - start));
  parts.emplace_back(text.substr(start));
  return parts;
}

// A folder below the system temp folder, unique to this process and removed when it ends.
inline const std::filesystem::path& ScratchDir() {
  struct Dir {
    std::filesystem::path path;
    Dir() : path(std::filesystem::temp_directory_path() / ("qv_fuzz_" + std::to_string(::getpid()))) {
      std::filesystem::remove_all(path);
      std::filesystem::create_directories(path);
    }
    ~Dir() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  };
  static Dir dir;
  return dir.path;
}

// Logging to standard error would dominate the run time and bury the fuzzer's own report.
inline void QuietLog() {
  static const bool done = [] {
    engine::Log::SetStderrEnabled(false);
    return true;
  }();
  (void)done;
}

// A property every input must keep; aborts (a finding) with the message when it breaks.
inline void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

}  // namespace qvfuzz
