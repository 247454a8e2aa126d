/*
 * Serves the regular files below one folder over HTTP and logs each request. Start fixes the
 * canonical root, binds the port and hands listening to a thread; each GET then goes through
 * Resolve, which picks the status and the file, and the whole file is read into the response.
 * ServeUntilSignal wraps a FileServer for the command line and waits for a signal before tearing
 * it down.
 */
#include "tools/qvpack/serve.h"

#include <httplib.h>
#include <pthread.h>
#include <signal.h>

#include "engine/io/file_util.h"

namespace qvpack {

namespace fs = std::filesystem;

namespace {

// The match is exact and case-sensitive; other extensions are sent as plain bytes.
const char* MimeType(const fs::path& file) {
  static const std::pair<const char*, const char*> kTypes[] = {
      {".txt", "text/plain; charset=utf-8"},
      {".json", "application/json"},
      {".html", "text/html; charset=utf-8"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
  };
  const std::string ext = file.extension().string();
  for (const auto& [e, type] : kTypes)
    if (ext == e) return type;
  return "application/octet-stream";
}

// Compares whole path components, not characters: "/srv/www2" is outside "/srv/www" because "www2"
// differs from "www". Both paths must be canonical, or links and dots would distort the answer.
bool Inside(const fs::path& root, const fs::path& p) {
  auto [r, q] = std::mismatch(root.begin(), root.end(), p.begin(), p.end());
  return r == root.end();
}

// The status for a decoded request path; `file` is set for 200.
int Resolve(const fs::path& root, const std::string& path, fs::path& file) {
  if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) return 400;
  fs::path rel;
  size_t at = 1;
  while (at <= path.size()) {
    size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    const std::string seg = path.substr(at, end - at);
    // Refused even where the path would stay inside, as in "/a/../b". Empty and "." segments are
    // just dropped, so "/a//./b" becomes "a/b".
    if (seg == "..") return 403;
    if (!seg.empty() && seg != ".") rel /= seg;
    at = end + 1;
  }
  std::error_code ec;
  // canonical follows links and fails on a missing path, which gives the 404 and lets Inside judge
  // the real location.
  const fs::path real = fs::canonical(root / rel, ec);
  if (ec) return 404;
  if (!Inside(root, real)) return 403;  // a link out of the served folder
  if (!fs::is_regular_file(real, ec)) return 404;
  file = real;
  return 200;
}

}  // namespace

FileServer::FileServer(fs::path root, std::ostream& log) : root_(std::move(root)), log_(log) {}

FileServer::~FileServer() { Stop(); }

// Called from the server's request threads, hence the lock; endl flushes so each line shows at
// once.
void FileServer::Log(const std::string& line) {
  std::lock_guard<std::mutex> lock(log_mutex_);
  log_ << line << std::endl;
}

bool FileServer::Start(const std::string& host, int port, std::string& error) {
  std::error_code ec;
  const fs::path root = fs::canonical(root_, ec);
  if (ec || !fs::is_directory(root, ec)) return (error = "cannot serve " + root_.string() + ": not a folder"), false;
  server_ = std::make_unique<httplib::Server>();
  // The handler holds its own copy of the canonical root, so request threads share no path with
  // this object.
  server_->Get(".*", [root](const httplib::Request& req, httplib::Response& res) {
    fs::path file;
    res.status = Resolve(root, req.path, file);
    if (res.status != 200) {
      res.set_content(res.status == 403   ? "Forbidden\n"
                      : res.status == 404 ? "Not Found\n"
                                          : "Bad Request\n",
                      "text/plain");
      return;
    }
    auto bytes = engine::ReadAllBytes(file);
    if (!bytes) {
      res.status = 500;
      res.set_content(bytes.error(), "text/plain");
      return;
    }
    res.set_content(reinterpret_cast<const char*>(bytes.value().data()), bytes.value().size(), MimeType(file));
  });
  server_->set_logger([this](const httplib::Request& req, const httplib::Response& res) {
    Log(req.method + " " + req.target + " " + std::to_string(res.status) + " " + std::to_string(res.body.size()));
  });
  // Binding happens before the thread starts, so a port in use is reported to the caller and
  // port() is valid once Start returns.
  port_ = port == 0 ? server_->bind_to_any_port(host) : (server_->bind_to_port(host, port) ? port : -1);
  if (port_ <= 0) {
    server_.reset();
    port_ = 0;
    return (error = "cannot listen on " + host + ":" + std::to_string(port)), false;
  }
  // The thread uses a raw pointer to the server, so the server has to outlive it.
  thread_ = std::thread([s = server_.get()] { s->listen_after_bind(); });
  return true;
}

// The order matters: stop ends the listening, join waits for the thread that uses the server, and
// only then is the server destroyed. Calling it again does nothing.
void FileServer::Stop() {
  if (server_) server_->stop();
  if (thread_.joinable()) thread_.join();
  server_.reset();
}

int ServeUntilSignal(const fs::path& root, const std::string& host, int port, std::ostream& out, std::ostream& err) {
  // Blocked before the server's threads exist, so they inherit the mask and only sigwait sees the signal.
  sigset_t stop_signals, previous;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, &previous);
  int code = 0, sig = 0;
  {
    FileServer server(root, out);
    std::string error;
    if (!server.Start(host, port, error)) {
      err << "qvpack serve: " << error << std::endl;
      code = 1;
    } else {
      out << "Serving " << root.string() << " at http://" << host << ":" << server.port() << "/" << std::endl;
      // Waits here while the server thread works. `sig` stays 0 when Start failed, which
      // suppresses the "Stopped" line.
      sigwait(&stop_signals, &sig);
    }
  }
  // Printed after the block has destroyed the server, so no request thread is still writing to
  // `out`.
  if (sig != 0) out << "Stopped (" << (sig == SIGINT ? "SIGINT" : "SIGTERM") << ")" << std::endl;
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return code;
}

}  // namespace qvpack
