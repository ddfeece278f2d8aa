#pragma once

#include "engine/core/object.h"
#include "engine/core/routine.h"

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace fp {

class GameObject;
class Transform;

// A behaviour attached to a GameObject. The engine calls, in this order:
//   Awake      when the component exists in an active object (once)
//   OnEnable   after Awake, and whenever it becomes enabled and active again
//   Start      once, before its first FixedUpdate or Update
//   FixedUpdate every physics step; Update every frame; LateUpdate after all Updates
//   OnGUI      in the GUI pass of every frame
//   OnDisable  when disabled, deactivated or destroyed; OnDestroy last of all
// Nothing a component does throws across components: a callback that throws is
// logged and the frame goes on.
class Component : public Object {
 public:
  Component() = default;
  ~Component() override;

  GameObject& gameObject() const { return *game_object_; }
  Transform& transform() const;
  const std::string& name() const;
  const std::string& tag() const;
  bool CompareTag(std::string_view tag) const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const;

  template <typename T>
  T* GetComponent() const;

  // Runs `routine` to its first wait right now; the frame loop resumes it after
  // that. It ends when it returns, when StopRoutine names it, or when this
  // component's object is destroyed or deactivated.
  RoutineId StartRoutine(Routine routine);
  void StopRoutine(RoutineId id);
  void StopAllRoutines();
  bool IsRoutineRunning(RoutineId id) const;
  int routineCount() const { return static_cast<int>(routines_.size()); }

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnGUI() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

  // The per-frame callbacks a component type overrides; the frame passes skip the
  // others (their calls would do nothing). A type whose callback cannot be named
  // from here (a private or overloaded one) counts as overriding it.
  enum Callback : uint8_t { kFixedUpdate = 1, kUpdate = 2, kLateUpdate = 4, kOnGUI = 8 };
  static constexpr uint8_t kAllCallbacks = kFixedUpdate | kUpdate | kLateUpdate | kOnGUI;
  template <typename T>
  static constexpr uint8_t CallbacksOf();

 private:
  friend class GameObject;
  friend class World;
  void ResumeRoutines();

  GameObject* game_object_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enable_sent_ = false;  // OnEnable delivered and not yet matched by OnDisable
  struct Running {
    RoutineId id;
    Routine routine;
  };
  std::vector<Running> routines_;
  RoutineId next_routine_id_ = 1;
  uint32_t stop_epoch_ = 0;
  // Set by AddComponent<T>; a component attached any other way gets every pass.
  uint8_t callbacks_ = kAllCallbacks;
  bool routine_holder_ = false;  // in the World's list of components with routines
  uint64_t seq_ = 0;             // creation order in the World
};

template <typename T>
constexpr uint8_t Component::CallbacksOf() {
  // &T::Update has the type void (Component::*)() only when no class between T and
  // Component declares an Update.
  using Own = void (Component::*)();
  uint8_t bits = 0;
  if constexpr (!requires { requires std::is_same_v<decltype(&T::FixedUpdate), Own>; })
    bits |= kFixedUpdate;
  if constexpr (!requires { requires std::is_same_v<decltype(&T::Update), Own>; }) bits |= kUpdate;
  if constexpr (!requires { requires std::is_same_v<decltype(&T::LateUpdate), Own>; })
    bits |= kLateUpdate;
  if constexpr (!requires { requires std::is_same_v<decltype(&T::OnGUI), Own>; }) bits |= kOnGUI;
  return bits;
}

}  // namespace fp

// GameObject's templates need Component complete, and Component::GetComponent
// needs GameObject; game_object.h defines the latter.
#include "engine/core/game_object.h"
