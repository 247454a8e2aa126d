// The qvpack command line: parses the arguments, runs one subcommand, returns the exit code
// (0 done, 1 the command failed, 2 bad options). Results go to `out`, messages to `err`. `qvpack --help`
// and `qvpack SUBCOMMAND --help` document every option. Main thread only.
#pragma once
#include <ostream>

namespace qvpack {

int RunQvpack(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace qvpack
