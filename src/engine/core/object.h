#pragma once

#include <memory>

namespace fp {

// Base of everything a scene owns (objects and components). Each carries a life
// token that Ref<T> watches, so a reference to a destroyed object reads as empty.
class Object {
 public:
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;

  std::weak_ptr<const void> LifeToken() const { return token_; }

  // Destruction is requested now and carried out at the end of the frame.
  bool destroyPending() const { return destroy_pending_; }

 protected:
  friend class World;
  bool destroy_pending_ = false;

 private:
  std::shared_ptr<const void> token_ = std::make_shared<char>(0);
};

// A weak reference: empty once the object it names has been destroyed.
template <typename T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* object) : object_(object) {
    if (object) token_ = object->LifeToken();
  }

  T* get() const { return token_.expired() ? nullptr : object_; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  bool operator==(const Ref& other) const { return get() == other.get(); }
  bool operator==(const T* other) const { return get() == other; }
  void reset() {
    object_ = nullptr;
    token_.reset();
  }

 private:
  T* object_ = nullptr;
  std::weak_ptr<const void> token_;
};

}  // namespace fp
