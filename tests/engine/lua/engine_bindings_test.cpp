// The engine's classes as scripts see them, on a real frame loop under the virtual clock.
#include <gtest/gtest.h>

#include "engine/assets/audio_clip.h"
#include "engine/assets/material.h"
#include "engine/assets/text_asset.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_mixer.h"
#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/core/reflect.h"
#include "engine/io/prefs.h"
#include "engine/lua/bind/engine_lua.h"
#include "engine/platform/host_settings.h"
#include "engine/ui/ui_types.h"
#include "tests/engine/lua/lua_fixture.h"
#include "tests/support/wav_builder.h"

namespace engine::luatest {
namespace {

class EngineBindings : public LuaTest {
 protected:
  // Every frame advances the clock by 0.1 s, so frame counts translate into known times. The
  // screen size puts the centre at (640, 360) for the ray test.
  EngineBindings() : player_(std::make_unique<VirtualClock>(0.1)) {
    (*host_).screenWidth = 1280;
    (*host_).screenHeight = 720;
    // Swaps in a new preference store and keeps the previous one, which the destructor puts back,
    // so these tests do not change preferences set outside them.
    prefs_ = PlayerPrefs::Exchange(std::make_unique<PrefStore>());
    RegisterEngineBindings(*lua_);
  }
  ~EngineBindings() override { PlayerPrefs::Exchange(std::move(prefs_)); }

