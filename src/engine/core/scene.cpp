/*
 * Holds all live objects and components in one World and runs their life: waking, starting, the
 * per-frame passes, routines and destruction. Attach enters a component in the lists the passes
 * walk, and Refresh sends Awake, OnEnable and OnDisable as activity changes. Destruction is marked
 * first and carried out by FlushDestroyed, which frees objects after the callbacks have run.
 * SceneManager records a requested load and ApplyPendingLoad performs it, clearing the old scene,
 * then building the new one inside a batch so its components wake together at the end.
 */
#include "engine/core/scene.h"

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"

#include <algorithm>
#include <exception>
#include <unordered_set>

namespace fp {

// ---------------------------------------------------------------- Scene ----

GameObject* Scene::CreateGameObject(std::string name, Transform* parent) {
  GameObject* object = World::Get().Create(std::move(name));
  if (parent) object->transform().SetParent(parent, false);
  return object;
}

std::vector<GameObject*> Scene::GetRootGameObjects() const {
  std::vector<GameObject*> roots;
  for (const auto& object : World::Get().objects())
    if (!object->transform().parent() && !object->survivesLoad() && !object->destroyPending())
      roots.push_back(object.get());
  return roots;
}

void Scene::PhysicsStep(float dt) {
  for (auto& [type, service] : services_) service->PhysicsStep(dt);
}

GameObject* CreateGameObject(std::string name, Transform* parent) {
  return SceneManager::GetActiveScene().CreateGameObject(std::move(name), parent);
}

GameObject* Instantiate(const Template* original, Vector3 position, Quaternion rotation,
                        Transform* parent) {
  if (!original || !original->build) {
    Log::Error("Instantiate: no template to build");
    return nullptr;
  }
  World& world = World::Get();
  // Inside the batch Awake and OnEnable are held back, so components wake with the parent,
  // position and rotation below already set.
  world.BeginBatch();
  GameObject* root = nullptr;
  try {
    root = original->build(SceneManager::GetActiveScene());
  } catch (const std::exception& e) {
    Log::Error("Instantiate " + original->path + ": " + e.what());
  }
  if (root) {
    if (parent) root->transform().SetParent(parent, false);
    root->transform().SetLocalPosition(parent ? parent->InverseTransformPoint(position) : position);
    root->transform().SetRotation(rotation);
  }
  world.EndBatch();
  return root;
}

// ---------------------------------------------------------------- World ----

World& World::Get() {
  static World world;
  return world;
}

GameObject* World::Create(std::string name) {
  objects_.push_back(std::make_unique<GameObject>(std::move(name)));
  return objects_.back().get();
}

Component* World::Attach(GameObject& object, std::unique_ptr<Component> component) {
  Component* raw = component.get();
  raw->game_object_ = &object;
  raw->seq_ = next_seq_++;
  object.components_.push_back(std::move(component));
  object.ForgetLookups();
  components_.push_back(raw);
  // It enters every pass whatever it overrides; ForEachRunning starts it there and drops it from
  // passes it has no callback for.
  for (auto& pass : passes_) pass.push_back(raw);
  unstarted_.push_back(raw);
  // Last, because Awake may run in this call and needs the component fully linked.
  Refresh(*raw);
  return raw;
}

// Catches whatever a callback throws and logs it with the object's name, so one failing component
// does not end the pass for the others.
template <typename Fn>
void World::Call(Component& c, const char* what, Fn&& fn) {
  try {
    fn(c);
  } catch (const std::exception& e) {
    Log::Error(std::string(what) + " of a component of '" + c.gameObject().name() +
               "' threw: " + e.what());
  } catch (...) {
    Log::Error(std::string(what) + " of a component of '" + c.gameObject().name() + "' threw");
  }
}

// Compares what the component should be with what it has been told, and sends only the difference.
// Calling it twice with no change in between sends nothing the second time.
void World::Refresh(Component& c) {
  if (c.destroy_pending_) return;
  const bool active = c.gameObject().activeInHierarchy();
  if (active && !c.awoken_) {
    if (batch_depth_ > 0) {
      if (std::find(awaiting_batch_.begin(), awaiting_batch_.end(), &c) == awaiting_batch_.end())
        awaiting_batch_.push_back(&c);
      return;
    }
    // Set before the call, so a Refresh reached from inside Awake does not run Awake again.
    c.awoken_ = true;
    Call(c, "Awake", [](Component& x) { x.Awake(); });
    if (c.destroy_pending_) return;
  }
  const bool should_be_enabled = c.gameObject().activeInHierarchy() && c.enabled_ && c.awoken_;
  if (should_be_enabled && !c.enable_sent_) {
    c.enable_sent_ = true;
    Call(c, "OnEnable", [](Component& x) { x.OnEnable(); });
  } else if (!should_be_enabled && c.enable_sent_) {
    c.enable_sent_ = false;
    Call(c, "OnDisable", [](Component& x) { x.OnDisable(); });
  }
  // A deactivated object's routines end, as they would on destruction.
  if (!c.gameObject().activeInHierarchy()) c.StopAllRoutines();
}

void World::RefreshTree(GameObject& root) {
  // Components may be added while callbacks run; walk by index.
  for (size_t i = 0; i < root.components_.size(); ++i) Refresh(*root.components_[i]);
  // A copy, as callbacks may add or move children during the walk.
  const std::vector<Transform*> children = root.transform().children();
  for (Transform* child : children) RefreshTree(child->gameObject());
}

// Only the outermost batch wakes anything. An Instantiate inside a scene build takes the depth
// from 1 to 2 and back to 1, so its components wait for the scene's own EndBatch. A call without a
// matching BeginBatch does nothing.
void World::EndBatch() {
  if (batch_depth_ == 0 || --batch_depth_ > 0) return;
  std::vector<Component*> pending;
  // Taken out first, because callbacks may open batches of their own and queue more components.
  pending.swap(awaiting_batch_);
  for (Component* c : pending) Refresh(*c);
}

// Marks the object, its components and its whole subtree but frees nothing, so pointers stay
// usable until FlushDestroyed. The early return skips a subtree already marked.
void World::RequestDestroy(GameObject& object) {
  if (object.destroy_pending_) return;
  object.destroy_pending_ = true;
  any_destroy_pending_ = true;
  for (auto& c : object.components_) c->destroy_pending_ = true;
  object.ForgetLookups();
  for (Transform* child : object.transform().children()) RequestDestroy(child->gameObject());
}

void World::RequestDestroy(Component& component) {
  component.destroy_pending_ = true;
  any_destroy_pending_ = true;
  if (component.game_object_) component.game_object_->ForgetLookups();
}

bool World::Runs(const Component& c) const {
  return !c.destroy_pending_ && c.enabled_ && c.awoken_ && c.gameObject().activeInHierarchy();
}

void World::EnsureStarted(Component& c) {
  if (c.started_) return;
  // Set first, so Start runs once even if it throws or leads back here.
  c.started_ = true;
  Call(c, "Start", [](Component& x) { x.Start(); });
}

// Runs one callback over the components that can take it, and shortens the list as it goes:
// entries worth keeping are moved down to the front, with kept counting them. The pass number is
// both the index into passes_ and the callback's bit position, so LateUpdate, pass 2, tests the
// mask 4.
template <typename Fn>
void World::ForEachRunning(const char* what, int pass, Fn&& fn) {
  // Components created during the pass join from the next pass on. One that does
  // not override this pass's callback is still started here, as it would be if the
  // pass called its empty callback; once started it has nothing left to do here.
  std::vector<Component*>& list = passes_[pass];
  const uint8_t callback = static_cast<uint8_t>(1u << pass);
  const uint64_t flushes = flushes_;
  const size_t count = list.size();
  size_t kept = 0;
  for (size_t i = 0; i < count; ++i) {
    Component* const c = list[i];
    if (Runs(*c)) {
      EnsureStarted(*c);
      // Start may have disabled or destroyed the component, hence the second check.
      if ((c->callbacks_ & callback) && Runs(*c)) Call(*c, what, fn);
      if (flushes_ != flushes) return;  // the lists were rebuilt under us
    }
    if (c->started_ && !(c->callbacks_ & callback)) continue;
    list[kept++] = c;
  }
  // Cuts only the gap left by dropped entries. With count 5, kept 3 and one component added
  // meanwhile, entries 3 and 4 go and the new one moves from 5 to 3.
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(kept),
             list.begin() + static_cast<std::ptrdiff_t>(count));
}

