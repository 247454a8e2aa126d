// Bundle files as they arrive from a download or a damaged disk: any bytes opened as a bundle.
#include "tests/fuzz/bundle_open.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qvfuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qvfuzz::OpenAndLoadAll(engine::Bytes(data, data + size));
  return 0;
}
