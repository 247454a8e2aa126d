// HttpTestServer: an in-process HTTP server on 127.0.0.1 (ephemeral port) for tests that talk to an
// update server. It serves files from a map or a folder and can misbehave per path: answer with a
// status, close the connection mid-body, stall, drip slowly, or send wrong bytes. Every request is
// logged with its query.
//
// Lifetime: listening once constructed; the destructor ends stalls and drips at once and joins every
// server thread, so a test never hangs on it. Threading: all operations are thread-safe; requests are
// served on the server's own threads.
#pragma once
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace qvtest {

enum class HttpFaultKind {
  None,        // answer normally
  Status,      // answer `status` with a short text body
  Reset,       // announce the full length, send `bytesBefore` bytes, close the connection
  Stall,       // send `bytesBefore` bytes, then nothing until ReleaseStalls(), the destructor or `maxStall`
  Drip,        // the whole body in `chunk`-sized pieces with `pause` between them
  WrongBytes,  // the right length (at least one byte) with different content
};

struct HttpFault {
  HttpFaultKind kind = HttpFaultKind::None;
  int status = 404;
  size_t bytesBefore = 0;
  size_t chunk = 1024;
  std::chrono::milliseconds pause{50};
  std::chrono::milliseconds maxStall{5000};
  int times = -1;  // apply to this many more requests, then answer normally; -1: always

  static HttpFault Answer() { return {}; }
  static HttpFault NotFound() { return WithStatus(404); }
  static HttpFault WithStatus(int code);
  static HttpFault ResetAfter(size_t bytes);
  static HttpFault StallAfter(size_t bytes, std::chrono::milliseconds maxStall = std::chrono::seconds(5));
  static HttpFault DripSlowly(size_t chunk, std::chrono::milliseconds pause);
  static HttpFault Wrong();
  HttpFault Times(int n) const;
};

class HttpTestServer {
 public:
  HttpTestServer();
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  int port() const;
  // "http://127.0.0.1:PORT/"
  std::string base() const;
  // base() joined with `path` (a leading "/" is optional); a query may be included.
  std::string Url(const std::string& path) const;

  // Paths are URL paths ("/v1/files.txt" or "v1/files.txt"); files set here win over the folder.
  void SetFile(const std::string& path, std::string content);
  void RemoveFile(const std::string& path);
  // Serves files below `dir` for paths not in the map ("" stops). Paths with ".." are refused.
  void ServeFolder(const std::string& dir);

  // Files and faults match the decoded path without its query.
  void SetFault(const std::string& path, HttpFault fault);
  void ClearFault(const std::string& path);
  // Ends every running stall now; each closes its connection.
  void ReleaseStalls();

  // Request targets (path with query) in arrival order.
  std::vector<std::string> Requests() const;
  // Requests whose target, query stripped, equals `path` as sent (not decoded).
  int CountRequests(const std::string& path) const;
  void ClearRequests();
  // Connections that carried a request since the start or ClearRequests (told apart by client port).
  int CountConnections() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qvtest
