#include "engine/io/prefs.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "engine/core/log.h"
#include "tests/support/deep_json.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

class PrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "qv_prefs_XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    file_ = root_ / "prefs.json";
  }
  void TearDown() override { fs::remove_all(root_); }
  void WriteFile(const std::string& text) const { std::ofstream(file_, std::ios::binary) << text; }

  fs::path root_, file_;
};

TEST_F(PrefsTest, ValuesSurviveARestart) {
  {
    PrefStore store(file_);
    store.SetInt("quelt_windows_MusicSwitch", 1);
    store.SetInt("min", std::numeric_limits<int>::min());
    store.SetFloat("quelt_windows_MusicVolume", 0.4f);
    store.SetFloat("tiny", 1e-30f);
    store.SetString("quelt_windows_name", "玩家 \"one\"\n");
    store.SetString("empty", "");
    store.SetInt("gone", 7);
    store.DeleteKey("gone");
    ASSERT_TRUE(store.Save());
  }
  PrefStore again(file_);
  EXPECT_EQ(again.GetInt("quelt_windows_MusicSwitch"), 1);
  EXPECT_EQ(again.GetInt("min"), std::numeric_limits<int>::min());
  EXPECT_EQ(again.GetFloat("quelt_windows_MusicVolume"), 0.4f);  // bit-exact, not merely close
  EXPECT_EQ(again.GetFloat("tiny"), 1e-30f);
  EXPECT_EQ(again.GetString("quelt_windows_name"), "玩家 \"one\"\n");
  EXPECT_TRUE(again.HasKey("empty"));
  EXPECT_FALSE(again.HasKey("gone"));
}

TEST_F(PrefsTest, NothingPersistsWithoutSave) {
  {
    PrefStore store(file_);
    store.SetInt("a", 1);
  }
  EXPECT_FALSE(PrefStore(file_).HasKey("a"));
  PrefStore store(file_);
  store.SetInt("a", 1);
  ASSERT_TRUE(store.Save());
  store.DeleteAll();
  ASSERT_TRUE(store.Save());
  EXPECT_FALSE(PrefStore(file_).HasKey("a"));
}

TEST_F(PrefsTest, NonFiniteFloatsKeepTheFileReadable) {
  {
    PrefStore store(file_);
    store.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
    store.SetFloat("inf", -std::numeric_limits<float>::infinity());
    store.SetInt("other", 3);
    ASSERT_TRUE(store.Save());
  }
  ScopedLogCapture log;
  PrefStore again(file_);
  EXPECT_TRUE(std::isnan(again.GetFloat("nan")));
  EXPECT_EQ(again.GetFloat("inf"), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(again.GetInt("other"), 3);
  EXPECT_TRUE(log.entries().empty());
}

TEST(PrefStoreTypes, WrongTypeOrMissingKeyReadsTheDefault) {
  PrefStore store;
  store.SetInt("i", 5);
  store.SetFloat("f", 2.5f);
  store.SetString("s", "12");
  EXPECT_EQ(store.GetFloat("i", -1.0f), -1.0f);
  EXPECT_EQ(store.GetString("i", "d"), "d");
  EXPECT_EQ(store.GetInt("f", -1), -1);
  EXPECT_EQ(store.GetInt("s", -1), -1);  // a numeric string is still a string
  EXPECT_EQ(store.GetFloat("s"), 0.0f);
  EXPECT_EQ(store.GetInt("missing"), 0);
  EXPECT_EQ(store.GetFloat("missing", 0.4f), 0.4f);
  EXPECT_EQ(store.GetString("missing"), "");
  EXPECT_TRUE(store.HasKey("f"));

  store.SetString("i", "now text");  // another type replaces the value
  EXPECT_EQ(store.GetInt("i", -1), -1);
  EXPECT_EQ(store.GetString("i"), "now text");
  EXPECT_TRUE(store.Save());  // no file: nothing to write, nothing fails
}

TEST(PrefStoreTypes, TextThatCannotBeStoredIsRefused) {
  PrefStore store;
  store.SetString("k", "old");
  EXPECT_THROW(store.SetString("k", std::string("\xff\xfe", 2)), PrefsError);
  EXPECT_THROW(store.SetString("k", std::string("\xe4\xbd", 2)), PrefsError);  // cut multi-byte character
  EXPECT_THROW(store.SetInt(std::string("\xc0\x80", 2), 1), PrefsError);       // overlong encoding
  EXPECT_EQ(store.GetString("k"), "old");
}

TEST_F(PrefsTest, CorruptFileIsReportedAndReplaced) {
  const std::string cases[] = {
      "",
      "{\"a\": {\"int\": 1}",
      "[1, 2]",
      "{\"a\": 5}",
      "{\"a\": {\"int\": \"x\"}}",
      "{\"a\": {\"int\": 1, \"float\": 2}}",
      "{\"a\": {\"int\": 5000000000}}",
      "{\"a\": {\"float\": \"Inf\"}}",
      "{\"a\": {\"bool\": true}}",
      "\x89PNG\r\n\x1a\n\x00\x00",
      "{\"a\": {\"int\": 1}, \"b\": " + qv_test::DeepArray() + "}",
  };
  for (const std::string& text : cases) {
    WriteFile(text);
    ScopedLogCapture log;
    PrefStore store(file_);
    ASSERT_EQ(log.entries().size(), 1u) << text.substr(0, 40);
    EXPECT_EQ(log.entries()[0].level, LogLevel::Error);
    EXPECT_NE(log.entries()[0].text.find(file_.string()), std::string::npos) << log.entries()[0].text;
    EXPECT_FALSE(store.HasKey("a")) << text.substr(0, 40);

    store.SetInt("b", 2);
    ASSERT_TRUE(store.Save());
    PrefStore again(file_);
    EXPECT_EQ(again.GetInt("b"), 2);
    EXPECT_EQ(log.entries().size(), 1u) << "the rewritten file must load cleanly";
  }
}

TEST_F(PrefsTest, UnreadableOrUnwritablePlaceIsReported) {
  fs::create_directories(file_);  // a directory where the file should be
  ScopedLogCapture log;
  PrefStore store(file_);
  EXPECT_EQ(log.Count("prefs.json"), 1);
  store.SetInt("a", 1);
  IoStatus saved = store.Save();
  EXPECT_FALSE(saved.ok());
  EXPECT_NE(saved.error().find("prefs.json"), std::string::npos) << saved.error();
}

TEST_F(PrefsTest, SaveCreatesMissingDirectories) {
  fs::path nested = root_ / "quelt" / "deep" / "prefs.json";
  PrefStore store(nested);
  store.SetInt("a", 1);
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(PrefStore(nested).GetInt("a"), 1);
}

TEST_F(PrefsTest, PlayerPrefsFrontsTheProcessStore) {
  auto previous = PlayerPrefs::Exchange(std::make_unique<PrefStore>(file_));
  PlayerPrefs::SetFloat("quelt_windows_ratevalue", 1.0f);
  EXPECT_TRUE(PlayerPrefs::HasKey("quelt_windows_ratevalue"));
  ASSERT_TRUE(PlayerPrefs::Save());
  PlayerPrefs::Open(file_);
  EXPECT_EQ(PlayerPrefs::GetFloat("quelt_windows_ratevalue"), 1.0f);
  PlayerPrefs::DeleteAll();
  EXPECT_FALSE(PlayerPrefs::HasKey("quelt_windows_ratevalue"));
  PlayerPrefs::Exchange(std::move(previous));
}

}  // namespace
}  // namespace engine
