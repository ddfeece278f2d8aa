#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"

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
  bool activeInHierarchy() const;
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
  template <typename T>
  void CollectInChildren(std::vector<T*>& out, bool include_inactive, bool first_only) const;

  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool active_self_ = true;
  bool survives_load_ = false;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
};

// Schedules destruction at the end of the frame; children go with their parent.
void Destroy(GameObject* object);
void Destroy(Component* component);
// Keeps a root object (and its children) alive across scene loads.
void DontDestroyOnLoad(GameObject* object);

template <typename T, typename... Args>
T* GameObject::AddComponent(Args&&... args) {
  static_assert(std::is_base_of_v<Component, T>, "components derive from fp::Component");
  return static_cast<T*>(AttachComponent(std::make_unique<T>(std::forward<Args>(args)...)));
}

template <typename T>
T* GameObject::GetComponent() const {
  for (const auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyPending()) return t;
  return nullptr;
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
