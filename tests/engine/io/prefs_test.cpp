/*
 * Checks a typed key-value store that loads its JSON file on construction, works in memory and
 * writes only on Save. Most tests save with one store and open a second on the same path, so that
 * the file is the only link between them. Damaged input follows one rule: keep what can be read,
 * set the original aside under a free ".bad" name, and log one error that names both files. The
 * last test covers the static front, which forwards to one replaceable store for the process.
 */
#include "engine/io/prefs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "engine/core/log.h"
#include "tests/support/deep_json.h"
#include "tests/support/scratch_dir.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

class PrefsTest : public ::testing::Test {
 protected:
  void WriteFile(const std::string& text) const { std::ofstream(file_, std::ios::binary) << text; }

  qv_test::ScratchDir root_{"qv_prefs"};
  const fs::path file_ = root_ / "prefs.json";
};

TEST_F(PrefsTest, ValuesSurviveARestart) {
  {
    // The inner scope ends this store before the next one opens, so values can reach it only
    // through the file.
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
  // The first store went away without Save, and its destructor must not have written anything.
  EXPECT_FALSE(PrefStore(file_).HasKey("a"));
  PrefStore store(file_);
  store.SetInt("a", 1);
  ASSERT_TRUE(store.Save());
  // Clearing is a change in memory like the others and needs its own Save to reach the file.
  store.DeleteAll();
  ASSERT_TRUE(store.Save());
  EXPECT_FALSE(PrefStore(file_).HasKey("a"));
}

TEST_F(PrefsTest, NonFiniteFloatsKeepTheFileReadable) {
  {
    PrefStore store(file_);
    // JSON has no number for NaN or infinity, so these values need some other form in the file
    // that still loads as a float.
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
  // An empty log shows that the special values were read as proper entries and not skipped as bad
  // ones.
  EXPECT_TRUE(log.entries().empty());
}

TEST(PrefStoreTypes, WrongTypeOrMissingKeyReadsTheDefault) {
  // Without a path the store lives in memory only.
  PrefStore store;
  store.SetInt("i", 5);
  store.SetFloat("f", 2.5f);
  store.SetString("s", "12");
  // Types are not converted into each other: an int read as a float gives the caller's default,
  // not 5.0.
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
  // JSON text is UTF-8, so other bytes are refused when they are set and not first noticed on
  // Save. Keys are checked as well as values, and a refused call leaves the old value in place.
  EXPECT_THROW(store.SetString("k", std::string("\xff\xfe", 2)), PrefsError);
  EXPECT_THROW(store.SetString("k", std::string("\xe4\xbd", 2)), PrefsError);  // cut multi-byte character
  EXPECT_THROW(store.SetInt(std::string("\xc0\x80", 2), 1), PrefsError);       // overlong encoding
  EXPECT_EQ(store.GetString("k"), "old");
}

// An unusable file is moved aside before anything can overwrite it; each case finds the earlier ones'
// copies in the way, so a set-aside file is never replaced either.
TEST_F(PrefsTest, UnusableFileIsMovedAside) {
  // In the second and last texts entry "a" is fine by itself, but the text as a whole cannot be
  // used, so nothing of it is loaded. The third is valid JSON that is not an object. The fourth
  // has an explicit length because it contains NULs.
  const std::string cases[] = {
      "",
      "{\"a\": {\"int\": 1}",
      "[1, 2]",
      std::string("\x89PNG\r\n\x1a\n\x00\x00", 10),
      "{\"a\": {\"int\": 1}, \"b\": " + qv_test::DeepArray() + "}",
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string& text = cases[i];
    SCOPED_TRACE(i);
    WriteFile(text);
    // Copies from earlier rounds stay in the folder, so round 0 gets "prefs.json.bad", round 1
    // "prefs.json.bad.1" and round 4 "prefs.json.bad.4".
    fs::path aside = root_ / (i == 0 ? std::string("prefs.json.bad") : "prefs.json.bad." + std::to_string(i));
    ScopedLogCapture log;
    PrefStore store(file_);
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].level, LogLevel::Error);
    EXPECT_NE(log.entries()[0].text.find("'" + file_.string() + "'"), std::string::npos) << log.entries()[0].text;
    EXPECT_NE(log.entries()[0].text.find("'" + aside.string() + "'"), std::string::npos) << log.entries()[0].text;
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_FALSE(fs::exists(file_));
    EXPECT_EQ(ReadAllText(aside).value_or("<missing>"), text);

    store.SetInt("b", 2);
    ASSERT_TRUE(store.Save());
    PrefStore again(file_);
    EXPECT_EQ(again.GetInt("b"), 2);
    EXPECT_EQ(log.entries().size(), 1u) << "the rewritten file must load cleanly";
    // Removes only the store's own file; the copies set aside must stay for the numbering of the
    // next round.
    fs::remove(file_);
  }
}

