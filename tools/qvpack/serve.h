// `qvpack serve`: a plain HTTP file server for local work (an update server on the developer's machine).
//
// GET and HEAD of files below the root; the query is ignored (the client's "?v=" stamp). A path with a
// ".." segment, or one that leads outside the root through a link, is refused with 403; a folder or a
// missing file is 404. Each request is logged as one line "METHOD TARGET STATUS BYTES" (the target as
// sent, query included). Threading: requests are served on the server's own threads; Start and Stop
// from one controlling thread; the log stream is written under a lock.
#pragma once
#include <filesystem>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace qvpack {

class FileServer {
 public:
  FileServer(std::filesystem::path root, std::ostream& log);
  ~FileServer();  // stops and joins
  FileServer(const FileServer&) = delete;
  FileServer& operator=(const FileServer&) = delete;

  // Binds `host`:`port` (0: a free port) and serves on a thread of its own.
  bool Start(const std::string& host, int port, std::string& error);
  int port() const { return port_; }
  void Stop();

 private:
  void Log(const std::string& line);

  std::filesystem::path root_;
  std::ostream& log_;
  std::mutex log_mutex_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
};

// The command: serves until SIGINT or SIGTERM, printing the address first. Returns the exit code.
int ServeUntilSignal(const std::filesystem::path& root, const std::string& host, int port, std::ostream& out,
                     std::ostream& err);

}  // namespace qvpack
