// `qvpack list`: what a bundle file holds, one "name<TAB>type" line per asset in index order; for the
// manifest bundle also each bundle with its full dependency list. A Lua bundle scrambled with `key`
// is unscrambled in memory first (the listing says so). Main thread only.
#pragma once
#include <ostream>
#include <string>

namespace qvpack {

bool ListBundle(const std::string& path, const std::string& key, std::ostream& out, std::string& error);

}  // namespace qvpack
