#pragma once

#include "engine/core/game_object.h"
#include "engine/core/math.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace fp {

struct Template;

// Something a scene owns besides its objects, such as its physics world.
// PhysicsStep runs once per fixed step, after every component's FixedUpdate.
class SceneService {
 public:
  virtual ~SceneService() = default;
  virtual void PhysicsStep(float dt) { (void)dt; }
};

// The loaded scene: its name and its services. Its objects live in the World.
class Scene {
 public:
  explicit Scene(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }

  GameObject* CreateGameObject(std::string name, Transform* parent = nullptr);
  std::vector<GameObject*> GetRootGameObjects() const;

  template <typename T, typename... Args>
  T* AddService(Args&&... args) {
    auto service = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = service.get();
    services_.emplace_back(std::type_index(typeid(T)), std::move(service));
    return raw;
  }
  template <typename T>
  T* GetService() const {
    for (const auto& [type, service] : services_)
      if (type == std::type_index(typeid(T))) return static_cast<T*>(service.get());
    return nullptr;
  }
  void PhysicsStep(float dt);

 private:
  std::string name_;
  std::vector<std::pair<std::type_index, std::unique_ptr<SceneService>>> services_;
};

// Creates an object in the loaded scene.
GameObject* CreateGameObject(std::string name, Transform* parent = nullptr);
// Builds a template into the loaded scene. The components it creates get their
// Awake once the whole template is built, so the builder can wire them first.
GameObject* Instantiate(const Template* original, Vector3 position = Vector3(0),
                        Quaternion rotation = Quaternion(1, 0, 0, 0), Transform* parent = nullptr);

// Every object and component of the running game, in creation order. Owns the
// objects, runs the component callbacks of each frame phase and carries out
// destruction at the end of the frame.
class World {
 public:
  static World& Get();

  GameObject* Create(std::string name);
  Component* Attach(GameObject& object, std::unique_ptr<Component> component);
  void RequestDestroy(GameObject& object);
  void RequestDestroy(Component& component);
  // Brings a component's Awake/OnEnable/OnDisable in line with its object's state.
  void Refresh(Component& component);
  void RefreshTree(GameObject& root);

  // While a batch is open, Awake and OnEnable wait until the batch closes.
  void BeginBatch() { ++batch_depth_; }
  void EndBatch();

  // Frame phases, in the order the app calls them.
  void RunStarts();
  void FixedUpdate();
  void Update();
  void ResumeRoutines();
  void LateUpdate();
  void OnGUI();
  void FlushDestroyed();

  // Destroys every object not kept across loads (`everything` also those).
  void DestroyScene(bool everything);

  const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
  size_t componentCount() const { return components_.size(); }

 private:
  bool Runs(const Component& c) const;
  void EnsureStarted(Component& c);
  template <typename Fn>
  void Call(Component& c, const char* what, Fn&& fn);
  template <typename Fn>
  void ForEachRunning(const char* what, int pass, Fn&& fn);
  friend class Component;
  void NoteRoutines(Component& c);

  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<Component*> components_;
  // For each frame pass (FixedUpdate, Update, LateUpdate, OnGUI), the components it
  // may still have to call, in creation order: every one not yet started, and every
  // one that overrides the pass's callback. A started component without the
  // callback leaves the list; the pass would have done nothing with it.
  std::vector<Component*> passes_[4];
  std::vector<Component*> unstarted_;  // RunStarts' list, the same way
  // Components that may hold routines, in creation (seq_) order.
  std::vector<Component*> routine_holders_;
  uint64_t next_seq_ = 1;
  uint64_t flushes_ = 0;  // FlushDestroyed rounds so far; a pass stops if one runs inside it
  std::vector<Component*> awaiting_batch_;
  int batch_depth_ = 0;
  bool any_destroy_pending_ = false;
};

// Loads scenes by name. A load asked for during a frame happens at its end:
// every object not kept with DontDestroyOnLoad is destroyed, the scene's
// builder makes the new objects, and their Awake calls follow.
class SceneManager {
 public:
  using Builder = std::function<void(Scene&)>;

  static void Register(std::string name, Builder builder);
  static bool Has(std::string_view name);
  static void LoadScene(std::string_view name);
  static void ReloadScene();
  static Scene& GetActiveScene();
  static bool loadPending();
  // Why the last scene loaded could not be built whole (empty when it was). A scene whose
  // builder threw is left half-built, so whoever drives it should stop there.
  static const std::string& buildError();

  // Carries out a requested load now; the app calls it at the end of the frame.
  static void ApplyPendingLoad();
  // Loads at once, for the app's first scene and for tests.
  static void LoadNow(std::string_view name);
  // Destroys every object and forgets the loaded scene (registrations stay).
  static void Reset();
  static void ClearRegistry();
};

}  // namespace fp
