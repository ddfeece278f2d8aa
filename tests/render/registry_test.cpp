// The registry the renderer finds its cameras, lights, renderers and emitters in: creation
// order survives components leaving from anywhere, and leaving is a constant-time blank.
#include "engine/render/registry.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace fp {
namespace {

struct Item {
  int id = 0;
  RenderSlot slot;
};
using Registry = RenderRegistry<Item>;

std::vector<int> Ids() {
  std::vector<int> ids;
  for (const Item* item : Registry::All()) ids.push_back(item->id);
  return ids;
}

TEST(RenderRegistry, KeepsCreationOrderWhateverLeavesAndWhenever) {
  std::vector<std::unique_ptr<Item>> items;
  for (int i = 0; i < 8; ++i) {
    items.push_back(std::make_unique<Item>(Item{i, {}}));
    Registry::Add(items.back().get(), items.back()->slot);
  }
  const auto leave = [&](int id) { Registry::Remove(items[id].get(), items[id]->slot); };
  leave(0);  // the first
  leave(4);  // the middle
  leave(7);  // the last
  EXPECT_EQ(Ids(), (std::vector<int>{1, 2, 3, 5, 6}));

  // Places moved by the compaction are still right: leaving again finds the item.
  leave(5);
  leave(1);
  leave(1);  // twice is harmless
  auto late = std::make_unique<Item>(Item{9, {}});
  Registry::Add(late.get(), late->slot);
  EXPECT_EQ(Ids(), (std::vector<int>{2, 3, 6, 9}));

  for (int id : {2, 3, 6}) leave(id);
  Registry::Remove(late.get(), late->slot);
  EXPECT_TRUE(Registry::All().empty());
}

}  // namespace
}  // namespace fp
