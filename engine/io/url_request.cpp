#include "engine/io/url_request.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/core/main_thread.h"
#include "engine/io/zip_file.h"

namespace engine {

// Outlives the request: posted jobs and the local reader hold it, and find `owner` null once the
// request was disposed. `owner` is only touched on the main thread.
struct UrlRequest::Shared {
  std::atomic<bool> cancelled{false};
  UrlRequest* owner = nullptr;
};

namespace {

constexpr std::string_view kFile = "file://";
constexpr std::string_view kJar = "jar:file://";

bool StartsWith(const std::string& s, std::string_view prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// A local URL's query and fragment ("?v=stamp") are not part of the file's name.
std::string WithoutQuery(std::string s) {
  size_t q = s.find_first_of("?#");
  if (q != std::string::npos) s.erase(q);
  return s;
}

bool ReadLocalFile(const std::string& path, const std::atomic<bool>& cancelled, std::vector<uint8_t>* out,
                   std::string* error) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    *error = "cannot open file " + path + ": " + std::strerror(errno);
    return false;
  }
  uint8_t chunk[64 * 1024];
  while (!cancelled) {
    size_t n = std::fread(chunk, 1, sizeof chunk, f);
    out->insert(out->end(), chunk, chunk + n);
    if (n < sizeof chunk) break;
  }
  bool failed = std::ferror(f) != 0;
  int err = errno;
  std::fclose(f);
  if (failed) {
    out->clear();
    *error = "cannot read file " + path + ": " + std::strerror(err);
    return false;
  }
  return true;
}

}  // namespace

UrlRequest::UrlRequest(std::string url, HttpOptions http) : url_(std::move(url)), shared_(std::make_shared<Shared>()) {
  shared_->owner = this;
  Start(http);
}

UrlRequest::~UrlRequest() { Dispose(); }

void UrlRequest::Start(const HttpOptions& http) {
  if (StartsWith(url_, "http://") || StartsWith(url_, "https://")) {
    auto shared = shared_;
    transfer_ = HttpClient(http).Fetch(
        url_, nullptr, [shared](const HttpResult& r) { PostFinish(shared, r.body, r.error, r.status); });
  } else if (StartsWith(url_, kJar)) {
    std::string rest = WithoutQuery(url_.substr(kJar.size()));
    size_t bang = rest.find("!/");
    if (bang == std::string::npos) {
      PostFinish(shared_, {}, "jar URL without \"!/\" between package and entry: " + url_, 0);
      return;
    }
    StartLocal(rest.substr(0, bang), rest.substr(bang + 2), true);
  } else if (StartsWith(url_, kFile)) {
    StartLocal(WithoutQuery(url_.substr(kFile.size())), "", false);
  } else {
    PostFinish(shared_, {}, "unsupported URL scheme: " + url_, 0);
  }
}

void UrlRequest::StartLocal(std::string path, std::string entry, bool inZip) {
  reader_ = std::thread([shared = shared_, path = std::move(path), entry = std::move(entry), inZip] {
    std::vector<uint8_t> bytes;
    std::string error;
    if (inZip) {
      ReadZipEntry(path, entry, &bytes, &error);
    } else {
      ReadLocalFile(path, shared->cancelled, &bytes, &error);
    }
    if (shared->cancelled) return;
    PostFinish(shared, std::move(bytes), std::move(error), 0);
  });
}

void UrlRequest::Finish(std::vector<uint8_t> bytes, std::string error, int status) {
  error_ = std::move(error);
  if (error_.empty()) bytes_ = std::move(bytes);
  responseCode_ = status;
  Complete();
}

// Every outcome, even an error found before any worker starts, completes through a posted job, so
// callers can attach OnCompleted right after construction and see it run on a later frame.
void UrlRequest::PostFinish(std::shared_ptr<Shared> shared, std::vector<uint8_t> bytes, std::string error, int status) {
  MainThread::Post([shared = std::move(shared), bytes = std::move(bytes), error = std::move(error), status]() mutable {
    if (shared->owner) shared->owner->Finish(std::move(bytes), std::move(error), status);
  });
}

void UrlRequest::Dispose() {
  if (disposed_) return;
  disposed_ = true;
  shared_->owner = nullptr;
  shared_->cancelled = true;
  if (transfer_) transfer_->Cancel();
  transfer_.reset();
  if (reader_.joinable()) reader_.join();
}

}  // namespace engine
