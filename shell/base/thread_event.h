// ThreadEvent and NotiData: the download worker's job and notification records.
// Plain values; a ThreadEvent is handed to the worker thread by copy, a NotiData travels to the
// callback and the registry on the thread that raised it.
#pragma once
#include <any>
#include <string>
#include <utility>
#include <vector>

struct ThreadEvent {
  std::string Key;                 // job kind: "UpdateDownload" or "UpdateExtract"
  std::vector<std::any> evParams;  // for a download: URL, local file path
};

struct NotiData {
  std::string evName;
  std::any evParam;  // usually a std::string; empty for none
  NotiData(std::string name, std::any param) : evName(std::move(name)), evParam(std::move(param)) {}
};

// The body a download's own callback gets with "ThreadFailure" when transfers run in parallel: which
// file stalled (the registry still hears "Error").
struct StalledTransfer {
  std::string file;
};
