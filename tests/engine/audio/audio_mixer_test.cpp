/*
 * Plays clips through the mixer into a memory sink and judges them by the RMS level of chosen time
 * windows. The Mixer fixture drives a Player at 60 virtual frames per second, so frame counts
 * convert exactly into seconds of output and no sound device or real time is involved. Sources
 * start voices, RunFrames mixes them, and the samples are then read from the sink. The later tests
 * leave the fixture aside and cover bundled clips, the WAV file sink and the sink that feeds two
 * others.
 */
#include "engine/audio/audio_mixer.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <filesystem>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/audio_clip.h"
#include "engine/assets/background_loader.h"
#include "engine/assets/bundle_writer.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/wav_file_sink.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/core/scene.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/wav_builder.h"

namespace engine {
namespace {

using qv_test::Rms;

constexpr double kSine = 0.70710678;  // RMS of a unit sine

// Builds a WAV in memory and wraps it as a clip, whose data stays undecoded until it is loaded or
// played. It uses EXPECT because ASSERT needs a function returning void.
std::shared_ptr<AudioClip> Tone(double seconds, double amplitude = 0.5, int rate = 44100, double hz = 440) {
  auto clip = AudioClip::FromEncoded("tone", qv_test::MakeToneWav(hz, seconds, amplitude, rate));
  EXPECT_TRUE(clip);
  return clip;
}

// 60 frames per second of virtual time, each mixed into memory.
class Mixer : public ::testing::Test {
 protected:
  // The raw sink pointer is taken before ownership moves to the mixer, since the tests read
  // samples through it. TheVirtualClockGivesTheSameSamplesEveryRun also calls this by hand, so it
  // must work again after TearDown.
  void SetUp() override {
    player = std::make_unique<Player>(std::make_unique<VirtualClock>(1.0 / 60));
    auto s = std::make_unique<MemorySink>();
    sink = s.get();
    AudioMixer::Get().SetSink(std::move(s));
    AudioMixer::Install(*player);
  }
  // The player goes first, while the mixer still has its sink. The mixer and listener are shared
  // by the whole process, so voices, volume and pause are put back here; otherwise the next test
  // would inherit them.
  void TearDown() override {
    player.reset();
    AudioMixer::Get().SetSink(nullptr);
    AudioMixer::Get().Reset();
    AudioListener::set_volume(1);
    AudioListener::set_pause(false);
  }
  AudioSource* Source(const char* name = "src") { return GameObject::Create(name)->AddComponent<AudioSource>(); }
  const std::vector<float>& out() const { return sink->samples(); }

