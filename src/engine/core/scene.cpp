#include "engine/core/scene.h"

#include <algorithm>
#include <exception>
#include <unordered_set>

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"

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
  world.BeginBatch();
  GameObject* root = nullptr;
  try {
    root = original->build(SceneManager::GetActiveScene());
  } catch (const std::exception& e) {
    Log::Error("Instantiate " + original->path + ": " + e.what());
  }
  if (root) {
    if (parent) root->transform().SetParent(parent, false);
    root->transform().SetLocalPosition(parent ? parent->InverseTransformPoint(position)
                                              : position);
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
  object.components_.push_back(std::move(component));
  components_.push_back(raw);
  Refresh(*raw);
  return raw;
}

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

void World::Refresh(Component& c) {
  if (c.destroy_pending_) return;
  const bool active = c.gameObject().activeInHierarchy();
  if (active && !c.awoken_) {
    if (batch_depth_ > 0) {
      if (std::find(awaiting_batch_.begin(), awaiting_batch_.end(), &c) == awaiting_batch_.end())
        awaiting_batch_.push_back(&c);
      return;
    }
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
  const std::vector<Transform*> children = root.transform().children();
  for (Transform* child : children) RefreshTree(child->gameObject());
}

void World::EndBatch() {
  if (batch_depth_ == 0 || --batch_depth_ > 0) return;
  std::vector<Component*> pending;
  pending.swap(awaiting_batch_);
  for (Component* c : pending) Refresh(*c);
}

void World::RequestDestroy(GameObject& object) {
  if (object.destroy_pending_) return;
  object.destroy_pending_ = true;
  any_destroy_pending_ = true;
  for (auto& c : object.components_) c->destroy_pending_ = true;
  for (Transform* child : object.transform().children()) RequestDestroy(child->gameObject());
}

void World::RequestDestroy(Component& component) {
  component.destroy_pending_ = true;
  any_destroy_pending_ = true;
}

bool World::Runs(const Component& c) const {
  return !c.destroy_pending_ && c.enabled_ && c.awoken_ && c.gameObject().activeInHierarchy();
}

void World::EnsureStarted(Component& c) {
  if (c.started_) return;
  c.started_ = true;
  Call(c, "Start", [](Component& x) { x.Start(); });
}

template <typename Fn>
void World::ForEachRunning(const char* what, Fn&& fn) {
  // Components created during the pass join from the next pass on.
  const size_t count = components_.size();
  for (size_t i = 0; i < count; ++i) {
    Component& c = *components_[i];
    if (!Runs(c)) continue;
    EnsureStarted(c);
    if (Runs(c)) Call(c, what, fn);
  }
}

void World::RunStarts() {
  const size_t count = components_.size();
  for (size_t i = 0; i < count; ++i)
    if (Runs(*components_[i])) EnsureStarted(*components_[i]);
}

void World::FixedUpdate() {
  ForEachRunning("FixedUpdate", [](Component& c) { c.FixedUpdate(); });
}

void World::Update() {
  ForEachRunning("Update", [](Component& c) { c.Update(); });
}

void World::ResumeRoutines() {
  const size_t count = components_.size();
  for (size_t i = 0; i < count; ++i) {
    Component& c = *components_[i];
    if (!c.destroy_pending_ && !c.routines_.empty() && c.gameObject().activeInHierarchy())
      c.ResumeRoutines();
  }
}

void World::LateUpdate() {
  ForEachRunning("LateUpdate", [](Component& c) { c.LateUpdate(); });
}

void World::OnGUI() {
  ForEachRunning("OnGUI", [](Component& c) { c.OnGUI(); });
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
      if (c->awoken_) Call(*c, "OnDestroy", [](Component& x) { x.OnDestroy(); });
      c->StopAllRoutines();
    }
    std::erase_if(components_, [](Component* c) { return c->destroy_pending_; });
    // Components destroyed on their own leave their object now.
    for (auto& object : objects_) {
      if (object->destroy_pending_) continue;
      std::erase_if(object->components_, [](const auto& c) { return c->destroy_pending_; });
    }
    // Unhook dying subtrees from living parents, then free them all.
    for (auto& object : objects_) {
      if (!object->destroy_pending_) continue;
      Transform* parent = object->transform().parent();
      if (parent && !parent->gameObject().destroy_pending_) parent->DetachChild(&object->transform());
    }
    std::erase_if(objects_, [](const auto& object) { return object->destroy_pending_; });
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

struct SceneManagerState {
  std::vector<std::pair<std::string, SceneManager::Builder>> builders;
  std::unique_ptr<Scene> active = std::make_unique<Scene>("");
  std::string pending;
  bool has_pending = false;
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

bool SceneManager::Has(std::string_view name) { return FindBuilder(name) != nullptr; }

void SceneManager::LoadScene(std::string_view name) {
  if (!Has(name)) {
    Log::Error("LoadScene: there is no scene named '" + std::string(name) + "'");
    return;
  }
  State().pending = std::string(name);
  State().has_pending = true;
}

void SceneManager::ReloadScene() { LoadScene(State().active->name()); }

Scene& SceneManager::GetActiveScene() { return *State().active; }

bool SceneManager::loadPending() { return State().has_pending; }

void SceneManager::ApplyPendingLoad() {
  if (!State().has_pending) return;
  State().has_pending = false;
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
  world.DestroyScene(false);
  State().active = std::make_unique<Scene>(std::string(name));
  Log::Info("scene '" + std::string(name) + "' loaded");
  world.BeginBatch();
  try {
    (*builder)(*State().active);
  } catch (const std::exception& e) {
    Log::Error("building scene '" + std::string(name) + "' failed: " + e.what());
  }
  world.EndBatch();
  world.FlushDestroyed();
}

void SceneManager::Reset() {
  World::Get().DestroyScene(true);
  State().active = std::make_unique<Scene>("");
  State().has_pending = false;
  State().pending.clear();
}

void SceneManager::ClearRegistry() { State().builders.clear(); }

}  // namespace fp
