/*
 * Exercises AudioClip with WAV data made in memory: what the header alone tells, how bad input is
 * refused, and how sample data is loaded, dropped or set by hand. A background load goes through
 * two stages, decoding on a worker and then delivery by MainThread::RunPending, and the tests run
 * these separately to look at the state in between.
 */
#include "engine/assets/audio_clip.h"

#include <gtest/gtest.h>

#include "engine/assets/background_loader.h"
#include "engine/core/main_thread.h"
#include "tests/support/wav_builder.h"

namespace engine {
namespace {

using qv_test::MakeWav;

class AudioClipTest : public ::testing::Test {
 protected:
  void SetUp() override { MainThread::Clear(); }
  // The worker must be idle before the queue is cleared, or its result could still be queued for
  // the next test.
  void TearDown() override {
    BackgroundLoader::WaitIdle();
    MainThread::Clear();
  }
  // The decode has finished on the worker; its result lands at the next RunPending.
  static void FinishBackground() { BackgroundLoader::WaitIdle(); }
};

// 22050 samples at 44100 per second last 0.5 s; samples() counts per channel, so stereo does not
// double it. Nothing is decoded yet, hence Unloaded and no data.
TEST_F(AudioClipTest, HeaderGivesLengthChannelsAndFrequency) {
  auto clip = AudioClip::FromEncoded("beep", MakeWav(22050, 2, 44100));
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->channels(), 2);
  EXPECT_EQ(clip->frequency(), 44100);
  EXPECT_EQ(clip->samples(), 22050);
  EXPECT_FLOAT_EQ(clip->length(), 0.5f);
  EXPECT_EQ(clip->loadState(), AudioDataLoadState::Unloaded);
  EXPECT_TRUE(clip->data().empty());
}

// The first 20 bytes cannot hold the 12-byte RIFF header and a complete format chunk, so that case
// has a valid beginning but no usable format.
TEST_F(AudioClipTest, NotASoundFileIsRefusedWithAReason) {
  Bytes wav = MakeWav(100, 1, 8000);
  const struct {
    const char* what;
    Bytes data;
  } cases[] = {{"empty", {}}, {"text", {'n', 'o', 'p', 'e'}}, {"header cut", Bytes(wav.begin(), wav.begin() + 20)}};
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(AudioClip::FromEncoded("x", c.data, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

TEST_F(AudioClipTest, AsyncLoadTurnsLoadedOnTheMainThread) {
  auto clip = AudioClip::FromEncoded("beep", MakeWav(300, 1, 8000));
  ASSERT_TRUE(clip->LoadAudioData());
  EXPECT_EQ(clip->loadState(), AudioDataLoadState::Loading);
  EXPECT_FALSE(clip->LoadAudioData());  // already under way
  FinishBackground();
  EXPECT_EQ(clip->loadState(), AudioDataLoadState::Loading);  // not before the main thread runs jobs
  MainThread::RunPending();
  ASSERT_EQ(clip->loadState(), AudioDataLoadState::Loaded);
  ASSERT_EQ(clip->data().size(), 300u);
  // The second sample is expected to be -9900 of 32768, about -0.302: decoded data is scaled to
  // the range -1 to 1.
  EXPECT_NEAR(clip->data()[1], (100 - 10000) / 32768.0f, 1e-4);
}

// The decode may already be running when the unload comes. Its result still arrives at RunPending
// and has to be thrown away, or the clip would turn Loaded again after the caller released it.
TEST_F(AudioClipTest, UnloadWhileLoadingDropsTheLateResult) {
  auto clip = AudioClip::FromEncoded("beep", MakeWav(300, 1, 8000));
  clip->LoadAudioData();
  clip->UnloadAudioData();
  FinishBackground();
  MainThread::RunPending();
  EXPECT_EQ(clip->loadState(), AudioDataLoadState::Unloaded);
  EXPECT_TRUE(clip->data().empty());
}

// The header stays whole and promises more samples than are left. Failing and loading are both
// accepted, but the clip must not hang in Loading, and once loaded, its data must have the length
// that samples() reports.
TEST_F(AudioClipTest, TruncatedSampleDataStillDecodesWhatIsThere) {
  Bytes wav = MakeWav(1000, 1, 8000);
  wav.resize(wav.size() - 1000);
  auto clip = AudioClip::FromEncoded("cut", wav);
  ASSERT_TRUE(clip);
  clip->LoadAudioDataNow();
  EXPECT_NE(clip->loadState(), AudioDataLoadState::Loading);
  if (clip->loadState() == AudioDataLoadState::Loaded) {
    EXPECT_EQ(clip->data().size(), size_t(clip->samples()));
  }
}

// Four samples in two channels make 8 floats. The offset counts samples per channel, so 3 starts
// at index 6 and two values fill 6 and 7; a third would need index 8 and is refused. A clip with
// no channels cannot be created.
TEST_F(AudioClipTest, CreatedClipsTakeDataInRange) {
  auto clip = AudioClip::Create("gen", 4, 2, 100);
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->loadState(), AudioDataLoadState::Loaded);
  EXPECT_TRUE(clip->SetData({0.5f, -0.5f}, 3));
  EXPECT_FALSE(clip->SetData({0.5f, -0.5f, 1.0f}, 3));
  EXPECT_FLOAT_EQ(clip->data()[7], -0.5f);
  EXPECT_FALSE(AudioClip::Create("bad", 4, 0, 100));
}

}  // namespace
}  // namespace engine