  ScopedHostSettings host_;
  std::unique_ptr<PrefStore> prefs_;
  Player player_;
};

TEST_F(EngineBindings, Scripts) { RunScriptTests("engine.lua"); }

TEST_F(EngineBindings, DestroyedSceneObjectReadsAsNilAfterTheFrame) {
  // go and t are globals, since locals would end with this chunk and the later ones use both.
  lua_->DoString("go = GameObject.New('doomed') t = go.transform Object.Destroy(go)");
  lua_->DoString("assert(IsAlive(go), 'destruction waits for the end of the frame')");
  // Destroy takes effect as the frame ends; after that the script values remain, but reading a
  // field raises an error that names the class. The transform goes with its object.
  player_.RunFrame();
  lua_->DoString(
      "assert(not IsAlive(go) and not IsAlive(t))\n"
      "assert(GameObject.Find('doomed') == nil)\n"
      "local ok, err = pcall(function() return go.activeSelf end)\n"
      "assert(not ok and err:find('attempt to use a destroyed GameObject'), err)\n"
      "ok, err = pcall(function() return t.position end)\n"
      "assert(not ok and err:find('attempt to use a destroyed Transform'), err)");
}

// A behaviour kept from scripts, as the effect components are: reachable by name all the same.
class HiddenEffect : public Behaviour {};

TEST_F(EngineBindings, AComponentOfAnUnboundClassShowsAsItsNearestBoundBase) {
  // Reflection gives the class a name and a base but no Lua binding, so the script finds it by
  // that name and then uses it through Behaviour's members, such as enabled.
  Reflect<HiddenEffect>("test.HiddenEffect").Base<Behaviour>();
  auto* fx = GameObject::Create("cam")->AddComponent<HiddenEffect>();
  lua_->DoString(
      "local fx = GameObject.Find('cam'):GetComponent('test.HiddenEffect')\n"
      "assert(fx ~= nil)\n"
      "assert(fx.enabled == true)\n"
      "fx.enabled = false\n"
      "assert(fx.gameObject.name == 'cam')");
  EXPECT_FALSE(fx->enabled());
}

TEST_F(EngineBindings, ScriptsDriveParticlesLinesAndAnimatorStates) {
  // One simulated second at a rate of 10 gives 10 particles. With positionCount 3 the indices run
  // from 0 to 2, so the line test uses the last one.
  lua_->DoString(
      "local ps = GameObject.New('fx'):AddComponent('ParticleSystem')\n"
      "ps:Stop(true, true) ps.rateOverTime = 10\n"
      "ps:Simulate(1)\n"
      "assert(ps.particleCount == 10, ps.particleCount)\n"
      "assert(not ps.isPlaying) ps:Play() assert(ps.isPlaying)\n"
      "local line = GameObject.New('line'):AddComponent('LineRenderer')\n"
      "line.positionCount = 3 line:SetPosition(2, Vector3.New(1, 2, 3))\n"
      "assert(line:GetPosition(2).y == 2)\n"
      "line.sortingOrder = 7 assert(line.sortingOrder == 7)\n"
      "local anim = GameObject.New('anim'):AddComponent('Animator')\n"
      "anim.updateMode = AnimatorUpdateMode.UnscaledTime\n"
      "assert(anim.updateMode == AnimatorUpdateMode.UnscaledTime and not anim:HasState('heiping'))\n"
      "assert(anim:GetCurrentAnimatorStateInfo(0).name == '')");
}

TEST_F(EngineBindings, ScriptsPickCollidersThroughCameraRays) {
  RegisterUiTypes();  // Camera by name
  // The ray through the screen centre runs along z from -10 + 0.3 = -9.7. The box of size 2 has
  // its front face at z = -1, so the distance is 8.7 and a limit of 8 falls short. Mask 512 is 1
  // << 9, the enemy's layer. The second ray starts at x = 3, beside the box, and meets the ball.
  lua_->DoString(
      "local cam = GameObject.New('cam'):AddComponent('Camera')\n"
      "cam.orthographic = true cam.transform.position = Vector3.New(0, 0, -10)\n"
      "local enemy = GameObject.New('enemy') enemy.layer = 9\n"
      "local box = enemy:AddComponent('BoxCollider') box.size = Vector3.New(2, 2, 2)\n"
      "local ball = GameObject.New('ball'):AddComponent('SphereCollider')\n"
      "ball.transform.position = Vector3.New(3, 0, 0) ball.radius = 0.5\n"
      "local ray = cam:ScreenPointToRay(Vector3.New(640, 360, 0))\n"
      "local hit = Physics.Raycast(ray, 100, 512)\n"
      "assert(hit and hit.gameObject == enemy and hit.collider == box, 'the enemy box')\n"
      "-- from the near plane, 0.3 in front of the camera\n"
      "assert(math.abs(hit.distance - 8.7) < 1e-4 and math.abs(hit.point.z + 1) < 1e-4, hit.distance)\n"
      "assert(hit.normal.z == -1, 'normal')\n"
      "assert(Physics.Raycast(ray, 100, bit.lshift(1, LayerMask.NameToLayer('UI'))) == nil, 'other layer')\n"
      "assert(Physics.Raycast(ray, 8) == nil, 'too short')\n"
      "local side = Ray.New(Vector3.New(3, 0, -10), Vector3.New(0, 0, 5))\n"
      "assert(side.direction.z == 1, 'normalized')\n"
      "assert(Physics.Raycast(side).transform == ball.transform, 'the ball')\n"
      "assert(LayerMask.LayerToName(5) == 'UI')");
}

TEST_F(EngineBindings, TimeFollowsTheVirtualClock) {
  player_.RunFrames(10);
  lua_->DoString(
      "assert(Time.frameCount == 10, Time.frameCount)\n"
      "assert(math.abs(Time.time - 1.0) < 1e-4, Time.time)\n"
      "assert(math.abs(Time.deltaTime - 0.1) < 1e-4)\n"
      "Time.timeScale = 0.5 assert(Time.timeScale == 0.5) Time.timeScale = 1");
}

TEST_F(EngineBindings, AssetsHeldByScriptsStayUsableUntilUnloaded) {
  auto text = std::make_shared<TextAsset>("note", Bytes{'h', 'i'});
  lua_->DoString("function Keep(a) kept = a end function Read() return kept.text end");
  lua_->GetFunction("Keep").Call(std::shared_ptr<TextAsset>(text));
  // Watches the asset without owning it, so the test can tell when the last owner lets go.
  std::weak_ptr<TextAsset> weak = text;
  text.reset();  // the script's reference keeps it
  EXPECT_EQ(lua_->GetFunction("Read").Call<std::string>(), "hi");
  // The script still holds its reference, so the object exists but is unloaded, and Read must
  // raise an error instead of returning the old text.
  weak.lock()->DestroyAsset();  // unloaded with its bundle
  EXPECT_THROW(lua_->GetFunction("Read").Call<std::string>(), LuaError);
  // Clearing the global only makes the value garbage; the collection then releases the shared
  // pointer.
  lua_->DoString("kept = nil collectgarbage()");
  EXPECT_TRUE(weak.expired());
}

// A looping clip at volume 0.5 and the same clip at a point at 0.5 start together, in phase: their
// levels add, then the listener halves the sum.
TEST_F(EngineBindings, ScriptsPlayAudioSourcesThroughTheMixer) {
  auto sink = std::make_unique<MemorySink>();
  // Taken before the move, because the sink's ownership passes on there; the samples have to be
  // read before SetSink replaces it below.
  MemorySink* out = sink.get();
  AudioMixer::Get().SetSink(std::move(sink));
  AudioMixer::Install(player_);
  auto tone = AudioClip::FromEncoded("tone", qv_test::MakeToneWav(440, 2, 0.5, 48000));
  lua_->DoString(
      "function Play(clip)\n"
      "  local src = GameObject.New('music'):AddComponent('AudioSource')\n"
      "  src.clip = clip src.volume = 0.5 src.loop = true src:Play()\n"
      "  AudioSource.PlayClipAtPoint(clip, Vector3.New(1, 2, 3), 0.5)\n"
      "  AudioListener.volume = 0.5\n"
      "  return tostring(src.isPlaying) .. ',' .. tostring(src.loop) .. ',' .. src.clip.name\n"
      "end");
  EXPECT_EQ(lua_->GetFunction("Play").Call<std::string>(std::shared_ptr<AudioClip>(tone)), "true,true,tone");
  player_.RunFrames(5);  // half a second at 0.1 s per frame
  // Two voices of 0.25 add to 0.5, the listener halves that to a peak of 0.25, and a sine's RMS is
  // its peak times 0.7071, so about 0.177. The window stays 10 ms inside each end of the half
  // second.
  EXPECT_NEAR(qv_test::Rms(out->samples(), 0.01, 0.49), (0.25 + 0.25) * 0.5 * 0.70710678, 1e-3);
  // The listener volume is static, so the 0.5 set by the script would otherwise carry over into
  // later tests.
  AudioListener::set_volume(1);
  AudioMixer::Get().SetSink(nullptr);
}

}  // namespace
}  // namespace engine::luatest
