/*
 * Runs the garage window that lists recorded pulls page by page, starts a replay and switches the
 * ghost setting. Open copies the list from the replay store and resets the page; Fill then draws
 * the rows from `pulls`, `readable` and `page`, which share the same indexing. Page and a failed
 * Play change that state and call Fill again. Operations exposes these actions by name.
 */
#include "game/garage_menu/best_pulls.h"

#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/ui/palette.h"
#include "engine/ui/widgets.h"
#include "game/common/format.h"
#include "game/garage_menu/garage_screens.h"
#include "game/replay/ghost.h"

#include <algorithm>
#include <ctime>
#include <optional>
#include <string>
#include <utility>

namespace fp {
namespace {

namespace pal = palette;

// The day is taken in UTC, so it can differ from the player's local date near midnight.
std::string Date(int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm day{};
  gmtime_r(&t, &day);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &day);
  return text;
}

template <typename T>
void SetShown(const Ref<T>& widget, bool shown) {
  if (widget) widget->gameObject().SetActive(shown);
}

}  // namespace

void BestPulls::Open() {
  pulls.clear();
  readable.clear();
  if (ReplayStore* store = ReplayStore::Current()) pulls = store->BestPulls();
  // Recordings count as readable until a load fails; a failure then stays marked until the next
  // Open.
  readable.assign(pulls.size(), true);
  page = 0;
  Cover(true);
  window->SetActive(true);
  Fill();
}

void BestPulls::Close() {
  window->SetActive(false);
  Cover(false);
}

void BestPulls::Page(int step) {
  const int pages = std::max(1, static_cast<int>((pulls.size() + kRows - 1) / kRows));
  // Adding `pages` keeps a step back from going negative: with 3 pages, page 0 and step -1 give 2.
  // The minimum of one page avoids a modulo by zero for an empty list.
  page = (page + step + pages) % pages;
  Fill();
}

void BestPulls::Play(int row) {
  const size_t index = static_cast<size_t>(page * kRows + row);
  if (index >= pulls.size() || !readable[index]) return;
  ReplayStore* store = ReplayStore::Current();
  // Loaded afresh, since the recording may have become unreadable after Fill drew the row; the row
  // is then dimmed and loses its button.
  std::optional<Replay> replay = store ? store->Load(pulls[index].id) : std::nullopt;
  if (!replay) {
    readable[index] = false;
    Fill();
    return;
  }
  if (open_replay) open_replay(std::move(*replay));
}

void BestPulls::ToggleGhost() {
  SetGhostWanted(!GhostWanted());
  ShowGhostSetting();
}

void BestPulls::Update() {
  if (window && window->activeSelf() && Input::GetKeyDown(KeyCode::escape)) Close();
}

// The garage's screens below are switched off, so nothing under this one takes a click.
void BestPulls::Cover(bool covered) {
  GarageScreens* s = screens.get();
  if (!s) return;
  for (Ref<ScreenGroup>* group : {&s->main_menu, &s->career})
    if (*group) (*group)->gameObject().SetActive(!covered);
}

void BestPulls::ShowGhostSetting() {
  if (ghost_button)
    ghost_button->label = GhostWanted() ? "GHOST OF BEST: ON" : "GHOST OF BEST: OFF";
}

void BestPulls::Fill() {
  ReplayStore* store = ReplayStore::Current();
  for (int i = 0; i < kRows; ++i) {
    const size_t index = static_cast<size_t>(page * kRows + i);
    const bool used = index < pulls.size();
    SetShown(rows[i], used);
    if (!used) {
      SetShown(buttons[i], false);
      // Skips the rest because `index` lies beyond both vectors on a partly filled page.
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

ScreenOperations BestPulls::Operations() {
  // The operations capture this handle instead of `this`, and each tests it before use.
  Ref<BestPulls> b(this);
  ScreenOperations ops;
  ops["OpenBestPulls"] = [b] {
    if (b) b->Open();
  };
  ops["CloseBestPulls"] = [b] {
    if (b) b->Close();
  };
  ops["PreviousBestPulls"] = [b] {
    if (b) b->Page(-1);
  };
  ops["NextBestPulls"] = [b] {
    if (b) b->Page(1);
  };
  ops["ToggleGhost"] = [b] {
    if (b) b->ToggleGhost();
  };
  // Operation names count from 1 while Play takes a row from 0: "PlayBestPull1" plays row 0 of the
  // current page.
  for (int i = 0; i < kRows; ++i)
    ops["PlayBestPull" + std::to_string(i + 1)] = [b, i] {
      if (b) b->Play(i);
    };
  return ops;
}

}  // namespace fp
