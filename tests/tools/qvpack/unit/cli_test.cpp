#include "tools/qvpack/cli.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "tests/tools/qvpack/support/pack_fixtures.h"

namespace qvpack {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

struct Outcome {
  int code;
  std::string out, err;
};

Outcome Qvpack(std::vector<std::string> args) {
  args.insert(args.begin(), "qvpack");
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  const int code = RunQvpack(static_cast<int>(argv.size()), argv.data(), out, err);
  return {code, out.str(), err.str()};
}

TEST(QvpackCliTest, HelpDocumentsEverySubcommand) {
  Outcome r = Qvpack({"--help"});
  EXPECT_EQ(r.code, 0);
  for (const char* sub : {"build", "package", "update", "list", "serve"}) EXPECT_THAT(r.out, HasSubstr(sub));
  r = Qvpack({"update", "--help"});
  EXPECT_EQ(r.code, 0);
  EXPECT_THAT(r.out, HasSubstr("--review"));
}

TEST(QvpackCliTest, BadOptionsExitWithTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"nonsense"},
      {"build", "only-src"},
      {"build", "src", "out", "--key", "short"},
      {"serve", "/", "--port", "70000"},
      {"serve", "/nonexistent/qvpack"},
      {"update", "b", "s", "--package-version", "x"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    EXPECT_EQ(Qvpack(args).code, 2);
  }
}

TEST(QvpackCliTest, AFailedCommandExitsWithOneAndSaysWhy) {
  qv_test::ScratchDir dir;
  qvpack_test::WriteSmallGame(dir / "src");
  qvpack_test::WriteFile(dir / "src/lua/Logic/Bad.lua", "if then");
  Outcome r = Qvpack({"build", (dir / "src").string(), (dir / "out").string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_THAT(r.err, HasSubstr("qvpack build: Lua syntax error"));
  EXPECT_THAT(r.err, HasSubstr("Logic/Bad.lua:1"));
  EXPECT_FALSE(fs::exists(dir / "out"));
}

TEST(QvpackCliTest, BuildWithAnotherKeyIsListedOnlyWithThatKey) {
  qv_test::ScratchDir dir;
  qvpack_test::WriteSmallGame(dir / "src");
  Outcome r = Qvpack({"build", (dir / "src").string(), (dir / "out").string(), "--key", "abcdefgh", "--no-engine-lib"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("3 Lua bundles"));
  const std::string bundle = (dir / "out/lua/lua_logic.assetbundle").string();
  EXPECT_EQ(Qvpack({"list", bundle}).code, 1);
  r = Qvpack({"list", bundle, "--key", "abcdefgh"});
  EXPECT_EQ(r.code, 0);
  EXPECT_THAT(r.out, HasSubstr("network.lua.bytes\tTextAsset"));
  EXPECT_FALSE(fs::exists(dir / "out/lua/lua_engine.assetbundle"));
}

TEST(QvpackCliTest, ReviewOptionRepeatsWithoutSwallowingPositionals) {
  qv_test::ScratchDir dir;
  qvpack_test::WriteSmallGame(dir / "src");
  ASSERT_EQ(Qvpack({"build", (dir / "src").string(), (dir / "build").string(), "--no-engine-lib"}).code, 0);
  Outcome r =
      Qvpack({"update", "--review", "201:b6", "--review", "305", (dir / "build").string(), (dir / "www").string()});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(qvpack_test::ReadFile(dir / "www/version.txt"), "3|1001|201:b6|305:b7");
}

}  // namespace
}  // namespace qvpack
