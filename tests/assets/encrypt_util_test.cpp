/*
 * Checks XOR scrambling of byte buffers and files, along with two name transforms that return
 * their input unchanged. The in-memory tests compare packXor with hand-worked bytes and a
 * byte-by-byte model. The file tests then use packXor to predict what EncryptionStream leaves on
 * disk. Because XOR with the same key undoes itself, a second pass serves as the way back in both
 * groups.
 */
#include "assets/encrypt_util.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "shell/base/app_const.h"
#include "tests/support/scratch_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(PackXor, TenBytesWrapTheEightCharacterKey) {
  // Zero bytes XOR to the key itself, so the buffer shows which key character met each position:
  // index 8 gets 'A' again and index 9 gets 'B'.
  Bytes data(10, 0);
  EncryptUtil::packXor(data, "ABCDEFGH");
  EXPECT_EQ(data, (Bytes{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'A', 'B'}));
  EncryptUtil::packXor(data, "ABCDEFGH");
  EXPECT_EQ(data, Bytes(10, 0));
}

TEST(PackXor, EdgeCases) {
  Bytes empty;
  EncryptUtil::packXor(empty, "ABCDEFGH");
  EXPECT_TRUE(empty.empty());

  Bytes one{0x00};
  // An empty key leaves no character to pick, so it is refused before the buffer changes.
  EXPECT_THROW(EncryptUtil::packXor(one, ""), std::invalid_argument);
  EXPECT_EQ(one, Bytes{0x00});

  // Characters above 0x7F: only their low 8 bits are used (a signed char must not sign-extend).
  Bytes hi{0x0F};
  EncryptUtil::packXor(hi, "\xF0");
  EXPECT_EQ(hi, Bytes{0xFF});

  // No key: the content key setting.
  Bytes withSetting(3, 0);
  AppConst::password = "xyz";
  EncryptUtil::packXor(withSetting);
  // The setting is static and outlives the test; resetting it keeps later calls without a key off
  // "xyz".
  AppConst::ResetSettings();
  EXPECT_EQ(withSetting, (Bytes{'x', 'y', 'z'}));
}

// The block path must meet key character i mod |k| at every byte, across block edges and tails.
TEST(PackXor, MatchesTheBytewiseDefinitionAcrossBlockSizes) {
  for (std::string key : {"k", "abc", "ABCDEFGH", "thirteen-char"}) {
    // The sizes sit just below, on and above 256, and 4099 is 16 * 256 + 3, which leaves a tail. A
    // 13-character key does not divide 256: byte 256 must meet key character 9, not 0.
    for (size_t n : {255u, 256u, 257u, 1000u, 4099u}) {
      Bytes data(n), expected(n);
      for (size_t i = 0; i < n; ++i) data[i] = static_cast<uint8_t>(i * 37 + 11);
      for (size_t i = 0; i < n; ++i) expected[i] = data[i] ^ static_cast<uint8_t>(key[i % key.size()]);
      EncryptUtil::packXor(data, key);
      EXPECT_EQ(data, expected) << "key " << key << ", " << n << " bytes";
    }
  }
}

TEST(NameTransform, IsTheIdentity) {
  EXPECT_EQ(EncryptUtil::EncryptDES("tex_item", "anykey"), "tex_item");
  EXPECT_EQ(EncryptUtil::DecryptDES("lua/lua_ui_bag", ""), "lua/lua_ui_bag");
}

class EncryptionStreamTest : public ::testing::Test {
 protected:
  static Bytes Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  qv_test::ScratchDir dir_{"qv_encrypt"};
};

TEST_F(EncryptionStreamTest, ScramblesInPlaceAndLeavesNoTemporaryFile) {
  auto path = dir_ / "lua.bytes";
  Bytes original{'p', 'r', 'i', 'n', 't', '(', '1', ')', '\n', 0};
  // The temporary stream closes at the end of this statement, so the bytes are on disk before the
  // next call opens the file.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(original.data()), original.size());

  EncryptUtil::EncryptionStream(path.string());
  Bytes expected = original;
  EncryptUtil::packXor(expected);
  EXPECT_EQ(Read(path), expected);
  // Counts the directory entries: one means that just the target file remains.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 1);

  EncryptUtil::EncryptionStream(path.string());
  EXPECT_EQ(Read(path), original);
}

TEST_F(EncryptionStreamTest, MissingFileRaisesNamingIt) {
  auto path = (dir_ / "absent.bytes").string();
  try {
    EncryptUtil::EncryptionStream(path);
    ADD_FAILURE() << "missing file accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("absent.bytes"), std::string::npos) << e.what();
  }
  // The failed call must not create the file it was asked to scramble.
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
