/*
 * Runs an httplib server on a listener thread and sends its GET requests through one handler.
 * Handle logs the request, looks up the body in the file map or the folder, takes the fault set
 * for the path, and then answers at once or hands the body to a provider that httplib calls piece
 * by piece. The test's thread and the server's workers share the maps, the log and the stop and
 * release state under one mutex. Stalls and drips sleep on a condition variable tied to that
 * mutex, so the test can end a stall early and the destructor can end both.
 */
#include "tests/support/http_test_server.h"

// The packaged library is built with these; its classes must be seen with the same layout.
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#ifndef CPPHTTPLIB_ZLIB_SUPPORT
#define CPPHTTPLIB_ZLIB_SUPPORT
#endif
#ifndef CPPHTTPLIB_BROTLI_SUPPORT
#define CPPHTTPLIB_BROTLI_SUPPORT
#endif
#include <httplib.h>

#include <condition_variable>
#include <fstream>
#include <map>
#include <set>
#include <chrono>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

namespace qvtest {

HttpFault HttpFault::WithStatus(int code) {
  HttpFault s;
  s.kind = HttpFaultKind::Status;
  s.status = code;
  return s;
}

HttpFault HttpFault::ResetAfter(size_t bytes) {
  HttpFault s;
  s.kind = HttpFaultKind::Reset;
  s.bytesBefore = bytes;
  return s;
}

HttpFault HttpFault::StallAfter(size_t bytes, std::chrono::milliseconds maxStall) {
  HttpFault s;
  s.kind = HttpFaultKind::Stall;
  s.bytesBefore = bytes;
  s.maxStall = maxStall;
  return s;
}

HttpFault HttpFault::DripSlowly(size_t chunk, std::chrono::milliseconds pause) {
  HttpFault s;
  s.kind = HttpFaultKind::Drip;
  // A chunk of 0 would write nothing and never move the offset, so the body would never end; it
  // becomes 1.
  s.chunk = chunk == 0 ? 1 : chunk;
  s.pause = pause;
  return s;
}

HttpFault HttpFault::Wrong() {
  HttpFault s;
  s.kind = HttpFaultKind::WrongBytes;
  return s;
}

// Returns a changed copy, so it can follow a factory: HttpFault::NotFound().Times(2) fails two
// requests and leaves the third alone.
HttpFault HttpFault::Times(int n) const {
  HttpFault s = *this;
  s.times = n;
  return s;
}

namespace {

std::string NormalPath(const std::string& path) { return path.empty() || path[0] != '/' ? "/" + path : path; }

std::string StripQuery(const std::string& target) { return target.substr(0, target.find('?')); }

bool HasDotDot(const std::string& path) {
  std::stringstream ss(path);
  std::string part;
  while (std::getline(ss, part, '/')) {
    // Only a whole ".." segment counts: "/v1/../x" is refused, "/v1/a..b" is not.
    if (part == "..") return true;
  }
  return false;
}

std::string Scramble(std::string body) {
  // An empty body has no byte to change, so it becomes one byte. Otherwise XOR with a nonzero mask
  // changes every byte and keeps the length: "A" (0x41) becomes 0x1B.
  if (body.empty()) return "?";
  for (char& c : body) c = static_cast<char>(c ^ 0x5A);
  return body;
}

}  // namespace

struct HttpTestServer::Impl {
  httplib::Server server;
  std::thread listener;
  int port = 0;

  mutable std::mutex mu;
  std::condition_variable wake;  // stalls and drips wait on it
  bool stopping = false;
  // Counts ReleaseStalls() calls. A stall ends when the count differs from the one it started
  // with, so a release ends the stalls now waiting, needs no reset, and leaves later stalls alone.
  uint64_t releaseGeneration = 0;
  std::map<std::string, std::string> files;
  std::map<std::string, HttpFault> faults;
  std::string folder;
  std::vector<std::string> requests;
  std::set<int> clientPorts;  // one per connection: a client reusing a connection keeps its port

