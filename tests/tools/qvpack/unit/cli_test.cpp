/*
 * Runs the qvpack command line in-process: each test hands an argument list to RunQvpack and
 * checks the exit code, the captured output and error text, and the files left on disk. The codes
 * checked are 0 for success, 2 for arguments that are refused and 1 for a command that was
 * accepted but failed. Tests that need files work in a scratch directory of their own. The later
 * ones chain commands, since update reads what build wrote and signing needs the key file from
 * keygen.
 */
#include "tools/qvpack/cli.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>

#include "assets/update_signature.h"
#include "tests/tools/qvpack/support/pack_fixtures.h"

namespace qvpack {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

struct Outcome {
  int code;
  std::string out, err;
};

// Puts the program name in front as argv[0], so callers list only what a user would type after it.
// The pointers in argv borrow from args, so args must not change once they are taken.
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
  for (const char* sub : {"build", "package", "update", "list", "serve", "keygen"}) EXPECT_THAT(r.out, HasSubstr(sub));
  r = Qvpack({"update", "--help"});
  EXPECT_EQ(r.code, 0);
  EXPECT_THAT(r.out, HasSubstr("--review"));
}

TEST(QvpackCliTest, BadOptionsExitWithTwo) {
  // Every row has its own reason to be refused: no subcommand, an unknown one, a missing output
  // folder, a key of 5 characters, a port above 65535, a folder that is not there, and a package
  // version that is not a number. The port row serves "/", which exists, so only the port can be
  // at fault.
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
  // A failed build must not leave an output folder that could be taken for a finished one.
  EXPECT_FALSE(fs::exists(dir / "out"));
}

TEST(QvpackCliTest, BuildWithAnotherKeyIsListedOnlyWithThatKey) {
  qv_test::ScratchDir dir;
  qvpack_test::WriteSmallGame(dir / "src");
  Outcome r = Qvpack({"build", (dir / "src").string(), (dir / "out").string(), "--key", "abcdefgh", "--no-engine-lib"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("3 Lua bundles"));
  const std::string bundle = (dir / "out/lua/lua_logic.assetbundle").string();
  // Without --key the listing tries the default key, which does not open this bundle. That counts
  // as a failed command (1), not as bad options (2).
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
  // Each --review took just one value, so the two paths after the second were still read as build
  // and server. The entry 305 came without an identifier and got this build's b7.
  EXPECT_EQ(qvpack_test::ReadFile(dir / "www/version.txt"), "3|1001|201:b6|305:b7");
}

TEST(QvpackCliTest, KeygenThenSignedUpdateVerifiesWithThePublicKeyOnly) {
  qv_test::ScratchDir dir;
  const std::string key = (dir / "release.key").string();
  Outcome k = Qvpack({"keygen", key});
  ASSERT_EQ(k.code, 0) << k.err;
  const std::string priv = qvpack_test::ReadFile(key), pub = qvpack_test::ReadFile(key + ".pub");
  EXPECT_EQ(CheckPublicKey(pub), "");
  struct stat st {};
  ASSERT_EQ(::stat(key.c_str(), &st), 0);
  // The mask drops the file type bits; what remains must be read and write for the owner and
  // nothing for group or others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Takes 40 characters from after the first line break, so the searches below look for key
  // material and not for the heading line.
  const std::string secret = priv.substr(priv.find('\n') + 1, 40);
  EXPECT_EQ((k.out + k.err).find(secret), std::string::npos);

  Outcome again = Qvpack({"keygen", key});  // a release key is never replaced by accident
  EXPECT_EQ(again.code, 1);
  EXPECT_EQ(qvpack_test::ReadFile(key), priv);

  qvpack_test::WriteSmallGame(dir / "src");
  ASSERT_EQ(Qvpack({"build", (dir / "src").string(), (dir / "build").string(), "--no-engine-lib"}).code, 0);
  Outcome u = Qvpack({"update", (dir / "build").string(), (dir / "www").string(), "--sign-key", key});
  ASSERT_EQ(u.code, 0) << u.err;
  EXPECT_EQ((u.out + u.err).find(secret), std::string::npos);
  for (const char* f : {"version.txt", "1001/files.txt"}) {
    SCOPED_TRACE(f);
    // An empty result means the signature matches. Only the public key goes in, as a client would
    // have it.
    EXPECT_EQ(VerifyDetached(pub, qvpack_test::ReadFile(dir / "www" / f),
                             qvpack_test::ReadFile(dir / "www" / (std::string(f) + ".sig"))),
              "");
  }

  // The public key cannot sign, and an unsigned release removes the old version signature.
  EXPECT_EQ(Qvpack({"update", (dir / "build").string(), (dir / "www").string(), "--sign-key", key + ".pub"}).code, 1);
  // The refused signing attempt must leave the earlier signature in place; only the unsigned
  // update that succeeds next may remove it.
  EXPECT_TRUE(fs::exists(dir / "www/version.txt.sig"));
  ASSERT_EQ(Qvpack({"update", (dir / "build").string(), (dir / "www").string()}).code, 0);
  EXPECT_FALSE(fs::exists(dir / "www/version.txt.sig"));
  EXPECT_FALSE(fs::exists(dir / "www/1001/files.txt.sig"));
}

}  // namespace
}  // namespace qvpack
