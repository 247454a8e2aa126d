// The sound manager against real bundles and the real mixer: every check reads the mixed output.
// Clips are 48 kHz tones (no resampling, so levels are exact); music plays at the 0.4 default volume.
#include "services/sound_manager.h"

#include <gtest/gtest.h>

#include "assets/assets_lua.h"
#include "engine/audio/audio_mixer.h"
#include "engine/io/prefs.h"
#include "services/services_lua.h"
#include "tests/assets/loader_fixture.h"

namespace loader_test {
namespace {

using engine::PlayerPrefs;
using qv_test::Rms;

constexpr double kSine = 0.70710678;  // RMS of a unit sine
constexpr double kBgm = 0.5, kBattle = 0.25, kClick = 0.8, kTalkA = 0.5, kTalkB = 0.5;

// Holds every LoadAudio until Deliver(): a loader whose clips come back late.
class LateLoader : public QvAssetbundleLoad {
 public:
  void LoadAudio(std::string ab, std::string name, AudioCallback cb) override {
    // Captures copies, because the arguments are gone by the time the call is made. Naming the
    // base class avoids the override, which would just queue the request again.
    held.push_back([this, ab, name, cb] { QvAssetbundleLoad::LoadAudio(ab, name, cb); });
  }
  void Deliver() {
    // The list is moved out first, since a callback may ask for another clip and add to `held`
    // during the loop. Such a request waits for the next Deliver().
    auto all = std::move(held);
    for (auto& f : all) f();
  }
  std::vector<std::function<void()>> held;
};

class SoundManagerTest : public LoaderLuaTest {
 protected:
  void SetUp() override {
    LoaderLuaTest::SetUp();
    // Each test gets an empty preference store. The one that was in place is kept and put back in
    // TearDown.
    prefs_ = PlayerPrefs::Exchange(std::make_unique<engine::PrefStore>());
    auto s = std::make_unique<engine::MemorySink>();
    // The mixer takes ownership of the sink below; this plain pointer stays usable until TearDown
    // sets another one.
    sink = s.get();
    engine::AudioMixer::Get().SetSink(std::move(s));
    engine::AudioMixer::Install(*player);
    WriteManifest(engine::ManifestBuilder());
    // A music track has a bundle of its own, named after the track, while effects share bundles
    // chosen by a prefix of their name.
    Bundle("audio_bgm_bgm", {{"bgm", 440, kBgm, 2}});
    Bundle("audio_bgm_battle", {{"battle", 440, kBattle, 2}});
    Bundle("audio_ui", {{"click", 440, kClick, 1},
                        {"Sound_cap", 440, kClick, 1},
                        {"talkA", 440, kTalkA, 1},
                        {"talkB", 660, kTalkB, 1}});
    Bundle("audio_py", {{"PY_hello", 440, kClick, 1}});
    Bundle("audio_sound", {{"sound_low", 440, kClick, 1}});
    Bundle("audio_dizi", {{"dizi_x", 440, kClick, 1}});
    Bundle("audio_skill", {{"slash", 440, kClick, 1}});
  }
  void TearDown() override {
    // The key is static and one test renames it from Lua; without this, later tests would read the
    // effect volume under the wrong name.
    SoundManager::keyEffectVolume = "quelt_windows_EffectVolume";
    LoaderLuaTest::TearDown();
    engine::AudioMixer::Get().SetSink(nullptr);
    PlayerPrefs::Exchange(std::move(prefs_));
  }
  struct Clip {
    const char* name;
    double hz, amplitude, seconds;
  };
  void Bundle(const std::string& name, std::vector<Clip> clips) {
    engine::BundleWriter w(name + ".assetbundle");
    for (const Clip& c : clips) w.AddAudio(c.name, qv_test::MakeToneWav(c.hz, c.seconds, c.amplitude, 48000));
    Write(w, name + ".assetbundle");
  }
  SoundManager* Start() {
    loader = StartLoader();
    return host->AddComponent<SoundManager>();
  }
  // The level (RMS, left channel) of the next `seconds` of output, its edges left out.
  double Level(double seconds = 0.5) {
    // Measuring moves the game forward: the default 0.5 s runs 30 frames and reads the samples
    // from 0.02 s to 0.48 s. Calls in a row hear successive stretches of sound.
    sink->Clear();
    player->RunFrames(static_cast<int>(seconds * 60));
    return Rms(sink->samples(), 0.02, seconds - 0.02);
  }
  static double Music(double amplitude) { return amplitude * 0.4 * kSine; }

