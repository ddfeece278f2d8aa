#pragma once

#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/routine.h"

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
};

}  // namespace fp

// GameObject's templates need Component complete, and Component::GetComponent
// needs GameObject; game_object.h defines the latter.
#include "engine/core/game_object.h"
