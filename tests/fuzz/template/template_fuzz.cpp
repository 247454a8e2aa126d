// Templates (object trees as JSON) from bundles: built, and when they build, instantiated into the scene
// and destroyed again, so every input starts from an empty scene.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/template.h"
#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/math/color.h"
#include "engine/math/vector.h"
#include "tests/fuzz/fuzz_support.h"

namespace fuzzdata {

enum class Mode { Slow, Fast };
struct Stats {
  int hp = 0;
  float speed = 0;
};

// A component with a field of every kind templates set.
class Door : public engine::Behaviour {
 public:
  float speed = 0;
  std::string label;
  Mode mode = Mode::Slow;
  engine::Vector3 offset;
  engine::Color tint;
  std::vector<int> steps;
  std::map<std::string, int> table;
  Stats stats;
  // Two kinds of reference: one to a game object, one to a component of the class's own type.
  engine::Ref<engine::GameObject> target;
  engine::Ref<Door> other;
};

}  // namespace fuzzdata

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace fuzzdata;
  qvfuzz::QuietLog();
  // Mode and Stats are registered ahead of Door, whose fields use them. Registration happens once
  // per process, not per input.
  engine::Reflect<Mode>("Fuzz.Mode").Value("Slow", Mode::Slow).Value("Fast", Mode::Fast);
  engine::Reflect<Stats>("Fuzz.Stats").Field("hp", &Stats::hp).Field("speed", &Stats::speed);
  engine::Reflect<Door>("Fuzz.Door")
      .Base<engine::Behaviour>()
      .Field("speed", &Door::speed)
      .Field("label", &Door::label)
      .Field("mode", &Door::mode)
      .Field("offset", &Door::offset)
      .Field("tint", &Door::tint)
      .Field("steps", &Door::steps)
      .Field("table", &Door::table)
      .Field("stats", &Door::stats)
      .Field("target", &Door::target)
      .Field("other", &Door::other);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Built on the first input and kept for the rest of the process, so all inputs share one player
  // and its virtual clock.
  static engine::Player player(std::make_unique<engine::VirtualClock>(0.02));
  std::string error;
  std::shared_ptr<engine::GameObject> root =
      engine::BuildTemplate(std::string(qvfuzz::AsText(data, size)), nullptr, error);
  // A null root is an ordinary outcome for arbitrary text. The rule checked is that a refusal
  // comes with a message.
  if (!root) {
    qvfuzz::Check(!error.empty(), "a refused template says why");
    return 0;
  }
  // Instantiate gets a raw pointer; root keeps the template alive until the reset below.
  engine::GameObject* copy = engine::Instantiate(root.get());
  qvfuzz::Check(copy != nullptr, "a built template instantiates");
  // A frame runs while the copy is in the scene, so its components are exercised as live objects
  // and not just built.
  player.RunFrame();
  engine::DestroyImmediate(copy);
  // The copy goes first, then the template it was made from. The frame after that runs with both
  // released, so work left over from this input happens before the next one begins.
  root.reset();
  player.RunFrame();
  return 0;
}