  std::unique_ptr<engine::PrefStore> prefs_;
  engine::MemorySink* sink = nullptr;
  QvAssetbundleLoad* loader = nullptr;
};

TEST_F(SoundManagerTest, AnEmptyStoreGetsTheFourDefaultsAndTheChannelsAreMade) {
  SoundManager* m = Start();
  EXPECT_EQ(PlayerPrefs::GetInt("quelt_windows_BackSound"), 1);
  EXPECT_EQ(PlayerPrefs::GetInt("quelt_windows_EffectSound"), 1);
  EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("quelt_windows_BackVolume"), 0.4f);
  EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("quelt_windows_EffectVolume"), 0.4f);
  EXPECT_EQ(m->audio.get(), host->GetComponent<engine::AudioSource>());
  for (const char* name : {"speak", "OneChannel"}) {
    engine::GameObject* go = engine::GameObject::Find(name);
    ASSERT_TRUE(go) << name;
    // The two extra channels are separate objects at the top of the scene, not children of the
    // host.
    EXPECT_EQ(go->transform()->parent(), nullptr) << name;
  }
  EXPECT_FALSE(m->one_channel->loop());
}

TEST_F(SoundManagerTest, TheChannelsOutliveASceneChangeAsTheHostDoes) {
  SoundManager* m = Start();
  // Loading a scene removes ordinary objects. The host is kept here, and the speech and exclusive
  // channels, being no children of it, have to survive by themselves.
  engine::DontDestroyOnLoad(host);
  engine::SceneManager::RegisterScene("Other", [](engine::Scene&) {});
  ASSERT_TRUE(engine::SceneManager::LoadSceneNow("Other"));
  m->PlaySpeak("talkA");
  EXPECT_NEAR(Level(0.25), kTalkA * 0.4 * kSine, 1e-3);
  m->PlayOneChannel("talkB", "");
  EXPECT_TRUE(m->one_channel && m->one_channel->isPlaying());
}

TEST_F(SoundManagerTest, AnExistingMusicSwitchKeepsTheOtherKeysUnwritten) {
  // The presence of this one key decides whether defaults are written. Since it exists, the volume
  // keys stay absent and read as 0, so the music below plays but cannot be heard.
  PlayerPrefs::SetInt("quelt_windows_BackSound", 1);
  SoundManager* m = Start();
  for (const char* key : {"quelt_windows_EffectSound", "quelt_windows_BackVolume", "quelt_windows_EffectVolume"})
    EXPECT_FALSE(PlayerPrefs::HasKey(key)) << key;
  m->PlayBacksound("bgm", true);  // the music volume reads 0
  EXPECT_EQ(Level(), 0.0);
  EXPECT_TRUE(m->audio->isPlaying());
}

TEST_F(SoundManagerTest, TheSameTrackTwiceDoesNothingAndPlayPreBacksoundUndoesAStop) {
  SoundManager* m = Start();
  m->PlayBacksound("bgm", true);
  EXPECT_NEAR(Level(), Music(kBgm), 1e-3);
  m->PlayBacksound("bgm", true);
  // The Level() call above ran for half a second, so this position means the track went on; a
  // restart would have put it back to 0.
  EXPECT_NEAR(m->audio->time(), 0.5, 0.02);  // not restarted
  // The same name with false stops the track and remembers it in preName, from which
  // PlayPreBacksound starts it again.
  m->PlayBacksound("bgm", false);
  EXPECT_EQ(Level(), 0.0);
  EXPECT_EQ(m->preName, "bgm");
  m->PlayPreBacksound();
  EXPECT_NEAR(Level(), Music(kBgm), 1e-3);
  EXPECT_EQ(m->curName, "bgm");
  EXPECT_TRUE(m->curStat);
}

TEST_F(SoundManagerTest, MusicSwitchedOffRecordsTheTrackKeepsTheOldOneAndRefreshBgmStopsIt) {
  SoundManager* m = Start();
  m->PlayBacksound("bgm", true);
  // The manager reads the switch when it is asked to play. The request for battle is then only
  // recorded, and bgm, already running, is heard until RefreshBgm acts on the switch.
  PlayerPrefs::SetInt("quelt_windows_BackSound", 0);
  m->PlayBacksound("battle", true);
  EXPECT_EQ(m->curName, "battle");
  EXPECT_EQ(m->preName, "bgm");
  EXPECT_NEAR(Level(), Music(kBgm), 1e-3);
  m->RefreshBgm();
  EXPECT_EQ(Level(), 0.0);
  EXPECT_EQ(m->curName, "");
  EXPECT_FALSE(m->curStat);
}

TEST_F(SoundManagerTest, RefreshBgmWithNothingEverChosenPlaysBgmFromItsBundle) {
  SoundManager* m = Start();
  // With the music switch on and no track chosen yet, the manager falls back to bgm and loops it.
  m->RefreshBgm();
  EXPECT_EQ(m->curName, "bgm");
  EXPECT_NEAR(Level(), Music(kBgm), 1e-3);
  EXPECT_TRUE(m->audio->loop());
  EXPECT_EQ(Count(loader, "audio_bgm_bgm.assetbundle"), 1);
}

