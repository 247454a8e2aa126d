/*
 * Answers ray casts against the enabled colliders and keeps the list of them. Registry changes
 * raise a version number; each query compares it and the transform and layer versions with those
 * its cache was made from, then rebuilds, refits or relabels as needed. With enough colliders the
 * cache also holds a tree of bounding boxes that lets a ray skip whole groups; below that number
 * each shape is tested in turn. The registry and cache are plain static state without locking, so
 * calls belong on one thread.
 */
#include "engine/physics/physics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/game_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_registry.h"
#include "engine/physics/physics_shape.h"

namespace engine {

Transform* RaycastHit::transform() const { return collider ? collider->transform() : nullptr; }
GameObject* RaycastHit::gameObject() const { return collider ? collider->gameObject() : nullptr; }

namespace detail {

namespace {

struct RegistryState {
  std::vector<Collider*> colliders;
  uint64_t version = 0;
};
// Constructed on first use, so it exists whenever a collider registers, whatever the order of
// static initialisation.
RegistryState& Reg() {
  static RegistryState r;
  return r;
}

}  // namespace

// A non-negative registryIndex_ means the collider is already listed, so a repeated Add changes
// nothing and doesn't force a rebuild.
void PhysicsRegistry::Add(Collider* c) {
  auto& r = Reg();
  if (c->registryIndex_ >= 0) return;
  c->registryIndex_ = static_cast<int>(r.colliders.size());
  r.colliders.push_back(c);
  ++r.version;
}
void PhysicsRegistry::Remove(Collider* c) {
  auto& r = Reg();
  int i = c->registryIndex_;
  if (i < 0) return;
  // Fills the gap with the last entry, so removal takes constant time but doesn't keep order:
  // removing A from [A, B, C] leaves [C, B].
  r.colliders[i] = r.colliders.back();
  r.colliders[i]->registryIndex_ = i;
  r.colliders.pop_back();
  // Must come after the moved entry's index is set: when c is itself the last entry, that write
  // goes to c and would mark it as listed again.
  c->registryIndex_ = -1;
  ++r.version;
}
// For shape changes that leave the list as it is; the new version makes the next query rebuild.
void PhysicsRegistry::Touch() { ++Reg().version; }
const std::vector<Collider*>& PhysicsRegistry::All() { return Reg().colliders; }
uint64_t PhysicsRegistry::version() { return Reg().version; }

namespace {

// Leaves hold up to kLeafSize shapes, contiguous in the shape list.
constexpr int kLeafSize = 4;

// Children are indices into the node list rather than pointers, so they survive the list's growth.
struct Node {
  Aabb bounds;
  int left = -1, right = -1;  // children, or -1 for a leaf
  int first = 0, count = 0;   // the leaf's shapes
};

// shapes, colliders and bounds run in parallel: index i means the same collider in each. The
// starting versions and the treeMin of -1, which the clamped setting can't equal, make the first
// query rebuild.
struct Cache {
  uint64_t registryVersion = ~0ull, placementVersion = ~0ull, layerVersion = ~0ull;
  int treeMin = -1;
  std::vector<WorldShape> shapes;    // in leaf order when there is a tree
  std::vector<Collider*> colliders;  // of each shape
  std::vector<Aabb> bounds;          // of each shape
  std::vector<Node> nodes;           // empty: no tree, test every shape
};

Cache& TheCache() {
  static Cache c;
  return c;
}
// Number of colliders from which a tree is built; 0 or 1 gives a tree as soon as there is one
// collider.
int& TreeMin() {
  static int n = 32;
  return n;
}

float Axis(Vector3 v, int a) { return a == 0 ? v.x : a == 1 ? v.y : v.z; }

Aabb Union(const Aabb& a, const Aabb& b) {
  return {{std::min(a.min.x, b.min.x), std::min(a.min.y, b.min.y), std::min(a.min.z, b.min.z)},
          {std::max(a.max.x, b.max.x), std::max(a.max.y, b.max.y), std::max(a.max.z, b.max.z)}};
}

// Builds the subtree for shapes[first, first + count) and returns its node index. It reorders that
// range so each leaf's shapes are contiguous. count must be at least 1.
int Build(std::vector<Node>& nodes, std::vector<PlacedShape>& shapes, int first, int count) {
  Node n;
  n.bounds = shapes[first].bounds;
  Aabb centres{shapes[first].bounds.min, shapes[first].bounds.min};
  for (int i = first; i < first + count; ++i) {
    n.bounds = Union(n.bounds, shapes[i].bounds);
    Vector3 c = (shapes[i].bounds.min + shapes[i].bounds.max) * 0.5f;
    centres = Union(centres, {c, c});
  }
  // The node is appended before its children, which gives the parent-first order Refit relies on.
  // It is reached by index afterwards because the recursive calls may reallocate the vector.
  int index = static_cast<int>(nodes.size());
  nodes.push_back(n);
  if (count <= kLeafSize) {
    nodes[index].first = first;
    nodes[index].count = count;
    return index;
  }
  Vector3 ext = centres.max - centres.min;
  // Splits along the axis where the shapes' centres spread widest; ties go to x, then y.
  int axis = ext.x >= ext.y && ext.x >= ext.z ? 0 : ext.y >= ext.z ? 1 : 2;
  int half = count / 2;
  // min + max is twice the centre, which sorts the same as the centre.
  auto key = [axis](const PlacedShape& s) { return Axis(s.bounds.min, axis) + Axis(s.bounds.max, axis); };
  // Puts the lower half of the centres before the middle without a full sort. Splitting by count,
  // not position, ends the recursion even when the centres coincide: 10 shapes become 5 and 5,
  // then each 5 becomes 2 and 3.
  std::nth_element(shapes.begin() + first, shapes.begin() + first + half, shapes.begin() + first + count,
                   [&](const PlacedShape& a, const PlacedShape& b) { return key(a) < key(b); });
  int left = Build(nodes, shapes, first, half);
  int right = Build(nodes, shapes, first + half, count - half);
  nodes[index].left = left;
  nodes[index].right = right;
  return index;
}

// Places each registered collider anew, so layers and transforms are fresh too.
void Rebuild(Cache& c) {
  std::vector<PlacedShape> placed;
  placed.reserve(PhysicsRegistry::All().size());
  for (Collider* col : PhysicsRegistry::All()) placed.push_back(MakeWorldShape(*col));
  c.nodes.clear();
  if (!placed.empty() && static_cast<int>(placed.size()) >= TreeMin()) {
    c.nodes.reserve(placed.size() / 2 + 1);
    Build(c.nodes, placed, 0, static_cast<int>(placed.size()));  // orders `placed` by leaf
  }
  c.shapes.clear();
  c.colliders.clear();
  c.bounds.clear();
  // Copied after Build, since the leaves' ranges refer to the reordered list.
  for (const PlacedShape& p : placed) {
    c.shapes.push_back(p.shape);
    c.colliders.push_back(p.collider);
    c.bounds.push_back(p.bounds);
  }
}

// Checks the ancestors as well, because moving a parent moves the collider though its own
// transform wasn't touched.
bool MovedSince(const Transform* t, uint64_t version) {
  for (; t; t = t->parent())
    if (t->placementStamp() > version) return true;
  return false;
}

// Recomputes the shapes whose transforms moved and widens the tree's boxes to fit them; the tree's
// split stays as it was built, which keeps every answer exact (only the pruning gets coarser).
void Refit(Cache& c) {
  bool any = false;
  for (size_t i = 0; i < c.shapes.size(); ++i) {
    // Compares with the version of the last update, so colliders that stayed put keep their shape
    // and just cost the walk up their parents.
    if (!MovedSince(c.colliders[i]->transform(), c.placementVersion)) continue;
    PlacedShape p = MakeWorldShape(*c.colliders[i]);
    c.shapes[i] = p.shape;
    c.bounds[i] = p.bounds;
    any = true;
  }
  // Some transform changed, but none that carries a collider, so the tree still fits.
  if (!any) return;
  // Children come after their parent in the node list.
  for (size_t k = c.nodes.size(); k-- > 0;) {
    Node& n = c.nodes[k];
    if (n.left < 0) {
      // Leaves hold at least one shape, so bounds can start from the first.
      n.bounds = c.bounds[n.first];
      for (int i = n.first + 1; i < n.first + n.count; ++i) n.bounds = Union(n.bounds, c.bounds[i]);
    } else {
      n.bounds = Union(c.nodes[n.left].bounds, c.nodes[n.right].bounds);
    }
  }
}

// Brings the cache up to date and returns it. The reference is to shared state, so it holds good
// just until the next update.
const Cache& Current() {
  Cache& c = TheCache();
  if (c.registryVersion != PhysicsRegistry::version() || c.treeMin != TreeMin()) {
    Rebuild(c);
  } else {
    // Movement changes geometry but not membership, so the tree is refitted rather than rebuilt.
    if (c.placementVersion != Transform::placementVersion()) Refit(c);
    // Layers don't affect bounds, so copying them over is enough.
    if (c.layerVersion != GameObject::layerVersion())
      for (size_t i = 0; i < c.shapes.size(); ++i) c.shapes[i].layer = c.colliders[i]->gameObject()->layer();
  }
  // Recorded for each path, so the next query compares against the state just captured.
  c.registryVersion = PhysicsRegistry::version();
  c.placementVersion = Transform::placementVersion();
  c.layerVersion = GameObject::layerVersion();
  c.treeMin = TreeMin();
  return c;
}

// The nearest hit so far; shape is -1 until there is one. distance doubles as the search limit, so
// the caller must set it to the maximum distance first.
struct Best {
  int shape = -1;
  float distance;
  Vector3 normal;
};

void TestShape(const Ray& ray, const WorldShape& s, int index, int layerMask, Best& best) {
  // Bit n of the mask admits layer n: mask 5 (bits 0 and 2) tests layers 0 and 2. The cast makes
  // the shift unsigned, so a mask of -1 admits each of the 32 layers.
  if (!((static_cast<uint32_t>(layerMask) >> s.layer) & 1u)) return;
  float t;
  Vector3 n;
  // Passing best.distance as the limit narrows the search with each hit. The first hit is taken as
  // it comes; later ones must be strictly nearer, so ties keep the shape found first.
  if (RayShape(ray, s, best.distance, t, n) && (best.shape < 0 || t < best.distance)) {
    best.shape = index;
    best.distance = t;
    best.normal = n;
  }
}

// Depth-first search from the root at index 0, with an explicit stack instead of recursion.
void Walk(const Ray& ray, const Cache& c, int layerMask, Best& best) {
  // Each visited node pushes at most two and was itself popped, so the stack grows by at most one
  // per level. Halving the count at each level keeps the depth far below 64.
  int stack[64];
  int top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const Node& n = c.nodes[stack[--top]];
    float t0, t1;
    int axis;
    // Skips boxes the ray misses, boxes wholly behind its origin and boxes that begin beyond the
    // nearest hit so far.
    if (!RaySlabs(ray.origin, ray.direction, n.bounds.min, n.bounds.max, t0, t1, axis) || t1 < 0 || t0 > best.distance)
      continue;
    if (n.left < 0) {
      for (int i = n.first; i < n.first + n.count; ++i) TestShape(ray, c.shapes[i], i, layerMask, best);
      continue;
    }
    // The nearer child goes on top, so its hits can prune the farther one.
    const Node& l = c.nodes[n.left];
    const Node& r = c.nodes[n.right];
    Vector3 lc = l.bounds.min + l.bounds.max, rc = r.bounds.min + r.bounds.max;
    // lc and rc are doubled centres; the factor doesn't change the sign. A dot product of 0 or
    // less means the left centre comes no later along the ray.
    bool leftFirst = Vector3::Dot(lc - rc, ray.direction) <= 0;
    stack[top++] = leftFirst ? n.right : n.left;
    stack[top++] = leftFirst ? n.left : n.right;
  }
}

}  // namespace
}  // namespace detail

