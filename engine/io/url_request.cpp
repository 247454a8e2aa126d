#include "engine/io/url_request.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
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

// Only a regular file has an end: a device never ends (/dev/zero) and a FIFO may never deliver, so
// disposing the request would wait on this thread forever. O_NONBLOCK keeps the open of a FIFO from
// waiting for a writer; it changes nothing for a regular file.
bool ReadLocalFile(const std::string& path, const std::atomic<bool>& cancelled, std::vector<uint8_t>* out,
                   std::string* error) {
  auto fail = [&](const std::string& verb, const std::string& why) {
    out->clear();
    *error = "cannot " + verb + " file " + path + ": " + why;
    return false;
  };
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail("open", std::strerror(errno));
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail("read", std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return fail("read", "not a regular file");
  if (st.st_size > UrlRequest::kMaxFileBytes)
    return fail("read",
                std::to_string(st.st_size) + " bytes, over the limit of " + std::to_string(UrlRequest::kMaxFileBytes));
  out->reserve(static_cast<size_t>(st.st_size));
  uint8_t chunk[64 * 1024];
  while (!cancelled) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail("read", std::strerror(errno));
    if (n == 0) break;
    // The file may grow while it is read.
    if (out->size() + static_cast<size_t>(n) > static_cast<size_t>(UrlRequest::kMaxFileBytes))
      return fail("read", "more than the limit of " + std::to_string(UrlRequest::kMaxFileBytes) + " bytes");
    out->insert(out->end(), chunk, chunk + n);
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
