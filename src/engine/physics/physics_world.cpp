#include "engine/physics/physics_world.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/physic_material.h"
#include "engine/physics/rigidbody.h"

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace fp {
namespace {

// Rays are cut to this length, m, so that an "endless" ray keeps its precision.
constexpr float kLongestRay = 10000;
// Bullet's default collision margin, m; thin shapes get a smaller one.
constexpr float kMargin = 0.04f;
// User index of a Bullet collision object: what its user pointer points to.
constexpr int kStaticTag = 1;  // a PhysicsShape
constexpr int kBodyTag = 2;    // a PhysicsBody

const PhysicMaterial kDefaultMaterial{"Default"};

btVector3 ToBt(Vector3 v) {
  return {v.x, v.y, v.z};
}
btQuaternion ToBt(Quaternion q) {
  return {q.x, q.y, q.z, q.w};
}
Vector3 ToFp(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}
Quaternion ToFp(const btQuaternion& q) {
  return Quaternion(q.w(), q.x(), q.y(), q.z());
}

uint32_t LayerBit(int layer) {
  return layer >= 0 && layer < 32 ? 1u << layer : 1u;
}
int LayerIndex(int layer) {
  return layer >= 0 && layer < 32 ? layer : 0;
}
// Bullet keeps filter bits in an int; the bit pattern is what matters.
int AsFilter(uint32_t bits) {
  return static_cast<int>(bits);
}

const PhysicMaterial& MaterialOf(const Collider& collider) {
  return collider.sharedMaterial ? *collider.sharedMaterial : kDefaultMaterial;
}

int Depth(const Transform& t) {
  int depth = 0;
  for (const Transform* p = t.parent(); p; p = p->parent()) ++depth;
  return depth;
}

// Placement of a collider's centre in the frame of the body's object (its
// position and rotation, not its scale). It is built from local values only,
// so it does not wobble with rounding while the body moves about the world.
void RelativePlacement(const Transform& collider, const Transform& body, Vector3 center,
                       Vector3& position, Quaternion& rotation) {
  position = center;
  rotation = Quaternion(1, 0, 0, 0);
  for (const Transform* t = &collider; t && t != &body; t = t->parent()) {
    position = t->localPosition() + t->localRotation() * (t->localScale() * position);
    rotation = t->localRotation() * rotation;
  }
  position = body.lossyScale() * position;
}

// Layers decide which objects may touch, as Bullet's own test does; and two objects that
// neither move nor answer a push (static colliders, kinematic bodies) never make a pair at
// all. A track's barriers stand end to end, and without this every step would run the
// box-box test between each two of them and between each and the ground, for nothing.
struct MovingPairsOnly : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
    if ((a->m_collisionFilterGroup & b->m_collisionFilterMask) == 0 ||
        (b->m_collisionFilterGroup & a->m_collisionFilterMask) == 0)
      return false;
    const auto* object_a = static_cast<const btCollisionObject*>(a->m_clientObject);
    const auto* object_b = static_cast<const btCollisionObject*>(b->m_clientObject);
    return !(object_a->isStaticOrKinematicObject() && object_b->isStaticOrKinematicObject());
  }
};

}  // namespace

// One registered collider and the Bullet shape built for it.
struct PhysicsShape {
  Collider* collider = nullptr;
  ColliderShapeKey key;
  Vector3 scale{0};
  // Geometry Bullet reads while the shape lives; declared first so it dies last.
  std::vector<float> heights;
  std::vector<float> vertices;
  std::vector<int> indices;
  std::unique_ptr<btTriangleIndexVertexArray> mesh;
  std::unique_ptr<btTriangleInfoMap> edges;  // which triangle edges are inside a flat surface
  std::unique_ptr<btCollisionShape> shape;
  btTransform shape_offset = btTransform::getIdentity();  // the shape's frame in the collider's
  float volume = 0;                                       // m^3, shares out the body's mass
  bool built = false;  // tried, at least: a collider with bad data has no shape

  PhysicsBody* owner = nullptr;               // the body whose compound holds the shape
  std::unique_ptr<btCollisionObject> object;  // the shape's own object when static
  int child_index = -1;
  // Centre and rotation in the owner's frame, or in the world when static.
  Vector3 placed_position{0};
  Quaternion placed_rotation{1, 0, 0, 0};
  int layer = 0;
  const PhysicMaterial* material = nullptr;
  bool trigger = false;  // as filed: pairs with nothing in the broadphase
  // The transform clock and the world's body count version at the last sync: with neither
  // past, and the same key, layer, material and trigger flag, the shape is as it was.
  uint64_t synced_clock = 0;
  uint64_t synced_bodies = ~uint64_t{0};

  bool attached() const { return owner || object; }
};

// One registered Rigidbody: a Bullet body over a compound of its colliders.
struct PhysicsBody {
  Rigidbody* rigidbody = nullptr;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> body;
  bool in_world = false;
  bool kinematic = false;   // as Bullet has it
  int layer = 0;            // as filed in the broadphase
  uint32_t ray_layers = 0;  // layers of the body's object and of all its colliders
  bool mass_dirty = true;
  bool placed = false;
  bool moved = false;  // moved by MovePosition/MoveRotation this step
  // The Transform pose last handed to or taken from Bullet; any other value is a teleport.
  Vector3 synced_position{0};
  Quaternion synced_rotation{1, 0, 0, 0};
  uint64_t synced_clock = 0;  // the transform clock when that pose was taken
  Vector3 com{0};             // the compound is laid out about this point of the object's frame
  // Settings as Bullet has them.
  bool settings_known = false;
  bool use_gravity = true;
  float drag = 0;
  float angular_drag = 0;
  Vector3 linear_factor{1};
  Vector3 angular_factor{1};
};

