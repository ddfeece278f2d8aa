#pragma once

#include <cstddef>
#include <vector>

namespace fp {

// Where a component stands in its registry, kept by the component so that leaving costs
// one store rather than a search.
struct RenderSlot {
  size_t index = 0;
};

// Every live component of one render kind, in creation order, so the renderer
// finds cameras, renderers and emitters without walking the whole scene. A
// component joins in its constructor and leaves in its destructor; whether it
// draws (active and enabled) is asked when the frame is built.
//
// Leaving only blanks the component's place; the next All() closes the gaps in one pass,
// keeping the order. A scene of 10,000 renderers is torn down in linear time, where a
// search and erase per renderer was quadratic.
template <typename T>
class RenderRegistry {
 public:
  static void Add(T* item, RenderSlot& slot) {
    State& s = Get();
    slot.index = s.items.size();
    s.items.push_back(item);
    s.slots.push_back(&slot);
  }
  static void Remove(T* item, RenderSlot& slot) {
    State& s = Get();
    if (slot.index >= s.items.size() || s.items[slot.index] != item) return;
    s.items[slot.index] = nullptr;
    s.slots[slot.index] = nullptr;
    ++s.gaps;
    // The newest components often go first (a scene's last objects, a short-lived effect).
    while (!s.items.empty() && !s.items.back()) {
      s.items.pop_back();
      s.slots.pop_back();
      --s.gaps;
    }
  }
  // Not to be held across the destruction of a component of this kind.
  static const std::vector<T*>& All() {
    State& s = Get();
    if (s.gaps > 0) Compact(s);
    return s.items;
  }

 private:
  struct State {
    std::vector<T*> items;
    std::vector<RenderSlot*> slots;
    size_t gaps = 0;
  };
  static void Compact(State& s) {
    size_t kept = 0;
    for (size_t i = 0; i < s.items.size(); ++i) {
      if (!s.items[i]) continue;
      s.items[kept] = s.items[i];
      s.slots[kept] = s.slots[i];
      s.slots[kept]->index = kept;
      ++kept;
    }
    s.items.resize(kept);
    s.slots.resize(kept);
    s.gaps = 0;
  }
  // Never destroyed: components still alive when the program exits leave it
  // from their destructors after every ordinary static is gone.
  static State& Get() {
    static auto* state = new State;
    return *state;
  }
};

}  // namespace fp
