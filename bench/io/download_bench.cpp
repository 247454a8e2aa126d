// Sequential download of 100 files of 100 KB from the in-process server: HttpClient (one transfer at a
// time, as the download worker runs them) against one `curl` command line fetching the same files one
// after another. Prints both times and their ratio; the best of a few rounds counts.
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/io/http_client.h"
#include "tests/support/http_test_server.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFiles = 100;
constexpr size_t kSize = 100 * 1024;
constexpr int kRounds = 3;

// The server's entries, the client's downloads and curl's config all take their names from here,
// so they refer to the same files.
std::string Name(int i) { return "f" + std::to_string(i) + ".bin"; }

// Returns the seconds for all files. Waiting on each transfer before asking for the next keeps
// them sequential, and a failure ends the program because the time of an incomplete run could not
// be compared.
double RunClient(const qvtest::HttpTestServer& server, const fs::path& out) {
  engine::HttpClient client;
  auto start = Clock::now();
  for (int i = 0; i < kFiles; ++i) {
    auto t = client.Download(server.Url(Name(i)), (out / Name(i)).string(), nullptr, nullptr);
    t->Wait();
    if (!t->result().ok()) {
      std::fprintf(stderr, "download failed: %s\n", t->result().error.c_str());
      std::exit(1);
    }
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double RunCurl(const qvtest::HttpTestServer& server, const fs::path& out) {
  fs::path config = out / "curl.cfg";
  {
    // The inner scope closes the stream, which flushes the config to disk before curl opens it.
    std::ofstream cfg(config);
    for (int i = 0; i < kFiles; ++i) {
      cfg << "url = \"" << server.Url(Name(i)) << "\"\n";
      cfg << "output = \"" << (out / Name(i)).string() << "\"\n";
    }
  }
  // With --fail an HTTP error status gives a non-zero exit code, which the check below catches.
  std::string cmd = "curl --silent --show-error --fail --config '" + config.string() + "'";
  // The time taken from here includes starting the shell and the curl process, once for all the
  // files.
  auto start = Clock::now();
  if (std::system(cmd.c_str()) != 0) {
    std::fprintf(stderr, "curl failed\n");
    std::exit(1);
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main() {
  qvtest::HttpTestServer server;
  std::string body(kSize, '\0');
  // Keeps the low byte of i * 31 + 7: 7 for i = 0, 255 for i = 8, then 286 wraps to 30 for i = 9.
  for (size_t i = 0; i < kSize; ++i) body[i] = static_cast<char>(i * 31 + 7);
  for (int i = 0; i < kFiles; ++i) server.SetFile(Name(i), body);

  std::string tmpl = (fs::temp_directory_path() / "qv_bench_download_XXXXXX").string();
  // mkdtemp replaces the six X characters in place, so tmpl holds the real directory name only
  // after this call.
  if (!::mkdtemp(tmpl.data())) return 1;
  fs::path dir = tmpl;
  double client = 1e9, curl = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    client = std::min(client, RunClient(server, dir));
    curl = std::min(curl, RunCurl(server, dir));
  }
  fs::remove_all(dir);
  std::printf("%d files of %zu KB, best of %d rounds\n", kFiles, kSize / 1024, kRounds);
  std::printf("HttpClient sequential: %.3f s\n", client);
  std::printf("curl command line:     %.3f s\n", curl);
  std::printf("ratio HttpClient / curl: %.2f\n", client / curl);
  return 0;
}