void World::RunStarts() {
  const uint64_t flushes = flushes_;
  const size_t count = unstarted_.size();
  size_t kept = 0;
  for (size_t i = 0; i < count; ++i) {
    Component* const c = unstarted_[i];
    if (!c->started_ && Runs(*c)) {
      EnsureStarted(*c);
      if (flushes_ != flushes) return;
    }
    // A component that cannot run yet stays in line and gets its Start once it is enabled and
    // active.
    if (!c->started_) unstarted_[kept++] = c;
  }
  unstarted_.erase(unstarted_.begin() + static_cast<std::ptrdiff_t>(kept),
                   unstarted_.begin() + static_cast<std::ptrdiff_t>(count));
}

void World::FixedUpdate() {
  ForEachRunning("FixedUpdate", 0, [](Component& c) { c.FixedUpdate(); });
}

void World::Update() {
  ForEachRunning("Update", 1, [](Component& c) { c.Update(); });
}

// Inserts by creation number to keep the list sorted, which the binary search in ResumeRoutines
// relies on.
void World::NoteRoutines(Component& c) {
  c.routine_holder_ = true;
  const auto at = std::lower_bound(routine_holders_.begin(), routine_holders_.end(), c.seq_,
                                   [](const Component* x, uint64_t seq) { return x->seq_ < seq; });
  routine_holders_.insert(at, &c);
}

