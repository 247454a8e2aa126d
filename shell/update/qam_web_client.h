// QAMWebClient: the download worker's HTTP client, with one timeout in seconds given at construction.
//
// Connecting (up to the response) is bounded by Timeout seconds. The no-progress limit is kept at three
// times that, as a backstop only: a stall must be reported by the worker's watchdog (which has the same
// Timeout), never by the transfer ending first on a timeout of its own. Thread-safe; callbacks run on
// the transfer's own thread (engine/io/http_client.h).
#pragma once
#include <chrono>
#include <memory>
#include <string>

#include "engine/io/http_client.h"

class QAMWebClient {
 public:
  explicit QAMWebClient(int timeoutSeconds) : Timeout(timeoutSeconds) {}

  const int Timeout;

  engine::HttpOptions Options() const {
    engine::HttpOptions o;
    o.connectTimeout = std::chrono::seconds(Timeout);
    o.noProgressTimeout = std::chrono::seconds(Timeout) * 3;
    return o;
  }
  // Starts fetching `url` into the file `path`.
  std::unique_ptr<engine::HttpTransfer> DownloadFileAsync(const std::string& url, const std::string& path,
                                                          engine::HttpProgressFn progress,
                                                          engine::HttpCompletedFn completed) const {
    return engine::HttpClient(Options()).Download(url, path, std::move(progress), std::move(completed));
  }
};