struct PhysicsWorld::Impl {
  explicit Impl(PhysicsWorld& world);

  // Bullet's default pools hold 4,096 contact manifolds and 4,096 pair algorithms, some
  // megabytes that every new scene clears: a pull scene has a few dozen pairs at most, since
  // static colliders never pair. A pool that runs out falls back to the heap, so these are
  // sizes for speed, not limits.
  static btDefaultCollisionConstructionInfo PoolSizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 256;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    return info;
  }
  ~Impl();

  void Sync();
  bool NeedsSync() const;
  void SyncShape(PhysicsShape& s);
  PhysicsBody* FindOwner(const Collider& collider) const;
  void Build(PhysicsShape& s, const ColliderShapeKey& key, Vector3 scale);
  void Attach(PhysicsShape& s, PhysicsBody* owner);
  void Detach(PhysicsShape& s);
  void Place(PhysicsShape& s, bool force);
  btTransform ChildTransform(const PhysicsShape& s, const PhysicsBody& b) const;
  void Reindex(PhysicsBody& b);
  void UpdateMass(PhysicsBody& b);
  void FileBody(PhysicsBody& b);
  void UnfileBody(PhysicsBody& b);
  bool SyncBodyPose(PhysicsBody& b);
  void ApplySettings(PhysicsBody& b);
  void PushBodies();
  void PullBodies();

  static void OnTick(btDynamicsWorld* world, btScalar dt);

  PhysicsWorld& owner;
  btDefaultCollisionConfiguration config{PoolSizes()};
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  MovingPairsOnly pair_filter;
  std::vector<std::unique_ptr<PhysicsBody>> bodies;
  std::vector<std::unique_ptr<PhysicsShape>> shapes;
  bool refile_all = false;  // the layer collision matrix changed
  // Bodies or colliders joined or left, or the layer matrix changed, since the last sync.
  bool dirty = true;
  uint64_t bodies_version = 0;      // counts bodies joining and leaving
  uint64_t synced_clock = 0;        // Transform::changeClock() at the end of the last sync
  std::vector<PhysicsBody*> order;  // scratch: bodies, parents first
  // Scratch of Sync: the objects that hold a body of this world, for FindOwner.
  std::vector<const GameObject*> body_objects;
};

namespace {
bool OnContactAdded(btManifoldPoint& point, const btCollisionObjectWrapper* a, int part_a,
                    int index_a, const btCollisionObjectWrapper* b, int part_b, int index_b);
}  // namespace

// ------------------------------------------------------------ lifetime ----

PhysicsWorld::Impl::Impl(PhysicsWorld& world_owner) : owner(world_owner) {
  world.setGravity(ToBt(owner.gravity_));
  world.setInternalTickCallback(&Impl::OnTick, &owner);
  world.getPairCache()->setOverlapFilterCallback(&pair_filter);
  // Static colliders sleep (below) and so keep their bounds between steps; Place() files
  // new bounds when game code moves one.
  world.setForceUpdateAllAabbs(false);
  gContactAddedCallback = &OnContactAdded;
}

PhysicsWorld::Impl::~Impl() {
  for (auto& s : shapes)
    if (s->object) world.removeCollisionObject(s->object.get());
  for (auto& b : bodies)
    if (b->in_world) world.removeRigidBody(b->body.get());
}

PhysicsWorld::PhysicsWorld() {
  collision_masks_.fill(kAllLayers);
  impl_ = std::make_unique<Impl>(*this);
}

PhysicsWorld::~PhysicsWorld() {
  // Components kept across a scene load outlive their world; they forget it
  // here and join the next scene's world when it is made.
  for (auto& s : impl_->shapes) {
    s->collider->world_ = nullptr;
    s->collider->shape_ = nullptr;
  }
  for (auto& b : impl_->bodies) {
    b->rigidbody->world_ = nullptr;
    b->rigidbody->body_ = nullptr;
  }
  impl_.reset();
}

PhysicsWorld& PhysicsWorld::Of(Scene& scene) {
  if (auto* existing = scene.GetService<PhysicsWorld>()) return *existing;
  PhysicsWorld* world = scene.AddService<PhysicsWorld>();
  world->AdoptHomeless();
  return *world;
}

void PhysicsWorld::AdoptHomeless() {
  for (const auto& object : World::Get().objects()) {
    for (const auto& component : object->components()) {
      if (auto* body = dynamic_cast<Rigidbody*>(component.get());
          body && body->wants_world_ && !body->world_)
        Add(*body);
      if (auto* collider = dynamic_cast<Collider*>(component.get());
          collider && collider->wants_world_ && !collider->world_)
        Add(*collider);
    }
  }
}

void PhysicsWorld::Add(Rigidbody& rb) {
  if (rb.world_ == this) return;
  if (rb.world_ && !rb.world_alive_.expired()) rb.world_->Remove(rb);
  auto b = std::make_unique<PhysicsBody>();
  b->rigidbody = &rb;
  b->compound = std::make_unique<btCompoundShape>(true);
  btRigidBody::btRigidBodyConstructionInfo info(rb.mass_, nullptr, b->compound.get(),
                                                ToBt(rb.inertia_tensor_));
  b->body = std::make_unique<btRigidBody>(info);
  btRigidBody& body = *b->body;
  body.setUserPointer(b.get());
  body.setUserIndex(kBodyTag);
  // A driven vehicle must answer its throttle at once, so nothing ever sleeps.
  body.setActivationState(DISABLE_DEACTIVATION);
  body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
  body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
  rb.world_ = this;
  rb.world_alive_ = alive_;
  rb.body_ = b.get();
  rb.mass_changed_ = true;
  rb.velocity_changed_ = true;
  impl_->bodies.push_back(std::move(b));
  impl_->dirty = true;
  ++impl_->bodies_version;
}

