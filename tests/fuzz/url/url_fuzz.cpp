// The URL reader's parsing of local URLs: file://, jar:file://PACKAGE!/ENTRY, queries and fragments,
// unknown schemes. No network: http(s) URLs are skipped. Local paths are rooted in the scratch folder
// (which holds a file and a package) and may not climb out of it.
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "engine/core/main_thread.h"
#include "engine/io/url_request.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_zip.h"

namespace {

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// The URL to read, or "" when this input must not be read.
std::string Rooted(std::string_view url) {
  if (StartsWith(url, "http://") || StartsWith(url, "https://")) return "";
  for (std::string_view scheme : {"jar:file://", "file://"}) {
    if (!StartsWith(url, scheme)) continue;
    std::string_view rest = url.substr(scheme.size());
    if (rest.find("..") != std::string_view::npos) return "";
    return std::string(scheme) + qvfuzz::ScratchDir().string() + "/" + std::string(rest);
  }
  return std::string(url);
}

void Pump(const engine::UrlRequest& r) {
  while (!r.isDone()) {
    engine::MainThread::RunPending();
    std::this_thread::yield();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qvfuzz::QuietLog();
  engine::MainThread::BindCurrentThread();
  const auto& dir = qvfuzz::ScratchDir();
  std::ofstream(dir / "a.txt") << "local file";
  std::vector<uint8_t> apk = qvfuzz::ZipOf({{"assets/a.txt", "in the package"}, {"assets/x/y.bin", "deep"}});
  std::ofstream(dir / "pkg.apk", std::ios::binary).write(reinterpret_cast<const char*>(apk.data()), apk.size());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string url = Rooted(qvfuzz::AsText(data, size));
  if (url.empty()) return 0;
  {
    engine::UrlRequest r(url);
    Pump(r);
    qvfuzz::Check(r.error().empty() || r.bytes().empty(), "a failed read has no bytes");
    qvfuzz::Check(r.responseCode() == 0, "no status without HTTP");
  }
  // Cancelled at once: the worker is joined and nothing completes later.
  engine::UrlRequest cancelled(url);
  cancelled.Dispose();
  engine::MainThread::RunPending();
  qvfuzz::Check(!cancelled.isDone(), "a disposed request never completes");
  return 0;
}
