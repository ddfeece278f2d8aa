#pragma once

#include <algorithm>
#include <vector>

namespace fp {

// Every live component of one render kind, in creation order, so the renderer
// finds cameras, renderers and emitters without walking the whole scene. A
// component joins in its constructor and leaves in its destructor; whether it
// draws (active and enabled) is asked when the frame is built.
template <typename T>
class RenderRegistry {
 public:
  static void Add(T* item) { List().push_back(item); }
  static void Remove(T* item) {
    auto& list = List();
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
  }
  static const std::vector<T*>& All() { return List(); }

 private:
  // Never destroyed: components still alive when the program exits leave it
  // from their destructors after every ordinary static is gone.
  static std::vector<T*>& List() {
    static auto* list = new std::vector<T*>;
    return *list;
  }
};

}  // namespace fp
