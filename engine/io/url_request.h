// UrlRequest: reads a URL off the main thread and completes on the main thread, so stepwise tasks can
// wait for it like any AsyncOperation.
//
// Schemes:
//   file://PATH                  a local regular file of at most kMaxFileBytes (PATH taken as written:
//                                "file:///a/b" reads "/a/b"); a device, FIFO or directory is an error
//   jar:file://PACKAGE!/ENTRY    ENTRY inside the zip PACKAGE (the simulated Android package)
//   http://, https://            through HttpClient; a status outside 200-299 is an error
//
// Lifetime: the request starts when constructed. Its worker posts the result with MainThread::Post;
// the request completes (isDone, OnCompleted callbacks) when the frame loop runs that job. Dispose()
// or destruction cancels: no completion afterwards, and the worker is stopped and joined before it
// returns. Threading: main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/async_operation.h"
#include "engine/io/http_client.h"

namespace engine {

class UrlRequest : public AsyncOperation {
 public:
  // Far above any asset or package we ship; the bytes are held in memory whole.
  static constexpr int64_t kMaxFileBytes = int64_t{1} << 30;

  explicit UrlRequest(std::string url, HttpOptions http = {});
  ~UrlRequest() override;
  UrlRequest(const UrlRequest&) = delete;
  UrlRequest& operator=(const UrlRequest&) = delete;

  const std::string& url() const { return url_; }
  // Empty while running and on success; otherwise names the URL and what went wrong.
  const std::string& error() const { return error_; }
  // The bytes read; empty on failure.
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::string text() const { return std::string(bytes_.begin(), bytes_.end()); }
  // HTTP status of an http(s) request once done (0 for other schemes or when no answer came).
  int responseCode() const { return responseCode_; }

  // Cancels: the request never completes afterwards. Safe to call twice.
  void Dispose();
  bool isDisposed() const { return disposed_; }

 private:
  struct Shared;
  void Start(const HttpOptions& http);
  void StartLocal(std::string path, std::string entry, bool inZip);
  void Finish(std::vector<uint8_t> bytes, std::string error, int status);
  static void PostFinish(std::shared_ptr<Shared> shared, std::vector<uint8_t> bytes, std::string error, int status);

  std::string url_;
  std::string error_;
  std::vector<uint8_t> bytes_;
  int responseCode_ = 0;
  bool disposed_ = false;
  std::shared_ptr<Shared> shared_;
  std::unique_ptr<HttpTransfer> transfer_;
  std::thread reader_;
};

}  // namespace engine
