#include "content/best_pulls_screen.h"

#include "content/garage_screens.h"
#include "content/replay_scene.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/platform/paths.h"
#include "engine/ui/palette.h"
#include "engine/ui/screen_layout.h"
#include "engine/ui/widgets.h"
#include "game/common/format.h"
#include "game/replay/ghost.h"
#include "game/replay/replay_store.h"

#include <array>
#include <ctime>
#include <string>
#include <vector>

namespace fp {
namespace {

namespace pal = palette;

constexpr int kRows = 6;  // a page of the layout's rows

std::string Date(int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm day{};
  gmtime_r(&t, &day);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &day);
  return text;
}

// The screen is laid out in data/ui/best_pulls.toml.
// Runs the screen: fills a page of rows from the store when it opens, pages on, opens a
// replay, and keeps the garage's own screens out of reach while it is up.
class BestPulls : public Component {
 public:
  Ref<GarageScreens> screens;
  Ref<GameObject> window;
  std::array<Ref<UILabel>, kRows> rows{};
  std::array<Ref<UIButton>, kRows> buttons{};
  Ref<UILabel> page_label, empty_label;
  Ref<UIButton> ghost_button;
  std::vector<ReplaySummary> pulls;
  std::vector<bool> readable;
  int page = 0;

  void Open() {
    pulls.clear();
    readable.clear();
    if (ReplayStore* store = ReplayStore::Current()) pulls = store->BestPulls();
    readable.assign(pulls.size(), true);
    page = 0;
    Cover(true);
    window->SetActive(true);
    Fill();
  }

  void Close() {
    window->SetActive(false);
    Cover(false);
  }

  void Page(int step) {
    const int pages = std::max(1, static_cast<int>((pulls.size() + kRows - 1) / kRows));
    page = (page + step + pages) % pages;
    Fill();
  }

  void Play(int row) {
    const size_t index = static_cast<size_t>(page * kRows + row);
    if (index >= pulls.size() || !readable[index]) return;
    ReplayStore* store = ReplayStore::Current();
    std::optional<Replay> replay = store ? store->Load(pulls[index].id) : std::nullopt;
    if (!replay) {
      readable[index] = false;
      Fill();
      return;
    }
    OpenReplayViewer(std::move(*replay));
  }

  void ToggleGhost() {
    SetGhostWanted(!GhostWanted());
    ShowGhostSetting();
  }

  void Update() override {
    if (window && window->activeSelf() && Input::GetKeyDown(KeyCode::escape)) Close();
  }

 private:
  // The garage's screens below are switched off, so nothing under this one takes a click.
  void Cover(bool covered) {
    GarageScreens* s = screens.get();
    if (!s) return;
    for (Ref<ScreenGroup>* group : {&s->main_menu, &s->career})
      if (*group) (*group)->gameObject().SetActive(!covered);
  }

  void ShowGhostSetting() {
    if (ghost_button)
      ghost_button->label = GhostWanted() ? "GHOST OF BEST: ON" : "GHOST OF BEST: OFF";
  }

  void Fill() {
    ReplayStore* store = ReplayStore::Current();
    for (int i = 0; i < kRows; ++i) {
      const size_t index = static_cast<size_t>(page * kRows + i);
      const bool used = index < pulls.size();
      SetShown(rows[i], used);
      if (!used) {
        SetShown(buttons[i], false);
        continue;
      }
      // A row is read once when its page first shows, so a broken recording says so here.
      if (readable[index] && store && !store->Load(pulls[index].id)) readable[index] = false;
      const ReplaySummary& p = pulls[index];
      rows[i]->text = p.vehicle + "   " + p.level + "   " + FormatF1(p.distance_ft) + " FT   " +
                      Date(p.recorded_at) + (readable[index] ? "" : "   (unreadable)");
      rows[i]->style.color = readable[index] ? pal::kText : pal::kTextDim;
      SetShown(buttons[i], readable[index]);
    }
    const int pages = std::max(1, static_cast<int>((pulls.size() + kRows - 1) / kRows));
    if (page_label)
      page_label->text = "PAGE " + std::to_string(page + 1) + " OF " + std::to_string(pages);
    SetShown(empty_label, pulls.empty());
    ShowGhostSetting();
  }

  template <typename T>
  static void SetShown(const Ref<T>& widget, bool shown) {
    if (widget) widget->gameObject().SetActive(shown);
  }
};

}  // namespace

void AddBestPullsScreen(GameObject& menu, GarageScreens& screens) {
  Scene& scene = SceneManager::GetActiveScene();
  GameObject* root = scene.CreateGameObject("BestPulls", &menu.transform());
  auto* best = root->AddComponent<BestPulls>();
  best->screens = &screens;
  Ref<BestPulls> b(best);
  ScreenOperations operations;
  operations["OpenBestPulls"] = [b] {
    if (b) b->Open();
  };
  operations["CloseBestPulls"] = [b] {
    if (b) b->Close();
  };
  operations["PreviousBestPulls"] = [b] {
    if (b) b->Page(-1);
  };
  operations["NextBestPulls"] = [b] {
    if (b) b->Page(1);
  };
  operations["ToggleGhost"] = [b] {
    if (b) b->ToggleGhost();
  };
  for (int i = 0; i < kRows; ++i)
    operations["PlayBestPull" + std::to_string(i + 1)] = [b, i] {
      if (b) b->Play(i);
    };

  const ScreenLayout layout = LoadScreenLayout(ContentDir() / "ui" / "best_pulls.toml");
  CheckOperations(layout, operations);
  // The way in stands under the career card; the rest is the screen's own.
  std::vector<WidgetSpec> own, way_in;
  for (const WidgetSpec& spec : layout.widgets)
    (spec.name == "BestPullsButton" ? way_in : own).push_back(spec);
  BuiltWidgets made(layout.file);
  BuildWidgets(own, *root, operations, layout.file, made);
  best->window = &made.Object("BestPullsScreen");
  for (int i = 0; i < kRows; ++i) {
    const std::string n = std::to_string(i + 1);
    best->rows[static_cast<size_t>(i)] = &made.Get<UILabel>("BestPullRow" + n);
    best->buttons[static_cast<size_t>(i)] = &made.Get<UIButton>("BestPullReplay" + n);
  }
  best->empty_label = &made.Get<UILabel>("BestPullsEmpty");
  best->page_label = &made.Get<UILabel>("BestPullsPage");
  best->ghost_button = &made.Get<UIButton>("GhostToggle");
  if (screens.career && screens.career->content)
    BuildWidgets(way_in, *screens.career->content, operations, layout.file, made);
}

}  // namespace fp
