// docs/lua-api.md is generated from the bindings the script host registers; it must not drift from them.
// Regenerate with `qvclient --dump-api > docs/lua-api.md`, or run this test with QV_UPDATE_DOCS=1.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/lua/lua_api_dump.h"
#include "engine/lua/lua_state.h"
#include "shell/framework.h"

namespace {

const std::string kDocPath = std::string(QV_SOURCE_DIR) + "/docs/lua-api.md";
constexpr const char* kRegenerate =
    "regenerate it with `qvclient --dump-api > docs/lua-api.md` (or run test_docs with QV_UPDATE_DOCS=1)";

std::string CurrentReference() {
  engine::LuaState lua;
  RegisterAllBindings(lua);
  return engine::DumpLuaApi(lua);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// "line N: committed ... / bindings ..." for the first line that differs.
std::string FirstDifference(const std::string& committed, const std::string& generated) {
  std::istringstream a(committed), b(generated);
  std::string la, lb;
  for (int n = 1;; ++n) {
    const bool more_a = static_cast<bool>(std::getline(a, la));
    const bool more_b = static_cast<bool>(std::getline(b, lb));
    if (!more_a && !more_b) return "only in line endings";
    if (!more_a) la = "(end of file)";
    if (!more_b) lb = "(end of file)";
    if (la != lb || !more_a || !more_b)
      return "line " + std::to_string(n) + ":\n  committed: " + la + "\n  bindings:  " + lb;
  }
}

TEST(LuaApiDoc, CommittedReferenceMatchesTheBindings) {
  const std::string generated = CurrentReference();
  if (const char* update = std::getenv("QV_UPDATE_DOCS"); update && std::string(update) == "1") {
    std::ofstream(kDocPath, std::ios::binary | std::ios::trunc) << generated;
  }
  const std::string committed = ReadFile(kDocPath);
  ASSERT_FALSE(committed.empty()) << kDocPath << " is missing; " << kRegenerate;
  EXPECT_TRUE(committed == generated) << "docs/lua-api.md differs from the registered bindings at "
                                      << FirstDifference(committed, generated) << "\n"
                                      << kRegenerate;
}

// A type the reference cannot name is a class never registered: scripts get a runtime error when the
// operation returns it or is given it.
TEST(LuaApiDoc, EveryTypeInTheBindingsIsRegistered) {
  // Optional types end in '?'; an unregistered class starts with one ("?engine::Foo").
  std::istringstream doc(CurrentReference());
  std::string line;
  while (std::getline(doc, line)) {
    for (size_t at = line.find('?'); at != std::string::npos; at = line.find('?', at + 1)) {
      const char next = at + 1 < line.size() ? line[at + 1] : ' ';
      EXPECT_FALSE(std::isalpha(static_cast<unsigned char>(next)) || next == ':') << "unregistered type in: " << line;
    }
  }
}

}  // namespace