// One bad entry costs only itself; the file as it was is kept beside the store's own.
TEST_F(PrefsTest, BadEntryIsSkippedAndTheOthersKept) {
  // In order: not an object, a value of the wrong type, two types at once, a number above the int
  // maximum of 2147483647, a float spelling that is not accepted, and an unknown type.
  const char* bad[] = {
      "5",
      "{\"int\": \"x\"}",
      "{\"int\": 1, \"float\": 2}",
      "{\"int\": 5000000000}",
      "{\"float\": \"Inf\"}",
      "{\"bool\": true}",
  };
  for (const char* entry : bad) {
    SCOPED_TRACE(entry);
    // Frees the name for this round. The text differs each time, so a leftover copy would push the
    // new one to ".bad.1".
    fs::remove(root_ / "prefs.json.bad");
    const std::string text =
        std::string("{\"before\": {\"int\": 1}, \"a\": ") + entry + ", \"z\": {\"string\": \"kept\"}}";
    WriteFile(text);
    ScopedLogCapture log;
    PrefStore store(file_);
    EXPECT_EQ(store.GetInt("before"), 1);
    EXPECT_EQ(store.GetString("z"), "kept");
    EXPECT_FALSE(store.HasKey("a"));
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].level, LogLevel::Error);
    const std::string line = log.entries()[0].text;
    EXPECT_NE(line.find("'" + file_.string() + "'"), std::string::npos) << line;
    EXPECT_NE(line.find("'a'"), std::string::npos) << line;
    EXPECT_NE(line.find("'" + (root_ / "prefs.json.bad").string() + "'"), std::string::npos) << line;
    EXPECT_EQ(ReadAllText(root_ / "prefs.json.bad").value_or("<missing>"), text);

    // Writes the file without the bad entry. The reload after it must leave the copy alone, as
    // that is now the only place where the entry still exists.
    ASSERT_TRUE(store.Save());
    PrefStore again(file_);
    EXPECT_EQ(again.GetInt("before"), 1);
    EXPECT_EQ(again.GetString("z"), "kept");
    EXPECT_EQ(ReadAllText(root_ / "prefs.json.bad").value_or("<missing>"), text);
  }
}

// A client that starts again and again without saving meets the same bad file each time; it keeps one
// copy of it, and a changed file gets a copy of its own.
TEST_F(PrefsTest, StartsWithoutASaveKeepOneCopyOfTheSameBadFile) {
  const std::string text = "{\"a\": 5, \"b\": {\"int\": 2}}";
  WriteFile(text);
  // None of the starts saves, so each one reads the same damaged file and must log the copy that
  // already exists.
  for (int start = 0; start < 3; ++start) {
    ScopedLogCapture log;
    PrefStore store(file_);
    EXPECT_EQ(store.GetInt("b"), 2);
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_NE(log.entries()[0].text.find("'" + (root_ / "prefs.json.bad").string() + "'"), std::string::npos)
        << log.entries()[0].text;
  }
  EXPECT_FALSE(fs::exists(root_ / "prefs.json.bad.1"));

  const std::string changed = "{\"a\": 6, \"b\": {\"int\": 2}}";
  WriteFile(changed);
  // The different content does not match the existing copy, so it goes to the next free name and
  // the first copy stays as it was.
  PrefStore store(file_);
  EXPECT_EQ(ReadAllText(root_ / "prefs.json.bad.1").value_or("<missing>"), changed);
  EXPECT_EQ(ReadAllText(root_ / "prefs.json.bad").value_or("<missing>"), text);
}

TEST_F(PrefsTest, UnreadableOrUnwritablePlaceIsReported) {
  fs::create_directories(file_);  // a directory where the file should be
  ScopedLogCapture log;
  // Construction logs the problem and still gives a usable store in memory; only Save returns the
  // failure to the caller.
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
  // Puts a store on the scratch file in place of the process-wide one and keeps the former, which
  // goes back at the end so that other tests do not see this one's values.
  auto previous = PlayerPrefs::Exchange(std::make_unique<PrefStore>(file_));
  PlayerPrefs::SetFloat("quelt_windows_ratevalue", 1.0f);
  EXPECT_TRUE(PlayerPrefs::HasKey("quelt_windows_ratevalue"));
  ASSERT_TRUE(PlayerPrefs::Save());
  // Reopening loads from disk, so the value read next comes from the file and not from the store
  // that set it.
  PlayerPrefs::Open(file_);
  EXPECT_EQ(PlayerPrefs::GetFloat("quelt_windows_ratevalue"), 1.0f);
  PlayerPrefs::DeleteAll();
  EXPECT_FALSE(PlayerPrefs::HasKey("quelt_windows_ratevalue"));
  PlayerPrefs::Exchange(std::move(previous));
}

}  // namespace
}  // namespace engine
