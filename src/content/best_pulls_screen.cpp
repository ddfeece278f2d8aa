/*
 * Builds the best pulls screen from its layout file and ties it to a BestPulls component. The
 * component supplies the operations the widgets may call, the layout is checked against them, and
 * the built widgets are looked up by name to fill the component's members. The button that opens
 * the screen is split off and built under the career card.
 */
#include "content/best_pulls_screen.h"

#include "content/garage_screens.h"
#include "content/replay_scene.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/platform/paths.h"
#include "engine/ui/screen_layout.h"
#include "engine/ui/widgets.h"
#include "game/garage_menu/best_pulls.h"
#include "game/replay/replay.h"

#include <string>
#include <utility>
#include <vector>

// The best pulls screen is laid out in data/ui/best_pulls.toml; src/game/garage_menu/best_pulls
// runs it.

namespace fp {
namespace {

constexpr int kRows = BestPulls::kRows;

}  // namespace

void AddBestPullsScreen(GameObject& menu, GarageScreens& screens) {
  Scene& scene = SceneManager::GetActiveScene();
  GameObject* root = scene.CreateGameObject("BestPulls", &menu.transform());
  auto* best = root->AddComponent<BestPulls>();
  best->screens = &screens;
  best->open_replay = [](Replay replay) { OpenReplayViewer(std::move(replay)); };
  const ScreenOperations operations = best->Operations();

  const ScreenLayout layout = LoadScreenLayout(ContentDir() / "ui" / "best_pulls.toml");
  CheckOperations(layout, operations);
  // The way in stands under the career card; the rest is the screen's own.
  std::vector<WidgetSpec> own, way_in;
  for (const WidgetSpec& spec : layout.widgets)
    (spec.name == "BestPullsButton" ? way_in : own).push_back(spec);
  BuiltWidgets made(layout.file);
  BuildWidgets(own, *root, operations, layout.file, made);
  // Lookups by name work only after BuildWidgets has filled `made`.
  best->window = &made.Object("BestPullsScreen");
  // The layout counts from 1 and the arrays from 0: rows[0] is BestPullRow1 and buttons[0] is
  // BestPullReplay1.
  for (int i = 0; i < kRows; ++i) {
    const std::string n = std::to_string(i + 1);
    best->rows[static_cast<size_t>(i)] = &made.Get<UILabel>("BestPullRow" + n);
    best->buttons[static_cast<size_t>(i)] = &made.Get<UIButton>("BestPullReplay" + n);
  }
  best->empty_label = &made.Get<UILabel>("BestPullsEmpty");
  best->page_label = &made.Get<UILabel>("BestPullsPage");
  best->ghost_button = &made.Get<UIButton>("GhostToggle");
  // Without a career card the button is left out, while the screen itself is still built.
  if (screens.career && screens.career->content)
    BuildWidgets(way_in, *screens.career->content, operations, layout.file, made);
}

}  // namespace fp