TEST_F(SoundManagerTest, ASwitchOfTrackPlaysTheNewOne) {
  SoundManager* m = Start();
  m->PlayBacksound("bgm", true);
  // A tenth of a second passes so that bgm is really sounding when the other track is asked for.
  player->RunFrames(6);
  m->PlayBacksound("battle", true);
  EXPECT_NEAR(Level(), Music(kBattle), 1e-3);
}

// Each name is playable only from the bundle the rule picks, so hearing it proves the bundle.
TEST_F(SoundManagerTest, ThePrefixRuleIsCaseSensitiveAndPicksTheBundleThatSounds) {
  SoundManager* m = Start();
  struct Case {
    // "Sound_cap" and "py_hello" differ from a known prefix just in case, so both fall through to
    // audio_ui.
    const char* name;
    const char* bundle;
  } cases[] = {{"dizi_x", "audio_dizi"},  {"PY_hello", "audio_py"}, {"sound_low", "audio_sound"},
               {"Sound_cap", "audio_ui"}, {"click", "audio_ui"},    {"py_hello", "audio_ui"}};
  for (const Case& c : cases) {
    EXPECT_EQ(m->BundleOf(c.name), c.bundle) << c.name;
    if (std::string(c.name) == "py_hello") continue;  // in no bundle
    m->Play(c.name);
    EXPECT_NEAR(Level(0.3), kClick * 0.4 * kSine, 1e-3) << c.name;
    // The clips last 1 s and 0.3 s has been heard. Without this wait the tail would be mixed into
    // the level of the next name.
    player->RunFrames(60);  // let the one-shot end
  }
  // Skill sounds skip the prefix rule: "slash" exists only in audio_skill, and a plain name like
  // it would be looked for in audio_ui.
  m->PlaySkillsound("slash");
  EXPECT_NEAR(Level(0.3), kClick * 0.4 * kSine, 1e-3);
}

TEST_F(SoundManagerTest, PlaySpeakCutsTheSpeechAndPlayIndependOverlapsIt) {
  SoundManager* m = Start();
  // The level of one voice, 0.5 * 0.4 * 0.707, about 0.141. Both speech clips have the same
  // amplitude, so any overlap shows up as a higher level.
  const double one = kTalkA * 0.4 * kSine;
  m->PlaySpeak("talkA");
  player->RunFrames(6);
  m->PlaySpeak("talkB");  // 660 Hz alone: the 440 Hz speech was stopped
  EXPECT_NEAR(Level(0.25), one, 1e-3);
  m->StopOneChannel();  // another channel: no effect on speech
  // Does not cut talkB, which is still sounding: two equal levels of 0.141 at different pitches
  // give about 0.2.
  m->PlayIndepend("talkA");
  // Two tones of different pitch: the levels add as powers.
  EXPECT_NEAR(Level(0.25), std::sqrt(2.0) * one, 2e-3);
}

TEST_F(SoundManagerTest, TheExclusiveChannelReplacesItsSoundAndStops) {
  SoundManager* m = Start();
  m->PlayOneChannel("talkA", "");
  // talkA is still playing when talkB is asked for, so a level of one voice afterwards means the
  // first was replaced.
  player->RunFrames(6);
  m->PlayOneChannel("talkB", "audio_ui");
  EXPECT_NEAR(Level(0.25), kTalkB * 0.4 * kSine, 1e-3);
  m->StopOneChannel();
  EXPECT_EQ(Level(0.25), 0.0);
}

TEST_F(SoundManagerTest, EffectsSwitchedOffPlayNothingAndLoadNothing) {
  // The keys are set before Start(). With the music switch present no defaults are written, so the
  // effect switch stays off, and the full volume makes sure that the silence comes from the
  // switch.
  PlayerPrefs::SetInt("quelt_windows_BackSound", 1);
  PlayerPrefs::SetInt("quelt_windows_EffectSound", 0);
  PlayerPrefs::SetFloat("quelt_windows_EffectVolume", 1);
  SoundManager* m = Start();
  m->Play("click");
  m->PlaySkillsound("slash");
  m->PlaySpeak("talkA");
  m->PlayIndepend("talkB");
  m->PlayOneChannel("click", "");
  EXPECT_EQ(Level(0.25), 0.0);
  // An empty cache shows that the switch is checked before a clip is requested, not merely before
  // it is played.
  EXPECT_TRUE(m->sounds.empty());
  for (const char* b : {"audio_ui.assetbundle", "audio_skill.assetbundle"}) EXPECT_EQ(Count(loader, b), 0) << b;
}

