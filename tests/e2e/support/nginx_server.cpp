/*
 * Runs nginx as a child process on a loopback port, with a generated config, for tests that need a
 * real server. The constructor finds the program, creates its folders and then makes up to five
 * attempts, each with a newly probed port. An attempt writes the config, starts nginx and polls
 * until it accepts a connection or has exited. The port is stored only on success, so running()
 * and url() depend on it, while a failure leaves its reason in error().
 */
#include "tests/e2e/support/nginx_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace e2e {

namespace {

// Port and address must be in network byte order. Port 0 asks the system to pick a free one when
// binding.
sockaddr_in Loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

std::string Slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

// Binds to port 0 and reads back the number the system chose. It returns 0 on failure, which
// TryStart rejects.
int FreeLoopbackPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in a = Loopback(0);
  socklen_t len = sizeof a;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(fd);
  return port;
}

// Connects and closes at once without sending a request, so it shows only that something is
// listening.
bool Accepts(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in a = Loopback(port);
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(fd);
  return ok;
}

std::optional<std::string> NginxServer::Binary() {
  // The usual install folders come first because the sbin ones are often absent from a user's
  // PATH.
  for (const char* p : {"/usr/sbin/nginx", "/usr/local/sbin/nginx", "/usr/bin/nginx"})
    if (access(p, X_OK) == 0) return std::string(p);
  if (const char* path = std::getenv("PATH")) {
    std::istringstream dirs(path);
    for (std::string d; std::getline(dirs, d, ':');)
      if (!d.empty() && access((d + "/nginx").c_str(), X_OK) == 0) return d + "/nginx";
  }
  return std::nullopt;
}

NginxServer::NginxServer(NginxOptions options) : o_(std::move(options)) {
  auto binary = Binary();
  if (!binary) {
    error_ = "nginx is not installed";
    return;
  }
  std::error_code ec;
  // The log folder must exist before the start, since the child's output files are opened there,
  // and nginx doesn't create missing parents of its temp folders. Errors are not thrown here; they
  // surface as a failed start.
  for (const char* sub : {"logs", "tmp/body", "tmp/proxy", "tmp/fastcgi", "tmp/uwsgi", "tmp/scgi"})
    fs::create_directories(o_.prefix / sub, ec);
  // Another process may take the port between our probe and nginx's bind: try a few.
  for (int attempt = 0; attempt < 5 && !running(); ++attempt) TryStart(*binary, FreeLoopbackPort());
}

NginxServer::~NginxServer() {
  // There is no process when nginx wasn't found or no attempt succeeded.
  if (!process_) return;
  process_->Signal(SIGTERM);
  process_->Wait(10);
}

std::string NginxServer::Config(int port) const {
  const std::string p = o_.prefix.string();
  std::ostringstream c;
  // Staying in the foreground keeps the spawned pid the server's own. A daemon would detach, and
  // the child object would then see only its parent exit. Without a master, the stop signal
  // reaches the one process that serves.
  c << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
    << "pid " << p << "/nginx.pid;\nerror_log " << p << "/logs/error.log info;\n"
    << "events { worker_connections 64; }\n"
    << "http {\n  default_type application/octet-stream;\n  access_log " << p << "/logs/access.log;\n"
    << "  client_body_temp_path " << p << "/tmp/body;\n  proxy_temp_path " << p << "/tmp/proxy;\n"
    << "  fastcgi_temp_path " << p << "/tmp/fastcgi;\n  uwsgi_temp_path " << p << "/tmp/uwsgi;\n"
    << "  scgi_temp_path " << p << "/tmp/scgi;\n"
    << "  server {\n    listen 127.0.0.1:" << port << ";\n    root " << fs::absolute(o_.root).string() << ";\n"
    << "    location / { }\n";
  // nginx prefers a matching regex location to the plain "/" prefix, so only matching paths are
  // throttled. Both the threshold and the rate are in bytes.
  if (!o_.slowPathRegex.empty())
    c << "    location ~ " << o_.slowPathRegex << " {\n      limit_rate_after " << o_.slowAfterBytes
      << ";\n      limit_rate " << o_.slowBytesPerSecond << ";\n    }\n";
  c << "  }\n}\n";
  return c.str();
}

bool NginxServer::TryStart(const std::string& binary, int port) {
  if (port <= 0) return false;
  const fs::path conf = o_.prefix / "nginx.conf";
  // The temporary stream closes at the end of this statement, so the config is on disk before
  // nginx reads it.
  std::ofstream(conf) << Config(port);
  process_ =
      std::make_unique<ChildProcess>(binary,
                                     std::vector<std::string>{"-c", conf.string(), "-p", o_.prefix.string() + "/", "-e",
                                                              (o_.prefix / "logs/error.log").string()},
                                     o_.prefix / "logs/stdout.log", o_.prefix / "logs/stderr.log");
  // Bounded: nginx binds at once or exits with the reason in its error log.
  for (int i = 0; i < 500 && process_->started(); ++i) {
    // The exit check comes before the connection test, so once nginx has ended, another program
    // answering on the same port isn't taken for it.
    if (process_->Poll()) break;
    if (Accepts(port)) {
      port_ = port;
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The child's error output is read here because the next step destroys the object, which also
  // kills an nginx that is still running but never accepted. Each failed attempt replaces the
  // message of the one before.
  error_ = "nginx did not start on port " + std::to_string(port) + ": " + Slurp(o_.prefix / "logs/error.log") +
           process_->Errors();
  process_.reset();
  return false;
}

// Reads the file anew on each call, so it shows what nginx has written so far and is empty if
// there is no log.
std::string NginxServer::AccessLog() const { return Slurp(o_.prefix / "logs/access.log"); }

}  // namespace e2e