  std::unique_ptr<Player> player;
  // Borrowed from the mixer, which owns the sink; do not use it after TearDown until SetUp has run
  // again.
  MemorySink* sink = nullptr;
};

TEST_F(Mixer, AToneSoundsAtItsLevelForItsLengthThenStops) {
  AudioSource* src = Source();
  src->set_clip(Tone(0.5, 0.8, 44100));
  src->set_volume(0.5f);
  src->Play();
  player->RunFrames(60);
  // 60 frames of 1/60 s make one second, which is 48000 sample frames at the output rate whatever
  // the clip's own rate.
  ASSERT_EQ(sink->frames(), 48000);
  // The expected level is 0.8 * 0.5 * 0.7071, about 0.283. The window stays 0.05 s away from both
  // ends of the tone so that edges do not disturb the RMS.
  for (int ch : {0, 1}) EXPECT_NEAR(Rms(out(), 0.05, 0.45, ch), 0.8 * 0.5 * kSine, 0.005) << "channel " << ch;
  EXPECT_EQ(Rms(out(), 0.51, 1.0), 0.0);
  EXPECT_FALSE(src->isPlaying());
}

TEST_F(Mixer, TheVirtualClockGivesTheSameSamplesEveryRun) {
  std::vector<float> first;
  for (int run = 0; run < 2; ++run) {
    // The first pass discards the fixture that gtest set up, so both runs start from the same
    // fresh state. The last SetUp is paired with gtest's own TearDown.
    TearDown();
    SetUp();
    Source()->set_clip(Tone(0.2, 0.5, 22050));
    GameObject::Find("src")->GetComponent<AudioSource>()->Play();
    player->RunFrames(30);
    // Copied, because the next pass replaces the sink that holds these samples.
    if (run == 0) first = out();
  }
  EXPECT_EQ(first, out());
}

TEST_F(Mixer, LoopingRepeatsAndStopSilences) {
  AudioSource* src = Source();
  src->set_clip(Tone(0.25, 0.5, 48000));
  src->set_loop(true);
  src->Play();
  player->RunFrames(60);
  EXPECT_TRUE(src->isPlaying());
  // The window crosses the loop seams at 0.5 and 0.75 s. A quarter second holds 440 * 0.25 = 110
  // whole periods, so a correct loop joins smoothly and the level does not dip.
  EXPECT_NEAR(Rms(out(), 0.3, 0.95), 0.5 * kSine, 0.01);
  EXPECT_NEAR(src->time(), 0.0, 0.01);  // four whole turns of a quarter second
  src->Stop();
  player->RunFrames(30);
  EXPECT_EQ(Rms(out(), 1.0, 1.5), 0.0);
}

TEST_F(Mixer, OneShotsOverlapTheClipAndStopEndsThemAll) {
  AudioSource* src = Source();
  src->set_clip(Tone(2, 0.3, 48000));
  src->Play();
  src->PlayOneShot(Tone(2, 0.3, 48000), 0.5f);  // in phase: levels add
  player->RunFrames(30);
  EXPECT_NEAR(Rms(out(), 0.1, 0.5), (0.3 + 0.15) * kSine, 0.005);
  src->Play();  // restarting the clip does not cut the one-shot
  player->RunFrames(30);
  // The clip alone would give 0.3 * kSine, so a higher level means the one-shot is still sounding
  // beside the restarted clip.
  EXPECT_GT(Rms(out(), 0.55, 1.0), 0.3 * kSine);
  src->Stop();
  player->RunFrames(30);
  EXPECT_EQ(Rms(out(), 1.0, 1.5), 0.0);
}

TEST_F(Mixer, ASumBeyondFullScaleIsClamped) {
  AudioSource* src = Source();
  // Three tones in phase would peak at 3 * 0.9 = 2.7, well past the limits of -1 and 1.
  for (int i = 0; i < 3; ++i) src->PlayOneShot(Tone(0.5, 0.9, 48000));
  player->RunFrames(20);
  const auto [lo, hi] = std::minmax_element(out().begin(), out().end());
  EXPECT_EQ(*hi, 1.0f);
  EXPECT_EQ(*lo, -1.0f);
}

TEST_F(Mixer, VoicesAreBoundedAndANewOneShotTakesTheOldestOneShotsPlace) {
  auto clip = Tone(1, 0.01, 48000);
  AudioSource* looper = Source("looper");
  looper->set_clip(clip);
  looper->set_loop(true);
  looper->Play();
  AudioSource* src = Source();
  // The looper holds one voice, which leaves kMaxVoices - 1 for one-shots. The last 6 of these
  // calls therefore each have to replace an older one-shot, and the looper must survive that.
  for (int i = 0; i < AudioMixer::kMaxVoices + 5; ++i) src->PlayOneShot(clip);
  EXPECT_EQ(AudioMixer::Get().voiceCount(), AudioMixer::kMaxVoices);
  EXPECT_TRUE(looper->isPlaying());
  src->Stop();
  // The looper is still playing, so these sources ask for one loop more than there are voices. No
  // one-shot is left to replace.
  for (int i = 0; i < AudioMixer::kMaxVoices; ++i) {
    auto* s = Source();
    s->set_clip(clip);
    s->set_loop(true);
    s->Play();
  }
  EXPECT_EQ(AudioMixer::Get().voiceCount(), AudioMixer::kMaxVoices);  // every voice loops: the last are refused
}

TEST_F(Mixer, ListenerVolumeScalesAndPauseHoldsTheVoices) {
  AudioSource* src = Source();
  src->set_clip(Tone(1, 0.5, 48000));
  src->Play();
  // Listener volume multiplies the clip's amplitude: 0.5 * 0.5 = 0.25.
  AudioListener::set_volume(0.5f);
  player->RunFrames(30);
  EXPECT_NEAR(Rms(out(), 0.05, 0.45), 0.25 * kSine, 0.005);
  const float at = src->time();
  AudioListener::set_pause(true);
  player->RunFrames(30);
  EXPECT_EQ(Rms(out(), 0.5, 1.0), 0.0);
  // Exact equality is intended: while paused the sink still receives silence, but the voice's
  // position must not move at all.
  EXPECT_EQ(src->time(), at);
}

TEST_F(Mixer, AClipAtAPointPlaysOnAnObjectThatGoesWhenItEnds) {
  // The clip lasts 0.2 s and the run 0.5 s, so the temporary object has time to be removed. The
  // level checked below is 0.5 * 0.5, with no change for the position.
  AudioSource::PlayClipAtPoint(Tone(0.2, 0.5, 48000), Vector3(1, 2, 3), 0.5f);
  ASSERT_NE(GameObject::Find("One shot audio"), nullptr);
  player->RunFrames(30);
  EXPECT_NEAR(Rms(out(), 0.02, 0.18), 0.25 * kSine, 0.005);
  EXPECT_EQ(GameObject::Find("One shot audio"), nullptr);
}

TEST_F(Mixer, DataLoadStatesDecideWhatSounds) {
  AudioSource* src = Source();
  auto unloaded = Tone(0.5, 0.5, 48000);
  ASSERT_EQ(unloaded->loadState(), AudioDataLoadState::Unloaded);
  src->set_clip(unloaded);
  src->Play();  // decodes on the spot
  EXPECT_EQ(unloaded->loadState(), AudioDataLoadState::Loaded);
  EXPECT_TRUE(src->isPlaying());
  unloaded->UnloadAudioData();  // ends the voices playing it
  player->RunFrames(1);
  EXPECT_FALSE(src->isPlaying());

  auto loading = Tone(0.5, 0.5, 48000);
  // Starts the decode in the background, so Play meets a clip that is still loading, unlike the
  // Unloaded one above.
  loading->LoadAudioData();
  src->set_clip(loading);
  src->Play();  // waits for the decode, silent, then sounds
  EXPECT_TRUE(src->isPlaying());
  // Waiting for the loader before running frames fixes the frame in which the result arrives,
  // whatever the speed of the worker.
  BackgroundLoader::WaitIdle();
  player->RunFrames(2);  // the decode result lands at step 8 of the first frame
  player->RunFrames(20);
  // One frame went to the unloaded clip and two to delivering the decode, so sound is expected
  // from 3/60 s on. A full level would be 0.5 * 0.7071, about 0.35.
  EXPECT_GT(Rms(out(), 3.0 / 60, 20.0 / 60), 0.3);
}

TEST_F(Mixer, DisablingTheSourceStopsIt) {
  AudioSource* src = Source();
  src->set_clip(Tone(1, 0.5, 48000));
  src->Play();
  // Six frames are 0.1 s, so the switch from sound to silence falls exactly between the two
  // windows measured below.
  player->RunFrames(6);
  src->set_enabled(false);
  player->RunFrames(6);
  EXPECT_GT(Rms(out(), 0, 0.1), 0.3);
  EXPECT_EQ(Rms(out(), 0.1, 0.2), 0.0);
  // Play on a disabled source starts nothing.
  src->Play();
  EXPECT_FALSE(src->isPlaying());
}

TEST(AudioClipFromBundle, ArrivesWithItsDataLoaded) {
  BundleWriter w("audio_ui.assetbundle");
  w.AddAudio("click", qv_test::MakeToneWav(440, 0.1, 0.5));
  Bytes bytes;
  std::string error;
  ASSERT_TRUE(w.WriteToMemory(bytes, error)) << error;
  auto bundle = AssetBundle::LoadFromMemory(bytes);
  ASSERT_TRUE(bundle);
  auto clip = bundle->LoadAsset<AudioClip>("click");
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->loadState(), AudioDataLoadState::Loaded);
  ASSERT_TRUE(clip->mixData());
  // The mix data holds two values per frame, one for each channel, hence the division. The
  // tolerance leaves room for a frame or two at the ends.
  EXPECT_NEAR(clip->mixData()->size() / 2.0, 4800, 2);  // 0.1 s at 48 kHz
  bundle->Unload(true);
}

TEST(WavFile, AppearsOnlyWhenClosedAndHoldsTheSamples) {
  qv_test::ScratchDir dir("qv_wav");
  const std::string path = (dir.path() / "out.wav").string();
  std::string error;
  {
    auto dropped = WavFileSink::Open(path, error);
    ASSERT_TRUE(dropped) << error;
    const float s[4] = {0.5f, -0.5f, 0.25f, -0.25f};
    // The sink goes out of scope without Close, which abandons the recording: neither the final
    // file nor its .part may remain.
    dropped->Write(s, 2);
  }
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(std::filesystem::exists(path + ".part"));

  auto sink = WavFileSink::Open(path, error);
  ASSERT_TRUE(sink) << error;
  // These values are exact binary fractions, so the samples read back can be compared for
  // equality.
  const float s[4] = {0.5f, -0.5f, 0.25f, -0.25f};
  sink->Write(s, 2);
  EXPECT_FALSE(std::filesystem::exists(path));
  ASSERT_TRUE(sink->Close(error)) << error;
  EXPECT_FALSE(std::filesystem::exists(path + ".part"));
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  ASSERT_TRUE(f);
  EXPECT_EQ(info.samplerate, 48000);
  EXPECT_EQ(info.channels, 2);
  float back[4] = {};
  // sf_readf_float counts frames, not values: 2 stereo frames fill the 4 floats.
  EXPECT_EQ(sf_readf_float(f, back, 2), 2);
  sf_close(f);
  EXPECT_EQ(std::vector<float>(back, back + 4), std::vector<float>(s, s + 4));

  EXPECT_FALSE(WavFileSink::Open((dir.path() / "no/such/dir/x.wav").string(), error));
  EXPECT_FALSE(error.empty());
}

// The device and the file side by side: a device that fails to close must not cost the file.
TEST(TeeSink, BothGetEveryBlockAndAFailedCloseStillCompletesTheOther) {
  // Overrides Close alone, so blocks are still recorded as in any MemorySink.
  struct FailingClose : MemorySink {
    bool Close(std::string& error) override {
      error = "device gone";
      return false;
    }
  };
  qv_test::ScratchDir dir("qv_tee");
  const std::string path = (dir.path() / "out.wav").string();
  std::string error;
  auto first = std::make_unique<FailingClose>();
  // Taken before the move; the tee owns the sink from then on and must outlive this pointer's use.
  MemorySink* memory = first.get();
  auto file = WavFileSink::Open(path, error);
  ASSERT_TRUE(file) << error;
  TeeSink tee(std::move(first), std::move(file));
  const float s[4] = {0.5f, -0.5f, 0.25f, -0.25f};
  tee.Write(s, 2);
  EXPECT_EQ(memory->samples(), std::vector<float>(s, s + 4));
  // The failure of the first sink is reported, yet the second must have been closed as well, or
  // the WAV would not exist under its final name below.
  EXPECT_FALSE(tee.Close(error));
  EXPECT_EQ(error, "device gone");
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  ASSERT_TRUE(f) << "the file was not completed";
  EXPECT_EQ(info.frames, 2);
  sf_close(f);
}

}  // namespace
}  // namespace engine