TEST_F(SoundManagerTest, ARenamedEffectVolumeKeyIsReadByEveryLaterEffect) {
  RegisterAssetsLua(*lua);
  RegisterServicesLua(*lua);
  SoundManager* m = Start();
  // Start() stored 0.4 under the usual key. At 1.0 the click measures about 0.566, while reading
  // the old key would give 0.226.
  PlayerPrefs::SetFloat("my_volume", 1.0f);
  lua->DoString(R"(SoundManager.keyEffectVolume = "my_volume"; key = SoundManager.keyEffectVolume)");
  EXPECT_EQ(Global("key"), "my_volume");
  m->Play("click");
  EXPECT_NEAR(Level(0.3), kClick * kSine, 1e-3);
  player->RunFrames(60);
  m->PlaySpeak("talkA");
  EXPECT_NEAR(Level(0.3), kTalkA * kSine, 1e-3);
}

TEST_F(SoundManagerTest, AClipTheBundleLacksPlaysNothingAndIsNotCached) {
  SoundManager* m = Start();
  bool called = false, gotNone = false;
  // A missing clip is reported by a callback with null, not by silence, so each caller has to cope
  // with a null clip.
  m->LoadAudioClip("nothing", "audio_ui", [&](const std::shared_ptr<engine::AudioClip>& c) {
    called = true;
    gotNone = c == nullptr;
  });
  EXPECT_TRUE(called && gotNone);
  m->Play("nothing");
  m->PlaySpeak("nothing");
  m->PlayOneChannel("nothing", "");
  m->PlayBacksound("nothing", true);  // no such bundle at all
  EXPECT_EQ(Level(0.25), 0.0);
  // Failed loads leave no null entries behind, so a later request for the name is free to try
  // again.
  EXPECT_TRUE(m->sounds.empty());
  m->Play("click");
  EXPECT_EQ(m->sounds.count("click"), 1u);
  EXPECT_EQ(m->Get("click"), m->sounds["click"]);
}

TEST_F(SoundManagerTest, AMusicClipArrivingAfterANewerRequestDoesNotStart) {
  // Takes the place of StartLoader(), so it has to be initialized by hand, and the manager is
  // added directly because Start() would create an ordinary loader.
  auto* late = host->AddComponent<LateLoader>();
  late->StartCoroutine(late->Initialize({}));
  SoundManager* m = host->AddComponent<SoundManager>();
  m->PlayBacksound("bgm", true);
  // The stop comes while the clip is still on its way. When it arrives, the manager must see that
  // the request is out of date and leave the source silent.
  m->PlayBacksound("bgm", false);
  late->Deliver();
  EXPECT_EQ(Level(0.25), 0.0);
  EXPECT_FALSE(m->audio->isPlaying());
  EXPECT_EQ(m->sounds.count("bgm"), 1u);  // cached all the same
  m->PlayBacksound("bgm", true);          // from the cache now, at once
  // battle is not cached, so its request is held until the next Deliver(); after that it must be
  // the only track heard.
  m->PlayBacksound("battle", true);
  late->Deliver();
  EXPECT_NEAR(Level(), Music(kBattle), 1e-3);
}

TEST_F(SoundManagerTest, ScriptsDriveTheManager) {
  RegisterAssetsLua(*lua);
  RegisterServicesLua(*lua);
  SoundManager* m = Start();
  engine::LuaTypeOf<SoundManager*>::Push(&lua->context(), lua->L(), m);
  lua_setglobal(lua->L(), "mgr");
  // The callback of LoadAudioClip may be left out, and nil is accepted as the bundle of
  // PlayOneChannel. `on` joins the two switches and the track name into one string.
  lua->DoString(R"(
    mgr:LoadAudioClip("click", "audio_ui", function(c) clip = c.name end)
    mgr:LoadAudioClip("click", "audio_ui")
    mgr:PlayBacksound("bgm", true)
    on = tostring(mgr:CanPlayBackSound()) .. tostring(mgr:CanPlaySoundEffect()) .. mgr.curName
    mgr:PlayOneChannel("talkA", nil)
  )");
  EXPECT_EQ(Global("clip"), "click");
  EXPECT_EQ(Global("on"), "truetruebgm");
  const double music = Music(kBgm), effect = kTalkA * 0.4 * kSine;
  // Unlike tones of different pitch, these two add by amplitude: 0.141 + 0.141 is about 0.283, not
  // 0.2.
  EXPECT_NEAR(Level(0.25), music + effect, 2e-3);  // the same pitch, started together: in phase
}

}  // namespace
}  // namespace loader_test
