// qvclient: the desktop client. See `qvclient --help` and app/options.h.
#include <cstdio>
#include <iostream>

#include "app/api_dump.h"
#include "app/client.h"
#include "app/options.h"

// Parses the command line and takes one of three ways out: print the parser's message and return
// its exit code, print the API dump, or run the client and return its result.
int main(int argc, char** argv) {
  qvclient::ParseResult parsed = qvclient::ParseClientOptions(argc, argv);
  if (!parsed.options) {
    (parsed.exitCode == 0 ? std::cout : std::cerr) << parsed.message << "\n";
    return parsed.exitCode;
  }
  if (parsed.options->dumpApi) {
    std::cout << qvclient::DumpApi();
    return 0;
  }
  qvclient::Client client(*parsed.options);
  return client.Run();
}