// Finds the nearest hit within maxDistance; on a miss hit is left as it was.
bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask) {
  // Written as a negation so that NaN is refused along with negative distances. Infinity passes
  // and means no limit.
  if (!(maxDistance >= 0)) return false;
  Ray r;
  if (!detail::UnitRay(ray, r)) return false;
  const detail::Cache& c = detail::Current();
  detail::Best best;
  best.distance = maxDistance;
  if (c.nodes.empty()) {
    for (int i = 0; i < static_cast<int>(c.shapes.size()); ++i) detail::TestShape(r, c.shapes[i], i, layerMask, best);
  } else {
    detail::Walk(r, c, layerMask, best);
  }
  if (best.shape < 0) return false;
  // best.shape indexes the cached list, which is in leaf order and so may differ from the
  // registry's order.
  hit.collider = c.colliders[best.shape];
  hit.distance = best.distance;
  hit.point = r.GetPoint(best.distance);
  hit.normal = best.normal;
  return true;
}

bool Physics::Raycast(const Ray& ray, float maxDistance, int layerMask) {
  RaycastHit hit;
  return Raycast(ray, hit, maxDistance, layerMask);
}

int Physics::broadPhaseMinColliders() { return detail::TreeMin(); }
// The cache compares this setting on each query, so a change takes effect at the next cast through
// a full rebuild.
void Physics::set_broadPhaseMinColliders(int n) { detail::TreeMin() = std::max(0, n); }

}  // namespace engine
