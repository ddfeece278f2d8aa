#include "content/best_pulls_screen.h"

#include "content/garage_screens.h"
#include "content/replay_scene.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/ui/palette.h"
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
using Anchor = UIWidget::Anchor;

constexpr int kRows = 6;
constexpr float kLeft = 360, kTop = 110, kWidth = 1200;
constexpr float kRowTop = kTop + 190, kRowHeight = 84;
constexpr int kDepth = -40;  // over every garage screen

std::string Date(int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm day{};
  gmtime_r(&t, &day);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &day);
  return text;
}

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

UIButton* Button(GameObject& parent, const char* name, Rect rect, const char* text,
                 std::function<void()> on_click, Color fill = pal::kButton) {
  auto* button = AddWidget<UIButton>(parent, name, rect);
  pal::StyleButton(*button, fill);
  button->style.size = 32;
  button->anchor = Anchor::center;
  button->label = text;
  button->depth = kDepth - 1;
  button->onClick = std::move(on_click);
  return button;
}

}  // namespace

void AddBestPullsScreen(GameObject& menu, GarageScreens& screens) {
  Scene& scene = SceneManager::GetActiveScene();
  GameObject* root = scene.CreateGameObject("BestPulls", &menu.transform());
  auto* best = root->AddComponent<BestPulls>();
  best->screens = &screens;
  Ref<BestPulls> b(best);

  GameObject* window = scene.CreateGameObject("BestPullsScreen", &root->transform());
  best->window = window;
  auto* panel = AddWidget<UIPanel>(*window, "BestPullsPanel", {kLeft, kTop, kWidth, 880});
  pal::StylePanel(*panel);
  panel->anchor = Anchor::center;
  panel->depth = kDepth;
  auto* title = AddWidget<UILabel>(*window, "BestPullsTitle", {kLeft, kTop + 24, kWidth, 70});
  title->anchor = Anchor::center;
  title->style = pal::Text(pal::kTitle, pal::kAccent, TextAlign::center, true);
  title->text = "BEST PULLS";
  title->depth = kDepth - 1;
  auto* hint = AddWidget<UILabel>(*window, "BestPullsHint", {kLeft, kTop + 100, kWidth, 50});
  hint->anchor = Anchor::center;
  hint->style = pal::Text(pal::kSmall, pal::kTextDim, TextAlign::center, false);
  hint->text = "Your longest pull with each vehicle at each level";
  hint->depth = kDepth - 1;

  for (int i = 0; i < kRows; ++i) {
    const float y = kRowTop + kRowHeight * static_cast<float>(i);
    auto* row = AddWidget<UILabel>(*window, "BestPullRow" + std::to_string(i + 1),
                                   {kLeft + 50, y, kWidth - 330, kRowHeight - 10});
    row->anchor = Anchor::center;
    row->style = pal::Text(34, pal::kText, TextAlign::left, true);
    row->depth = kDepth - 1;
    best->rows[static_cast<size_t>(i)] = row;
    best->buttons[static_cast<size_t>(i)] =
        Button(*window, ("BestPullReplay" + std::to_string(i + 1)).c_str(),
               {kLeft + kWidth - 270, y + 4, 220, kRowHeight - 18}, "REPLAY", [b, i] {
                 if (b) b->Play(i);
               });
  }
  auto* empty = AddWidget<UILabel>(*window, "BestPullsEmpty", {kLeft, kRowTop + 200, kWidth, 80});
  empty->anchor = Anchor::center;
  empty->style = pal::Text(pal::kBody, pal::kTextDim, TextAlign::center, false);
  empty->text = "No pulls recorded yet: every pull you make is kept here.";
  empty->depth = kDepth - 1;
  best->empty_label = empty;

  const float bottom = kTop + 880 - 40 - 96;
  Button(*window, "BestPullsPrev", {kLeft + 40, bottom, 110, 96}, "<", [b] {
    if (b) b->Page(-1);
  });
  auto* page = AddWidget<UILabel>(*window, "BestPullsPage", {kLeft + 160, bottom, 260, 96});
  page->anchor = Anchor::center;
  page->style = pal::Text(pal::kSmall, pal::kText, TextAlign::center, true);
  page->depth = kDepth - 1;
  best->page_label = page;
  Button(*window, "BestPullsNext", {kLeft + 430, bottom, 110, 96}, ">", [b] {
    if (b) b->Page(1);
  });
  best->ghost_button =
      Button(*window, "GhostToggle", {kLeft + 570, bottom, 380, 96}, "GHOST OF BEST: ON", [b] {
        if (b) b->ToggleGhost();
      });
  Button(
      *window, "BestPullsClose", {kLeft + 970, bottom, 190, 96}, "CLOSE",
      [b] {
        if (b) b->Close();
      },
      pal::kDanger);
  window->SetActive(false);

  // The way in: under the career card, which sits beside the main menu.
  if (screens.career && screens.career->content) {
    auto* open =
        AddWidget<UIButton>(*screens.career->content, "BestPullsButton", {1400, 466, 480, 82});
    pal::StyleButton(*open);
    open->anchor = Anchor::right;
    open->style.size = 30;
    open->label = "BEST PULLS";
    open->onClick = [b] {
      if (b) b->Open();
    };
  }
}

}  // namespace fp