  std::optional<std::string> Lookup(const std::string& path) {
    std::string dir;
    {
      std::lock_guard<std::mutex> lock(mu);
      auto it = files.find(path);
      if (it != files.end()) return it->second;
      // The folder name is copied so that the disk is read without the lock, and a large file
      // doesn't hold up other requests.
      dir = folder;
    }
    if (dir.empty() || HasDotDot(path)) return std::nullopt;
    std::ifstream in(dir + path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  HttpFault TakeFault(const std::string& path) {
    std::lock_guard<std::mutex> lock(mu);
    auto it = faults.find(path);
    if (it == faults.end()) return {};
    // Copied before the count drops, since the entry may be erased. With times = 2 the first
    // request leaves 1 and the second erases the fault; -1 is never counted down.
    HttpFault fault = it->second;
    if (it->second.times > 0 && --it->second.times == 0) faults.erase(it);
    return fault;
  }

  // Waits up to `d`; false when the server is stopping or (for stalls) the stalls were released.
  bool Pause(std::chrono::milliseconds d, bool releasable) {
    std::unique_lock<std::mutex> lock(mu);
    uint64_t gen = releaseGeneration;
    wake.wait_for(lock, d, [&] { return stopping || (releasable && releaseGeneration != gen); });
    return !stopping && !(releasable && releaseGeneration != gen);
  }

  void Handle(const httplib::Request& req, httplib::Response& res) {
    const std::string& path = req.path;  // decoded, without the query
    {
      // The lock must end with this block: Lookup and TakeFault lock the same mutex, which is not
      // recursive.
      std::lock_guard<std::mutex> lock(mu);
      requests.push_back(req.target);
      clientPorts.insert(req.remote_port);
    }
    auto body = Lookup(path);
    // Taken even when there is no file, so a 404 also uses up one of the fault's times. A Status
    // fault needs no file at all.
    HttpFault fault = TakeFault(path);
    if (fault.kind == HttpFaultKind::Status) {
      res.status = fault.status;
      res.set_content("status " + std::to_string(fault.status), "text/plain");
      return;
    }
    if (!body) {
      res.status = 404;
      res.set_content("not found", "text/plain");
      return;
    }
    Answer(fault, std::move(*body), res);
  }

  void Answer(const HttpFault& fault, std::string body, httplib::Response& res) {
    const char* type = "application/octet-stream";
    switch (fault.kind) {
      case HttpFaultKind::None:
      case HttpFaultKind::Status: res.set_content(body, type); return;
      case HttpFaultKind::WrongBytes: res.set_content(Scramble(std::move(body)), type); return;
      case HttpFaultKind::Reset:
      case HttpFaultKind::Stall:
      case HttpFaultKind::Drip: break;
    }
    // The provider runs after Handle has returned, so the body is kept alive by a shared pointer
    // and the lambda holds its own copy of the fault.
    auto data = std::make_shared<std::string>(std::move(body));
    res.set_content_provider(data->size(), type, [this, fault, data](size_t offset, size_t, httplib::DataSink& sink) {
      return Provide(fault, *data, offset, sink);
    });
  }

  // Returning false closes the connection mid-body.
  bool Provide(const HttpFault& fault, const std::string& data, size_t offset, httplib::DataSink& sink) {
    if (fault.kind == HttpFaultKind::Drip) {
      // No pause before the first piece. 2500 bytes in chunks of 1024 go out as 1024, 1024 and
      // 452, with two pauses.
      if (offset > 0 && !Pause(fault.pause, false)) return false;
      size_t n = std::min(fault.chunk, data.size() - offset);
      return sink.write(data.data() + offset, n);
    }
    // With bytesBefore = 4 and a 10-byte body, the first call sends 4 bytes and the next, at
    // offset 4, stalls or closes. If bytesBefore covers the whole body, httplib has no reason to
    // call again and the response ends normally.
    size_t head = std::min(fault.bytesBefore, data.size());
    if (offset < head) return sink.write(data.data() + offset, head - offset);
    // The result doesn't matter: released, timed out or stopping, the connection closes.
    if (fault.kind == HttpFaultKind::Stall) Pause(fault.maxStall, true);
    return false;
  }
};

HttpTestServer::HttpTestServer() : impl_(std::make_unique<Impl>()) {
  Impl* impl = impl_.get();
  // A stalled or dripping response occupies its worker throughout, so the pool needs room for
  // other requests beside it. httplib owns and deletes the pool.
  impl->server.new_task_queue = [] { return new httplib::ThreadPool(16); };
  impl->server.set_keep_alive_timeout(1);
  // As nginx does: on a kept-alive connection Nagle's algorithm would hold a small body back until the
  // client's delayed acknowledgement of the headers, some 40 ms per file.
  impl->server.set_tcp_nodelay(true);
  impl->server.Get(".*", [impl](const httplib::Request& req, httplib::Response& res) { impl->Handle(req, res); });
  // Bound here rather than on the listener thread, so the port is known when the constructor
  // returns.
  impl->port = impl->server.bind_to_any_port("127.0.0.1");
  if (impl->port <= 0) throw std::runtime_error("HttpTestServer: cannot bind a port on 127.0.0.1");
  impl->listener = std::thread([impl] { impl->server.listen_after_bind(); });
  // stop() before the listener runs would be lost and the destructor would wait in accept forever.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!impl->server.is_running() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
}

HttpTestServer::~HttpTestServer() {
  {
    // Set before stop() and the join: the listener waits for its workers, and a stalled one would
    // otherwise hold it for up to maxStall. Changing the flag under the lock keeps a worker about
    // to wait from missing the wake-up.
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->stopping = true;
  }
  impl_->wake.notify_all();
  impl_->server.stop();
  if (impl_->listener.joinable()) impl_->listener.join();
}

int HttpTestServer::port() const { return impl_->port; }

std::string HttpTestServer::base() const { return "http://127.0.0.1:" + std::to_string(impl_->port) + "/"; }

std::string HttpTestServer::Url(const std::string& path) const {
  return base() + (path.empty() || path[0] != '/' ? path : path.substr(1));
}

void HttpTestServer::SetFile(const std::string& path, std::string content) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->files[NormalPath(path)] = std::move(content);
}

void HttpTestServer::RemoveFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->files.erase(NormalPath(path));
}

void HttpTestServer::ServeFolder(const std::string& dir) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->folder = dir;
  while (!impl_->folder.empty() && impl_->folder.back() == '/') impl_->folder.pop_back();
}

void HttpTestServer::SetFault(const std::string& path, HttpFault fault) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  // TakeFault counts down only positive values, so a stored 0 would apply forever. It removes the
  // path's fault instead.
  if (fault.times == 0) {
    impl_->faults.erase(NormalPath(path));
  } else {
    impl_->faults[NormalPath(path)] = fault;
  }
}

void HttpTestServer::ClearFault(const std::string& path) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->faults.erase(NormalPath(path));
}

void HttpTestServer::ReleaseStalls() {
  {
    std::lock_guard<std::mutex> lock(impl_->mu);
    ++impl_->releaseGeneration;
  }
  impl_->wake.notify_all();
}

std::vector<std::string> HttpTestServer::Requests() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->requests;
}

int HttpTestServer::CountRequests(const std::string& path) const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  std::string want = NormalPath(path);
  int n = 0;
  for (const auto& r : impl_->requests) n += StripQuery(r) == want ? 1 : 0;
  return n;
}

void HttpTestServer::ClearRequests() {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->requests.clear();
  // The ports go too, so a connection still open is counted again at its next request.
  impl_->clientPorts.clear();
}

int HttpTestServer::CountConnections() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return static_cast<int>(impl_->clientPorts.size());
}

}  // namespace qvtest