void PhysicsWorld::Remove(Rigidbody& rb) {
  auto& bodies = impl_->bodies;
  auto it = std::find_if(bodies.begin(), bodies.end(),
                         [&](const auto& b) { return b->rigidbody == &rb; });
  if (it == bodies.end()) return;
  PhysicsBody& b = **it;
  // Its colliders go to the next body up, or become static, at the next sync.
  for (auto& s : impl_->shapes)
    if (s->owner == &b) impl_->Detach(*s);
  impl_->UnfileBody(b);
  bodies.erase(it);
  impl_->dirty = true;
  ++impl_->bodies_version;
  rb.world_ = nullptr;
  rb.body_ = nullptr;
}

void PhysicsWorld::Add(Collider& collider) {
  if (collider.world_ == this) return;
  if (collider.world_ && !collider.world_alive_.expired()) collider.world_->Remove(collider);
  auto s = std::make_unique<PhysicsShape>();
  s->collider = &collider;
  collider.world_ = this;
  collider.world_alive_ = alive_;
  collider.shape_ = s.get();
  impl_->shapes.push_back(std::move(s));
  impl_->dirty = true;
}

void PhysicsWorld::Remove(Collider& collider) {
  auto& shapes = impl_->shapes;
  auto it = std::find_if(shapes.begin(), shapes.end(),
                         [&](const auto& s) { return s->collider == &collider; });
  if (it == shapes.end()) return;
  impl_->Detach(**it);
  shapes.erase(it);
  impl_->dirty = true;
  collider.world_ = nullptr;
  collider.shape_ = nullptr;
}

int PhysicsWorld::bodyCount() const {
  return static_cast<int>(impl_->bodies.size());
}

int PhysicsWorld::colliderCount() const {
  return static_cast<int>(impl_->shapes.size());
}

int PhysicsWorld::overlappingPairCount() const {
  return impl_->broadphase.getOverlappingPairCache()->getNumOverlappingPairs();
}

// -------------------------------------------------------------- shapes ----

void PhysicsWorld::Impl::Build(PhysicsShape& s, const ColliderShapeKey& key, Vector3 scale) {
  s.built = true;
  s.key = key;
  s.scale = scale;
  s.shape.reset();
  s.edges.reset();
  s.mesh.reset();
  s.heights.clear();
  s.vertices.clear();
  s.indices.clear();
  s.shape_offset.setIdentity();
  s.volume = 0;
  const Vector3 k = glm::abs(scale);
  const Collider& c = *s.collider;
  switch (c.kind()) {
    case ColliderKind::box: {
      const Vector3 half = glm::abs(key.size) * k * 0.5f;
      auto box = std::make_unique<btBoxShape>(ToBt(half));
      box->setMargin(std::min(kMargin, 0.5f * std::min({half.x, half.y, half.z})));
      s.volume = 8 * half.x * half.y * half.z;
      s.shape = std::move(box);
      break;
    }
    case ColliderKind::sphere: {
      const float r = std::abs(key.radius) * std::max({k.x, k.y, k.z});
      s.shape = std::make_unique<btSphereShape>(r);
      s.volume = 4.0f / 3 * kPi * r * r * r;
      break;
    }
    case ColliderKind::capsule: {
      const int axis = std::clamp(key.direction, 0, 2);
      const float radial = std::max(k[(axis + 1) % 3], k[(axis + 2) % 3]);
      const float r = std::abs(key.radius) * radial;
      const float straight = std::max(std::abs(key.height) * k[axis] - 2 * r, 0.0f);
      if (axis == 0) s.shape = std::make_unique<btCapsuleShapeX>(r, straight);
      if (axis == 1) s.shape = std::make_unique<btCapsuleShape>(r, straight);
      if (axis == 2) s.shape = std::make_unique<btCapsuleShapeZ>(r, straight);
      s.volume = kPi * r * r * straight + 4.0f / 3 * kPi * r * r * r;
      break;
    }
    case ColliderKind::cylinder: {
      const float r = std::abs(key.radius) * std::max(k.x, k.z);
      const float half_height = 0.5f * std::abs(key.height) * k.y;
      auto cylinder = std::make_unique<btCylinderShape>(btVector3(r, half_height, r));
      cylinder->setMargin(std::min(kMargin, 0.5f * std::min(r, half_height)));
      s.volume = kPi * r * r * 2 * half_height;
      s.shape = std::move(cylinder);
      break;
    }
    case ColliderKind::plane: {
      const float length = glm::length(key.size);
      const Vector3 normal = length > 1e-9f ? key.size / length : Vector3(0, 1, 0);
      s.shape = std::make_unique<btStaticPlaneShape>(ToBt(normal), key.offset);
      break;
    }
    case ColliderKind::height_field: {
      const auto& field = static_cast<const HeightFieldCollider&>(c);
      if (field.rows < 2 || field.columns < 2 ||
          field.heights.size() < static_cast<size_t>(field.rows) * field.columns) {
        Log::Warning("HeightFieldCollider on '" + c.gameObject().name() +
                     "' needs at least 2 x 2 samples and rows * columns heights; it has no shape");
        return;
      }
      s.heights.assign(field.heights.begin(),
                       field.heights.begin() + static_cast<size_t>(field.rows) * field.columns);
      const auto [low, high] = std::minmax_element(s.heights.begin(), s.heights.end());
      const float min_height = *low, max_height = *high;
      auto terrain = std::make_unique<btHeightfieldTerrainShape>(
          field.columns, field.rows, s.heights.data(), min_height, max_height, 1, false);
      const float spacing = std::abs(field.cellSize);
      const Vector3 cell(spacing * k.x, std::abs(field.heightScale) * k.y, spacing * k.z);
      terrain->setLocalScaling(ToBt(cell));
      // Bullet centres the grid on its bounding box; move sample (0, 0) to the origin.
      s.shape_offset.setOrigin(ToBt(Vector3((field.columns - 1) * 0.5f * cell.x,
                                            (min_height + max_height) * 0.5f * cell.y,
                                            (field.rows - 1) * 0.5f * cell.z)));
      s.edges = std::make_unique<btTriangleInfoMap>();
      btGenerateInternalEdgeInfo(terrain.get(), s.edges.get());
      s.shape = std::move(terrain);
      break;
    }
    case ColliderKind::mesh: {
      const auto& mesh = static_cast<const MeshCollider&>(c);
      const size_t triangles = mesh.indices.size() / 3;
      for (size_t i = 0; i < triangles * 3; ++i) {
        if (mesh.indices[i] >= mesh.vertices.size()) {
          Log::Warning("MeshCollider on '" + c.gameObject().name() + "' has index " +
                       std::to_string(mesh.indices[i]) + " past its " +
                       std::to_string(mesh.vertices.size()) + " vertices; it has no shape");
          return;
        }
      }
      if (triangles == 0) return;
      for (const Vector3& v : mesh.vertices) {
        const Vector3 scaled = v * scale;
        s.vertices.insert(s.vertices.end(), {scaled.x, scaled.y, scaled.z});
      }
      s.indices.assign(mesh.indices.begin(), mesh.indices.begin() + triangles * 3);
      s.mesh = std::make_unique<btTriangleIndexVertexArray>(
          static_cast<int>(triangles), s.indices.data(), 3 * static_cast<int>(sizeof(int)),
          static_cast<int>(mesh.vertices.size()), s.vertices.data(),
          3 * static_cast<int>(sizeof(float)));
      auto triangles_shape = std::make_unique<btBvhTriangleMeshShape>(s.mesh.get(), true);
      s.edges = std::make_unique<btTriangleInfoMap>();
      btGenerateInternalEdgeInfo(triangles_shape.get(), s.edges.get());
      s.shape = std::move(triangles_shape);
      break;
    }
  }
  if (s.shape) s.shape->setUserPointer(&s);
}

