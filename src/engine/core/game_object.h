#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace fp {

class Component;
class Scene;

// An object of a scene: a name, a tag, a layer, a Transform, and components.
// Objects are created and owned by the scene manager (Scene::CreateGameObject,
// Instantiate) and destroyed with Destroy() at the end of the frame.
class GameObject : public Object {
 public:
  explicit GameObject(std::string name);
  ~GameObject() override;

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void SetLayer(int layer) { layer_ = layer; }
  void SetLayerRecursively(int layer);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  bool activeSelf() const { return active_self_; }
  // Remembered until anything changes the activity or the shape of any hierarchy
  // (SetActive, a new parent, a destruction, a scene load); see InvalidateActivity.
  bool activeInHierarchy() const {
    return active_epoch_ == activity_epoch_ ? active_cached_ : ComputeActiveInHierarchy();
  }
  void SetActive(bool active);

  // True while the object lives outside any one scene (kept across loads).
  bool survivesLoad() const;

  template <typename T, typename... Args>
  T* AddComponent(Args&&... args);
  template <typename T>
  T* GetComponent() const;
  template <typename T>
  std::vector<T*> GetComponents() const;
  template <typename T>
  T* GetComponentInChildren(bool include_inactive = false) const;
  template <typename T>
  std::vector<T*> GetComponentsInChildren(bool include_inactive = false) const;
  template <typename T>
  T* GetComponentInParent() const;

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Lookups over every live object of the loaded scene and the kept objects.
  // Like a familiar engine, these see active objects only.
  static GameObject* Find(std::string_view name);
  static GameObject* FindWithTag(std::string_view tag);
  static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

 private:
  friend class Transform;
  friend class World;
  friend void DontDestroyOnLoad(GameObject* object);
  Component* AttachComponent(std::unique_ptr<Component> component);
  void OnParentChanged();
  bool ComputeActiveInHierarchy() const;
  // Forgets every object's remembered activeInHierarchy. Called by everything that
  // changes an activeSelf or a parent link, before anyone can ask again.
  static void InvalidateActivity() { ++activity_epoch_; }
  // Forgets the remembered GetComponent answers; the World calls it whenever this
  // object's components change (one added, one marked for destruction).
  void ForgetLookups() { lookups_.clear(); }
  template <typename T>
  void CollectInChildren(std::vector<T*>& out, bool include_inactive, bool first_only) const;

  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool active_self_ = true;
  bool survives_load_ = false;
  // activeInHierarchy as of activity_epoch_ == active_epoch_; a new object's 0
  // never matches, the epoch starts at 1 and only grows.
  mutable bool active_cached_ = false;
  mutable uint64_t active_epoch_ = 0;
  static inline uint64_t activity_epoch_ = 1;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  struct Lookup {
    const std::type_info* type;
    void* found;  // the T* GetComponent<T> gave, or null
  };
  mutable std::vector<Lookup> lookups_;
};

// Schedules destruction at the end of the frame; children go with their parent.
void Destroy(GameObject* object);
void Destroy(Component* component);
// Keeps a root object (and its children) alive across scene loads.
void DontDestroyOnLoad(GameObject* object);

template <typename T, typename... Args>
T* GameObject::AddComponent(Args&&... args) {
  static_assert(std::is_base_of_v<Component, T>, "components derive from fp::Component");
  auto component = std::make_unique<T>(std::forward<Args>(args)...);
  component->callbacks_ = Component::CallbacksOf<T>();
  return static_cast<T*>(AttachComponent(std::move(component)));
}

template <typename T>
T* GameObject::GetComponent() const {
  // The answer stands until a component is added or one is marked for destruction.
  const std::type_info* const type = &typeid(T);
  for (const Lookup& l : lookups_)
    if (l.type == type) return static_cast<T*>(l.found);
  T* found = nullptr;
  for (const auto& c : components_) {
    if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyPending()) {
      found = t;
      break;
    }
  }
  lookups_.push_back({type, found});
  return found;
}

template <typename T>
std::vector<T*> GameObject::GetComponents() const {
  std::vector<T*> out;
  for (const auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyPending()) out.push_back(t);
  return out;
}

template <typename T>
void GameObject::CollectInChildren(std::vector<T*>& out, bool include_inactive,
                                   bool first_only) const {
  if (!include_inactive && !activeInHierarchy()) return;
  for (const auto& c : components_) {
    if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyPending()) {
      out.push_back(t);
      if (first_only) return;
    }
  }
  for (const Transform* child : transform_.children()) {
    child->gameObject().CollectInChildren(out, include_inactive, first_only);
    if (first_only && !out.empty()) return;
  }
}

template <typename T>
T* GameObject::GetComponentInChildren(bool include_inactive) const {
  std::vector<T*> out;
  CollectInChildren(out, include_inactive, true);
  return out.empty() ? nullptr : out.front();
}

template <typename T>
std::vector<T*> GameObject::GetComponentsInChildren(bool include_inactive) const {
  std::vector<T*> out;
  CollectInChildren(out, include_inactive, false);
  return out;
}

template <typename T>
T* GameObject::GetComponentInParent() const {
  for (const Transform* t = &transform_; t; t = t->parent())
    if (T* found = t->gameObject().GetComponent<T>()) return found;
  return nullptr;
}

template <typename T>
T* Component::GetComponent() const {
  return game_object_->GetComponent<T>();
}

}  // namespace fp