void World::ResumeRoutines() {
  // In creation order, as far as the components that existed when the pass began.
  // A routine may start routines in other components (joining the list where they
  // belong) or end its own, so the place is kept by creation number, not index.
  const uint64_t flushes = flushes_;
  const uint64_t limit = next_seq_;
  uint64_t next = 0;
  for (;;) {
    const auto at =
        std::lower_bound(routine_holders_.begin(), routine_holders_.end(), next,
                         [](const Component* x, uint64_t seq) { return x->seq_ < seq; });
    if (at == routine_holders_.end() || (*at)->seq_ >= limit) break;
    Component& c = **at;
    // Moving past this number means a component is visited at most once per pass; a holder that
    // joins behind it waits for the next pass.
    next = c.seq_ + 1;
    if (!c.destroy_pending_ && !c.routines_.empty() && c.gameObject().activeInHierarchy())
      c.ResumeRoutines();
    if (flushes_ != flushes) return;
  }
  std::erase_if(routine_holders_, [](Component* c) {
    if (!c->routines_.empty()) return false;
    c->routine_holder_ = false;
    return true;
  });
}

void World::LateUpdate() {
  ForEachRunning("LateUpdate", 2, [](Component& c) { c.LateUpdate(); });
}

void World::OnGUI() {
  ForEachRunning("OnGUI", 3, [](Component& c) { c.OnGUI(); });
}

void World::FlushDestroyed() {
  // OnDestroy may ask for more destruction; repeat until nothing is pending.
  while (any_destroy_pending_) {
    any_destroy_pending_ = false;
    std::vector<Component*> dying;
    for (Component* c : components_)
      if (c->destroy_pending_) dying.push_back(c);
    for (Component* c : dying) {
      if (c->enable_sent_) {
        c->enable_sent_ = false;
        Call(*c, "OnDisable", [](Component& x) { x.OnDisable(); });
      }
      // A component that never woke gets no OnDestroy.
      if (c->awoken_) Call(*c, "OnDestroy", [](Component& x) { x.OnDestroy(); });
      c->StopAllRoutines();
    }
    ++flushes_;
    const auto dead = [](const Component* c) { return c->destroy_pending_; };
    std::erase_if(components_, dead);
    // These lists hold plain pointers, so they are purged before the owning pointers below free
    // the components.
    for (auto& pass : passes_) std::erase_if(pass, dead);
    std::erase_if(unstarted_, dead);
    std::erase_if(routine_holders_, dead);
    // Components destroyed on their own leave their object now.
    for (auto& object : objects_) {
      if (object->destroy_pending_) continue;
      std::erase_if(object->components_, [](const auto& c) { return c->destroy_pending_; });
    }
    // Unhook dying subtrees from living parents, then free them all.
    for (auto& object : objects_) {
      if (!object->destroy_pending_) continue;
      Transform* parent = object->transform().parent();
      // Only the top of a dying subtree has a living parent; below it both ends of the link go
      // together.
      if (parent && !parent->gameObject().destroy_pending_)
        parent->DetachChild(&object->transform());
    }
    std::erase_if(objects_, [](const auto& object) { return object->destroy_pending_; });
    GameObject::InvalidateActivity();
  }
}

