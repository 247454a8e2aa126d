// The script API reference (Markdown) of every class the script host registers: `qvclient --dump-api`.
#pragma once
#include <string>

namespace qvclient {

std::string DumpApi();

}  // namespace qvclient
