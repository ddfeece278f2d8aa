/*
 * Works out whether objects are active, finds them by name or tag, and passes changes of activity,
 * parent, components and lifetime to the World. An object is active only if it and all its
 * ancestors are switched on, so one change can affect a whole tree, and SetActive refreshes the
 * tree from that object.
 */
#include "engine/core/game_object.h"

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"

namespace fp {

GameObject::GameObject(std::string name) : name_(std::move(name)), transform_(this) {}

GameObject::~GameObject() = default;

void GameObject::SetLayerRecursively(int layer) {
  layer_ = layer;
  for (Transform* child : transform_.children()) child->gameObject().SetLayerRecursively(layer);
}

bool GameObject::ComputeActiveInHierarchy() const {
  bool active = true;
  for (const Transform* t = &transform_; t; t = t->parent()) {
    if (!t->gameObject().active_self_) {
      active = false;
      break;
    }
  }
  // Stored with the epoch it was worked out in, so an answer from an earlier epoch can be
  // recognised as stale.
  active_cached_ = active;
  active_epoch_ = activity_epoch_;
  return active;
}

void GameObject::SetActive(bool active) {
  if (active_self_ == active) return;
  active_self_ = active;
  // Comes before the refresh, so activity asked for during it is worked out from the new flag.
  InvalidateActivity();
  World::Get().RefreshTree(*this);
}

// Only the root's flag counts: a child moved under another root takes on that root's answer.
bool GameObject::survivesLoad() const {
  const Transform* t = &transform_;
  while (t->parent()) t = t->parent();
  return t->gameObject().survives_load_;
}

Component* GameObject::AttachComponent(std::unique_ptr<Component> component) {
  return World::Get().Attach(*this, std::move(component));
}

void GameObject::OnParentChanged() {
  World::Get().RefreshTree(*this);
}

namespace {

template <typename Match>
GameObject* FindFirst(Match&& match) {
  // The first match in the World's order wins; inactive objects and those waiting for destruction
  // are passed over.
  for (const auto& object : World::Get().objects())
    if (!object->destroyPending() && object->activeInHierarchy() && match(*object))
      return object.get();
  return nullptr;
}

}  // namespace

GameObject* GameObject::Find(std::string_view name) {
  return FindFirst([name](const GameObject& o) { return o.name() == name; });
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
  return FindFirst([tag](const GameObject& o) { return o.tag() == tag; });
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
  std::vector<GameObject*> found;
  for (const auto& object : World::Get().objects())
    if (!object->destroyPending() && object->activeInHierarchy() && object->tag() == tag)
      found.push_back(object.get());
  return found;
}

// Only files a request with the World; null is ignored.
void Destroy(GameObject* object) {
  if (object) World::Get().RequestDestroy(*object);
}

void Destroy(Component* component) {
  if (component) World::Get().RequestDestroy(*component);
}

void DontDestroyOnLoad(GameObject* object) {
  if (!object) return;
  if (object->transform().parent())
    Log::Warning("DontDestroyOnLoad: '" + object->name() + "' is not a root; keeping its root");
  // Set on the root because survivesLoad reads it there, so marking a child keeps its whole tree.
  object->transform().root()->gameObject().survives_load_ = true;
  // Activity does not depend on it, but nothing remembered may outlive a change of
  // which objects a load keeps.
  GameObject::InvalidateActivity();
}

}  // namespace fp