void World::DestroyScene(bool everything) {
  for (auto& object : objects_)
    if (everything || !object->survivesLoad()) RequestDestroy(*object);
  FlushDestroyed();
  if (everything) {
    awaiting_batch_.clear();
    batch_depth_ = 0;
  }
}

// --------------------------------------------------------- SceneManager ----

namespace {

// The active pointer is replaced but never left empty, so GetActiveScene can always dereference
// it.
struct SceneManagerState {
  std::vector<std::pair<std::string, SceneManager::Builder>> builders;
  std::unique_ptr<Scene> active = std::make_unique<Scene>("");
  std::string pending;
  bool has_pending = false;
  std::string build_error;
};

SceneManagerState& State() {
  static SceneManagerState state;
  return state;
}

const SceneManager::Builder* FindBuilder(std::string_view name) {
  for (const auto& [n, builder] : State().builders)
    if (n == name) return &builder;
  return nullptr;
}

}  // namespace

void SceneManager::Register(std::string name, Builder builder) {
  for (auto& [n, b] : State().builders) {
    if (n == name) {
      b = std::move(builder);
      return;
    }
  }
  State().builders.emplace_back(std::move(name), std::move(builder));
}

bool SceneManager::Has(std::string_view name) {
  return FindBuilder(name) != nullptr;
}

// Only records the request; a later one before ApplyPendingLoad replaces it, and an unknown name
// leaves it untouched.
void SceneManager::LoadScene(std::string_view name) {
  if (!Has(name)) {
    Log::Error("LoadScene: there is no scene named '" + std::string(name) + "'");
    return;
  }
  State().pending = std::string(name);
  State().has_pending = true;
}

void SceneManager::ReloadScene() {
  LoadScene(State().active->name());
}

Scene& SceneManager::GetActiveScene() {
  return *State().active;
}

const std::string& SceneManager::buildError() {
  return State().build_error;
}

bool SceneManager::loadPending() {
  return State().has_pending;
}

void SceneManager::ApplyPendingLoad() {
  if (!State().has_pending) return;
  State().has_pending = false;
  // A copy, and the flag is already down: a LoadScene called during the load may overwrite pending
  // and is kept for the next ApplyPendingLoad.
  const std::string name = State().pending;
  LoadNow(name);
}

void SceneManager::LoadNow(std::string_view name) {
  const Builder* builder = FindBuilder(name);
  if (!builder) {
    Log::Error("LoadScene: there is no scene named '" + std::string(name) + "'");
    return;
  }
  World& world = World::Get();
  // The old Scene is still the active one while its objects get OnDisable and OnDestroy.
  world.DestroyScene(false);
  State().active = std::make_unique<Scene>(std::string(name));
  Log::Info("scene '" + std::string(name) + "' loaded");
  world.BeginBatch();
  State().build_error.clear();
  try {
    (*builder)(*State().active);
  } catch (const std::exception& e) {
    State().build_error = "building scene '" + std::string(name) + "' failed: " + e.what();
    Log::Error(State().build_error);
  }
  // Runs after a failed build too, so whatever was built before the exception still wakes.
  world.EndBatch();
  world.FlushDestroyed();
}

void SceneManager::Reset() {
  World::Get().DestroyScene(true);
  State().active = std::make_unique<Scene>("");
  State().has_pending = false;
  State().pending.clear();
  State().build_error.clear();
}

void SceneManager::ClearRegistry() {
  State().builders.clear();
}

}  // namespace fp
