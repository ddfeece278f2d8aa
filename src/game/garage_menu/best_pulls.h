#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/ui/screen_layout.h"
#include "game/replay/replay_store.h"

#include <array>
#include <functional>
#include <vector>

namespace fp {

class GameObject;
class GarageScreens;
class UIButton;
class UILabel;
struct Replay;

// Runs the garage's best pulls screen: fills a page of rows from the store when it opens,
// pages on, opens a replay, and keeps the garage's own screens out of reach while it is up.
class BestPulls : public Component {
 public:
  static constexpr int kRows = 6;  // a page

  Ref<GarageScreens> screens;
  Ref<GameObject> window;
  std::array<Ref<UILabel>, kRows> rows{};
  std::array<Ref<UIButton>, kRows> buttons{};
  Ref<UILabel> page_label, empty_label;
  Ref<UIButton> ghost_button;
  // Opens a recorded pull in the replay viewer.
  std::function<void(Replay)> open_replay;
  std::vector<ReplaySummary> pulls;
  std::vector<bool> readable;
  int page = 0;

  void Open();
  void Close();
  void Page(int step);
  void Play(int row);
  void ToggleGhost();
  // What the screen's layout may name for a click: open, close, the pages, the ghost and
  // PlayBestPull1 ... PlayBestPull6 for the page's rows.
  ScreenOperations Operations();
  void Update() override;

 private:
  void Cover(bool covered);
  void ShowGhostSetting();
  void Fill();
};

}  // namespace fp
