// The colliders taking part in queries, and the version that tells the query cache to rebuild.
// Internal to physics. Main thread only.
#pragma once
#include <cstdint>
#include <vector>

namespace engine {

class Collider;

namespace detail {

struct PhysicsRegistry {
  static void Add(Collider* c);
  static void Remove(Collider* c);
  static void Touch();
  static const std::vector<Collider*>& All();
  static uint64_t version();
};

}  // namespace detail
}  // namespace engine