// The body of the first Rigidbody of this world on the collider's object or the
// nearest parent that has one. A Rigidbody is of this world exactly while it is in
// `bodies` (Add puts it there, Remove and its destruction take it out), so only
// the objects in `body_objects` need their components read.
PhysicsBody* PhysicsWorld::Impl::FindOwner(const Collider& collider) const {
  if (collider.staticOnly() || collider.isTrigger) return nullptr;
  for (const Transform* t = &collider.transform(); t; t = t->parent()) {
    const GameObject* object = &t->gameObject();
    if (std::find(body_objects.begin(), body_objects.end(), object) == body_objects.end()) continue;
    for (const auto& component : object->components())
      for (const auto& b : bodies)
        if (static_cast<const Component*>(b->rigidbody) == component.get()) return b.get();
  }
  return nullptr;
}

btTransform PhysicsWorld::Impl::ChildTransform(const PhysicsShape& s, const PhysicsBody& b) const {
  return btTransform(ToBt(s.placed_rotation), ToBt(s.placed_position - b.com)) * s.shape_offset;
}

void PhysicsWorld::Impl::Reindex(PhysicsBody& b) {
  for (int i = 0; i < b.compound->getNumChildShapes(); ++i)
    static_cast<PhysicsShape*>(b.compound->getChildShape(i)->getUserPointer())->child_index = i;
}

void PhysicsWorld::Impl::Attach(PhysicsShape& s, PhysicsBody* body_owner) {
  if (!s.shape) return;
  const Collider& c = *s.collider;
  s.layer = c.gameObject().layer();
  s.material = c.sharedMaterial;
  if (body_owner) {
    s.owner = body_owner;
    RelativePlacement(c.transform(), body_owner->rigidbody->transform(), s.key.center,
                      s.placed_position, s.placed_rotation);
    body_owner->compound->addChildShape(ChildTransform(s, *body_owner), s.shape.get());
    Reindex(*body_owner);
    body_owner->mass_dirty = true;
    if (body_owner->in_world)
      broadphase.getOverlappingPairCache()->cleanProxyFromPairs(
          body_owner->body->getBroadphaseHandle(), &dispatcher);
    return;
  }
  s.object = std::make_unique<btCollisionObject>();
  btCollisionObject& object = *s.object;
  object.setCollisionShape(s.shape.get());
  object.setUserPointer(&s);
  object.setUserIndex(kStaticTag);
  if (s.edges)
    object.setCollisionFlags(object.getCollisionFlags() |
                             btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
  object.setFriction(MaterialOf(c).dynamicFriction);
  object.setRestitution(MaterialOf(c).bounciness);
  s.trigger = c.isTrigger;
  if (s.trigger)
    object.setCollisionFlags(object.getCollisionFlags() |
                             btCollisionObject::CF_NO_CONTACT_RESPONSE);
  // Bullet recomputes the bounds of every active object at every step; a static one's only
  // change when it is placed. Pairs and ray tests ignore the flag.
  object.setActivationState(ISLAND_SLEEPING);
  Place(s, true);
  // Bullet would file an object added this way in its default group; rays and
  // layer masks need the object's own layer. A trigger's empty mask keeps it out of every
  // broadphase pair; the ray test filters by layer alone and still finds it.
  world.addCollisionObject(&object, AsFilter(LayerBit(s.layer)),
                           s.trigger ? 0 : AsFilter(owner.collisionMask(s.layer)));
}

void PhysicsWorld::Impl::Detach(PhysicsShape& s) {
  if (s.object) {
    world.removeCollisionObject(s.object.get());
    s.object.reset();
  }
  if (PhysicsBody* b = s.owner) {
    b->compound->removeChildShape(s.shape.get());
    Reindex(*b);
    b->mass_dirty = true;
    if (b->in_world)
      broadphase.getOverlappingPairCache()->cleanProxyFromPairs(b->body->getBroadphaseHandle(),
                                                                &dispatcher);
    s.owner = nullptr;
  }
  s.child_index = -1;
}

// Moves the shape to where its object now is; `force` places it even when unmoved.
void PhysicsWorld::Impl::Place(PhysicsShape& s, bool force) {
  const Transform& t = s.collider->transform();
  Vector3 position;
  Quaternion rotation;
  if (s.owner) {
    RelativePlacement(t, s.owner->rigidbody->transform(), s.key.center, position, rotation);
  } else {
    position = t.TransformPoint(s.key.center);
    rotation = t.rotation();
  }
  if (!force && position == s.placed_position && rotation == s.placed_rotation) return;
  s.placed_position = position;
  s.placed_rotation = rotation;
  if (s.owner) {
    // The whole compound is laid out again with the new centre of mass.
    s.owner->mass_dirty = true;
  } else if (s.object) {
    s.object->setWorldTransform(btTransform(ToBt(rotation), ToBt(position)) * s.shape_offset);
    if (s.object->getBroadphaseHandle()) world.updateSingleAabb(s.object.get());
  }
}

void PhysicsWorld::Impl::SyncShape(PhysicsShape& s) {
  const Collider& c = *s.collider;
  // Most colliders of a scene never move: nothing of theirs changed, nothing to do.
  if (s.attached() && s.synced_bodies == bodies_version &&
      c.transform().chainVersion() <= s.synced_clock && c.gameObject().layer() == s.layer &&
      c.sharedMaterial == s.material && c.isTrigger == s.trigger && c.SameShape(s.key))
    return;
  const ColliderShapeKey key = c.shapeKey();
  s.synced_clock = synced_clock;
  s.synced_bodies = bodies_version;
  PhysicsBody* body_owner = FindOwner(c);
  const Vector3 scale = c.transform().lossyScale();
  if (!s.built || key != s.key || scale != s.scale) {
    Detach(s);
    Build(s, key, scale);
  } else if (body_owner != s.owner) {
    Detach(s);
  } else if (s.object && (c.gameObject().layer() != s.layer || c.isTrigger != s.trigger)) {
    Detach(s);  // filed again under its new layer or kind below
  }
  if (!s.attached()) {
    Attach(s, body_owner);
    return;
  }
  Place(s, false);
  s.layer = c.gameObject().layer();
  if (s.material != c.sharedMaterial) {
    s.material = c.sharedMaterial;
    if (s.object) {
      s.object->setFriction(MaterialOf(c).dynamicFriction);
      s.object->setRestitution(MaterialOf(c).bounciness);
    }
  }
}

// ---------------------------------------------------------------- bodies ----

void PhysicsWorld::Impl::UpdateMass(PhysicsBody& b) {
  Rigidbody& rb = *b.rigidbody;
  std::vector<PhysicsShape*> children;
  for (int i = 0; i < b.compound->getNumChildShapes(); ++i)
    children.push_back(static_cast<PhysicsShape*>(b.compound->getChildShape(i)->getUserPointer()));

  // Mass is spread over the colliders by volume, as if the body were of one material.
  float volume = 0;
  Vector3 centroid(0);
  for (const PhysicsShape* s : children) {
    volume += s->volume;
    centroid += s->volume * s->placed_position;
  }
  if (volume > 0) centroid /= volume;
  const Vector3 com = rb.center_of_mass_set_ ? rb.center_of_mass_ : centroid;

  Vector3 inertia(rb.mass_ / 6);  // a 1 m cube, for a body with no volume
  if (rb.inertia_tensor_set_) {
    inertia = rb.inertia_tensor_;
  } else if (volume > 0) {
    glm::mat3 tensor(0);
    for (const PhysicsShape* s : children) {
      const float m = rb.mass_ * s->volume / volume;
      btVector3 local;
      s->shape->calculateLocalInertia(m, local);
      const glm::mat3 r = glm::mat3_cast(s->placed_rotation);
      const glm::mat3 diagonal(local.x(), 0, 0, 0, local.y(), 0, 0, 0, local.z());
      const Vector3 d = s->placed_position - com;
      // The parallel-axis theorem moves each part's tensor to the common centre.
      tensor += r * diagonal * glm::transpose(r) +
                m * (glm::dot(d, d) * glm::mat3(1) - glm::outerProduct(d, d));
    }
    inertia = {tensor[0][0], tensor[1][1], tensor[2][2]};
  }
  if (!rb.center_of_mass_set_) rb.center_of_mass_ = com;
  if (!rb.inertia_tensor_set_) rb.inertia_tensor_ = inertia;

  if (com != b.com) {
    b.com = com;
    b.placed = false;  // the Bullet body's origin moves with the centre of mass
  }
  for (const PhysicsShape* s : children)
    b.compound->updateChildTransform(s->child_index, ChildTransform(*s, b), false);
  b.compound->recalculateLocalAabb();

  btRigidBody& body = *b.body;
  if (b.in_world && rb.kinematic_ != b.kinematic)
    UnfileBody(b);  // Bullet re-files it as the new kind
  b.kinematic = rb.kinematic_;
  if (b.kinematic) {
    body.setMassProps(0, btVector3(0, 0, 0));
    // setMassProps marks a massless body static; a kinematic one must stay movable.
    body.setCollisionFlags((body.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                           btCollisionObject::CF_KINEMATIC_OBJECT);
  } else {
    body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    body.setMassProps(rb.mass_, ToBt(inertia));
  }
  body.updateInertiaTensor();
  b.settings_known = false;
  b.mass_dirty = false;
  rb.mass_changed_ = false;
}

void PhysicsWorld::Impl::FileBody(PhysicsBody& b) {
  b.layer = b.rigidbody->gameObject().layer();
  world.addRigidBody(b.body.get(), AsFilter(LayerBit(b.layer)),
                     AsFilter(owner.collisionMask(b.layer)));
  b.in_world = true;
}

void PhysicsWorld::Impl::UnfileBody(PhysicsBody& b) {
  if (!b.in_world) return;
  world.removeRigidBody(b.body.get());
  b.in_world = false;
}

// Returns whether the body was moved.
bool PhysicsWorld::Impl::SyncBodyPose(PhysicsBody& b) {
  const Transform& t = b.rigidbody->transform();
  if (b.placed && t.chainVersion() <= b.synced_clock) return false;
  b.synced_clock = synced_clock;
  const Vector3 position = t.position();
  const Quaternion rotation = t.rotation();
  if (b.placed && position == b.synced_position && rotation == b.synced_rotation) return false;
  // Moved by game code: a teleport, velocities kept.
  const btTransform pose(ToBt(rotation), ToBt(position + rotation * b.com));
  b.body->setWorldTransform(pose);
  b.body->setInterpolationWorldTransform(pose);
  b.synced_position = position;
  b.synced_rotation = rotation;
  b.placed = true;
  return true;
}

// Steps 1 and 2 of the order written in physics_world.h.
void PhysicsWorld::Impl::Sync() {
  // Building and placing shapes reads transforms and never writes one.
  synced_clock = Transform::changeClock();
  dirty = false;
  if (refile_all) {
    refile_all = false;
    for (auto& s : shapes)
      if (s->object) Detach(*s);
    for (auto& b : bodies) UnfileBody(*b);
  }
  body_objects.clear();
  for (const auto& b : bodies) body_objects.push_back(&b->rigidbody->gameObject());
  for (auto& s : shapes) SyncShape(*s);
  for (auto& b : bodies) {
    Rigidbody& rb = *b->rigidbody;
    bool changed = false;
    if (b->mass_dirty || rb.mass_changed_) {
      UpdateMass(*b);
      changed = true;
    }
    if (b->in_world && rb.gameObject().layer() != b->layer) UnfileBody(*b);
    changed |= SyncBodyPose(*b);
    // Filing computes the bounds; a filed body that changed needs them now for ray casts.
    if (!b->in_world) {
      FileBody(*b);
    } else if (changed) {
      world.updateSingleAabb(b->body.get());
    }
    b->ray_layers = LayerBit(b->layer);
  }
  for (auto& s : shapes)
    if (s->owner) s->owner->ray_layers |= LayerBit(s->layer);
}

// Whether a sync would change anything a ray can meet: a move, a body or collider joining or
// leaving, or a collider's shape values, layer or material edited.
bool PhysicsWorld::Impl::NeedsSync() const {
  if (dirty || Transform::changeClock() != synced_clock) return true;
  for (const auto& s : shapes) {
    const Collider& c = *s->collider;
    if (c.gameObject().layer() != s->layer || c.sharedMaterial != s->material ||
        c.isTrigger != s->trigger || !c.SameShape(s->key))
      return true;
  }
  for (const auto& b : bodies)
    if (b->rigidbody->gameObject().layer() != b->layer) return true;
  return false;
}

void PhysicsWorld::Impl::ApplySettings(PhysicsBody& b) {
  const Rigidbody& rb = *b.rigidbody;
  btRigidBody& body = *b.body;
  const Vector3 linear = rb.LinearFactor(), angular = rb.AngularFactor();
  if (b.settings_known && rb.useGravity == b.use_gravity && rb.drag == b.drag &&
      rb.angularDrag == b.angular_drag && linear == b.linear_factor && angular == b.angular_factor)
    return;
  b.settings_known = true;
  b.use_gravity = rb.useGravity;
  b.drag = rb.drag;
  b.angular_drag = rb.angularDrag;
  b.linear_factor = linear;
  b.angular_factor = angular;
  body.setGravity(rb.useGravity ? ToBt(owner.gravity_) : btVector3(0, 0, 0));
  // Bullet scales velocity by (1 - damping)^dt each step; drag is a decay rate.
  body.setDamping(1 - std::exp(-std::max(rb.drag, 0.0f)),
                  1 - std::exp(-std::max(rb.angularDrag, 0.0f)));
  body.setLinearFactor(ToBt(linear));
  body.setAngularFactor(ToBt(angular));
}

// Step 3 of the order written in physics_world.h.
void PhysicsWorld::Impl::PushBodies() {
  for (auto& bp : bodies) {
    PhysicsBody& b = *bp;
    Rigidbody& rb = *b.rigidbody;
    btRigidBody& body = *b.body;
    b.moved = rb.move_position_ || rb.move_rotation_;
    if (b.moved) {
      const Quaternion rotation = rb.move_rotation_.value_or(b.synced_rotation);
      const Vector3 position = rb.move_position_.value_or(b.synced_position);
      const btTransform target(ToBt(rotation), ToBt(position + rotation * b.com));
      body.setWorldTransform(target);
      // A kinematic body keeps its old interpolation pose, from which Bullet
      // derives the velocity that pushes what it meets; a dynamic one teleports.
      if (!b.kinematic) body.setInterpolationWorldTransform(target);
      rb.move_position_.reset();
      rb.move_rotation_.reset();
    }
    if (b.kinematic) {
      rb.velocity_changed_ = false;
      continue;
    }
    ApplySettings(b);
    if (rb.velocity_changed_) {
      body.setLinearVelocity(ToBt(rb.velocity_ * rb.LinearFactor()));
      body.setAngularVelocity(ToBt(rb.angular_velocity_ * rb.AngularFactor()));
      rb.velocity_changed_ = false;
    }
    if (rb.force_ != Vector3(0)) body.applyCentralForce(ToBt(rb.force_));
    if (rb.torque_ != Vector3(0)) body.applyTorque(ToBt(rb.torque_));
  }
}

// Step 5 of the order written in physics_world.h.
void PhysicsWorld::Impl::PullBodies() {
  order.clear();
  for (auto& b : bodies)
    if (b->in_world && (!b->kinematic || b->moved)) order.push_back(b.get());
  // Parents first, so that writing a parent does not drag a child body off its new pose.
  // An insertion sort: stable, and unlike std::stable_sort it needs no buffer, so
  // the step allocates nothing (and the list is short and nearly always sorted).
  for (size_t i = 1; i < order.size(); ++i)
    for (size_t j = i; j > 0 && Depth(order[j - 1]->rigidbody->transform()) >
                                    Depth(order[j]->rigidbody->transform());
         --j)
      std::swap(order[j - 1], order[j]);
  const bool clean = Transform::changeClock() == synced_clock;  // nothing moved since the sync
  for (PhysicsBody* b : order) {
    const btTransform& pose = b->body->getWorldTransform();
    const Quaternion rotation = glm::normalize(ToFp(pose.getRotation()));
    b->rigidbody->transform().SetPositionAndRotation(ToFp(pose.getOrigin()) - rotation * b->com,
                                                     rotation);
  }
  // What the Transforms hold after the writes (with their rounding) is the
  // pose that counts as unmoved at the next step.
  for (PhysicsBody* b : order) {
    const Transform& t = b->rigidbody->transform();
    b->synced_position = t.position();
    b->synced_rotation = t.rotation();
    b->moved = false;
  }
  // ... and these writes moved nothing a sync has to look at again: a body's colliders keep
  // their places in its frame.
  if (clean && !order.empty()) {
    synced_clock = Transform::changeClock();
    for (PhysicsBody* b : order) b->synced_clock = synced_clock;
    for (auto& s : shapes)
      if (s->owner && s->owner->synced_clock == synced_clock) s->synced_clock = synced_clock;
  }
  for (auto& b : bodies) {
    Rigidbody& rb = *b->rigidbody;
    if (!b->in_world) continue;
    rb.velocity_ = ToFp(b->body->getLinearVelocity());
    rb.angular_velocity_ = ToFp(b->body->getAngularVelocity());
    rb.force_ = rb.torque_ = Vector3(0);
  }
}

void PhysicsWorld::PhysicsStep(float dt) {
  if (!(dt > 0)) return;
  impl_->Sync();
  impl_->PushBodies();
  impl_->world.stepSimulation(dt, 0, dt);
  impl_->PullBodies();
}

void PhysicsWorld::Impl::OnTick(btDynamicsWorld* world, btScalar) {
  ++static_cast<PhysicsWorld*>(world->getWorldUserInfo())->step_count_;
}

void PhysicsWorld::SyncTransforms() {
  impl_->Sync();
}

void PhysicsWorld::SetGravity(Vector3 acceleration) {
  gravity_ = acceleration;
  impl_->world.setGravity(ToBt(acceleration));
  for (auto& b : impl_->bodies) b->settings_known = false;
}

// ------------------------------------------------------------- layers ----

void PhysicsWorld::IgnoreLayerCollision(int layer_a, int layer_b, bool ignore) {
  if (layer_a < 0 || layer_a >= 32 || layer_b < 0 || layer_b >= 32) return;
  uint32_t& a = collision_masks_[layer_a];
  uint32_t& b = collision_masks_[layer_b];
  const uint32_t before_a = a, before_b = b;
  if (ignore) {
    a &= ~LayerBit(layer_b);
    b &= ~LayerBit(layer_a);
  } else {
    a |= LayerBit(layer_b);
    b |= LayerBit(layer_a);
  }
  if (a != before_a || b != before_b) impl_->refile_all = impl_->dirty = true;
}

bool PhysicsWorld::GetIgnoreLayerCollision(int layer_a, int layer_b) const {
  if (layer_a < 0 || layer_a >= 32 || layer_b < 0 || layer_b >= 32) return false;
  return (collision_masks_[layer_a] & LayerBit(layer_b)) == 0;
}

uint32_t PhysicsWorld::collisionMask(int layer) const {
  return collision_masks_[LayerIndex(layer)];
}

// ----------------------------------------------------- contacts and rays ----

namespace {

PhysicsShape* ShapeOf(const btCollisionObject* object, int child_index) {
  if (object->getUserIndex() == kStaticTag)
    return static_cast<PhysicsShape*>(object->getUserPointer());
  if (object->getUserIndex() != kBodyTag) return nullptr;
  const auto* compound = static_cast<const btCompoundShape*>(object->getCollisionShape());
  if (child_index < 0 || child_index >= compound->getNumChildShapes()) return nullptr;
  return static_cast<PhysicsShape*>(compound->getChildShape(child_index)->getUserPointer());
}

// A body's contacts are made by the child shapes of its compound, and each
// child carries its own collider's material; Bullet alone knows only one
// friction per object.
const PhysicMaterial* ContactMaterial(const btCollisionObjectWrapper* wrapper) {
  const void* user = wrapper->getCollisionShape()->getUserPointer();
  return user ? &MaterialOf(*static_cast<const PhysicsShape*>(user)->collider) : nullptr;
}

bool OnContactAdded(btManifoldPoint& point, const btCollisionObjectWrapper* a, int part_a,
                    int index_a, const btCollisionObjectWrapper* b, int part_b, int index_b) {
  // A contact on a triangle's edge inside a flat mesh or height field would
  // push along the surface (boxes creep, wheels bump); Bullet turns its
  // normal back to the surface's. Each call returns at once unless its first
  // side is a triangle.
  btAdjustInternalEdgeContacts(point, a, b, part_a, index_a);
  btAdjustInternalEdgeContacts(point, b, a, part_b, index_b);
  const PhysicMaterial* ma = ContactMaterial(a);
  const PhysicMaterial* mb = ContactMaterial(b);
  const float fa = ma ? ma->dynamicFriction : a->getCollisionObject()->getFriction();
  const float fb = mb ? mb->dynamicFriction : b->getCollisionObject()->getFriction();
  const float ra = ma ? ma->bounciness : a->getCollisionObject()->getRestitution();
  const float rb = mb ? mb->bounciness : b->getCollisionObject()->getRestitution();
  // The same rule Bullet applies to objects: the product, friction capped at 10.
  point.m_combinedFriction = std::clamp(fa * fb, 0.0f, 10.0f);
  point.m_combinedRestitution = ra * rb;
  return true;
}

// The closest hit on a collider whose layer is in the mask. The broadphase
// test sees whole Bullet objects (a body's object may hold colliders of
// several layers); the narrow test looks at the collider actually hit.
struct LayerRayCallback : btCollisionWorld::ClosestRayResultCallback {
  LayerRayCallback(const btVector3& from, const btVector3& to, uint32_t layer_mask)
      : ClosestRayResultCallback(from, to), mask(layer_mask) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    uint32_t layers = 0;
    if (object->getUserIndex() == kStaticTag)
      layers = LayerBit(static_cast<const PhysicsShape*>(object->getUserPointer())->layer);
    else if (object->getUserIndex() == kBodyTag)
      layers = static_cast<const PhysicsBody*>(object->getUserPointer())->ray_layers;
    return (layers & mask) != 0;
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& result,
                           bool normal_in_world) override {
    // Hits on a compound's child carry the child's index as their triangle index.
    const int child = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
    PhysicsShape* shape = ShapeOf(result.m_collisionObject, child);
    if (!shape || (LayerBit(shape->collider->gameObject().layer()) & mask) == 0)
      return m_closestHitFraction;
    hit = shape;
    return ClosestRayResultCallback::addSingleResult(result, normal_in_world);
  }

  uint32_t mask;
  PhysicsShape* hit = nullptr;
};

}  // namespace

bool PhysicsWorld::Raycast(Vector3 origin, Vector3 direction, float max_distance, RaycastHit& hit,
                           uint32_t layer_mask) {
  const float length = glm::length(direction);
  if (!(length > 1e-12f) || !(max_distance > 0)) return false;
  if (impl_->NeedsSync()) impl_->Sync();
  const float reach = std::min(max_distance, kLongestRay);
  const btVector3 from = ToBt(origin);
  const btVector3 to = ToBt(origin + direction / length * reach);
  LayerRayCallback callback(from, to, layer_mask);
  // Bullet's default ray test on round shapes is off by up to a few centimetres
  // near their edges; the GJK cast keeps it to millimetres.
  callback.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  impl_->world.rayTest(from, to, callback);
  if (!callback.hasHit() || !callback.hit) return false;
  const PhysicsShape& shape = *callback.hit;
  hit.point = ToFp(callback.m_hitPointWorld);
  hit.normal = glm::normalize(ToFp(callback.m_hitNormalWorld));
  hit.distance = callback.m_closestHitFraction * reach;
  hit.collider = shape.collider;
  hit.rigidbody = shape.owner ? shape.owner->rigidbody : nullptr;
  hit.material = shape.collider->sharedMaterial;
  return true;
}

// ------------------------------------------------------------- facade ----

namespace {

PhysicsWorld& ActiveWorld() {
  return PhysicsWorld::Of(SceneManager::GetActiveScene());
}

}  // namespace

bool Physics::Raycast(Vector3 origin, Vector3 direction, float max_distance, RaycastHit& hit,
                      uint32_t layer_mask) {
  return ActiveWorld().Raycast(origin, direction, max_distance, hit, layer_mask);
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, float max_distance, uint32_t layer_mask) {
  RaycastHit hit;
  return ActiveWorld().Raycast(origin, direction, max_distance, hit, layer_mask);
}

void Physics::IgnoreLayerCollision(int layer_a, int layer_b, bool ignore) {
  ActiveWorld().IgnoreLayerCollision(layer_a, layer_b, ignore);
}

bool Physics::GetIgnoreLayerCollision(int layer_a, int layer_b) {
  return ActiveWorld().GetIgnoreLayerCollision(layer_a, layer_b);
}

void Physics::SyncTransforms() {
  ActiveWorld().SyncTransforms();
}

Vector3 Physics::gravity() {
  return ActiveWorld().gravity();
}

void Physics::SetGravity(Vector3 acceleration) {
  ActiveWorld().SetGravity(acceleration);
}

}  // namespace fp
