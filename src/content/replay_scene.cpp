/*
 * Adds recording and playback to a track scene that has just been built. A recording given to
 * SetPendingReplay waits in one process-wide slot, beside the direct pull that sets the scene up
 * with the same vehicle and level, so both must be set before the track scene loads.
 * AddReplayParts empties the slot and builds the viewer with its controls; if the slot was empty
 * it builds the recorder, ghost, distance bar and results buttons of a normal pull. Two components
 * copy state into the widgets in LateUpdate, while clicks travel back to the viewer or the
 * recorder through Ref handles.
 */
#include "content/replay_scene.h"

#include "content/track_scene.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/ui/palette.h"
#include "engine/ui/widgets.h"
#include "game/career/scene_controller.h"
#include "game/common/format.h"
#include "game/common/units.h"
#include "game/pull/controller.h"
#include "game/pull/pull_coach.h"
#include "game/replay/ghost.h"
#include "game/replay/replay_recorder.h"
#include "game/replay/replay_store.h"
#include "game/replay/replay_viewer.h"
#include "game/replay/telemetry_view.h"

#include <algorithm>
#include <utility>

namespace fp {
namespace {

namespace pal = palette;
using Anchor = UIWidget::Anchor;

struct PendingReplay {
  Replay replay;
  bool quit_on_back = false;
};

// A function-local static is built on first use, so the slot does not depend on the order in which
// other statics are initialised. SetPendingReplay fills it and AddReplayParts takes from it.
std::optional<PendingReplay>& Pending() {
  static std::optional<PendingReplay> pending;
  return pending;
}

DirectPull DirectPullFor(const Replay& replay) {
  DirectPull pull;
  pull.vehicle_id = replay.vehicle;
  pull.level = replay.level;
  pull.night = replay.night;
  // The indoor flag counts at these two levels only: a recording marked indoor at another level is
  // set up outdoors.
  pull.indoor = replay.indoor && (replay.level == "National" || replay.level == "Grand National");
  return pull;
}

void HideDrivingButtons(Controller& c);

// Keeps the controls bar in step with the viewer: the play button's word, the scrub bar's
// place (unless the player is dragging it) and the status line. The driving screen's own
// controls are hidden once, in the first late update: the pull controller's Start shows its
// pedal sliders after the scene is built, and every Start of a frame runs before its LateUpdates.
class ReplayControls : public Component {
 public:
  Ref<ReplayViewer> viewer;
  Ref<UIButton> play;
  Ref<UISlider> scrub;
  Ref<UILabel> status;
  Ref<GameObject> telemetry;

  void LateUpdate() override {
    ReplayViewer* v = viewer.get();
    if (!v) return;
    // Tried each frame until the viewer has a controller. The flag is then set even if there was
    // no pulling interface to hide anything in.
    if (!driving_hidden_ && v->controller) {
      HideDrivingButtons(*v->controller);
      driving_hidden_ = true;
    }
    if (play) play->label = v->clock.playing ? "PAUSE" : "PLAY";
    // The slider works in fractions of the recording: 3 s into 12 s gives 0.25. A duration of zero
    // gives 0 instead of a division by zero.
    if (scrub && !scrub->dragging())
      scrub->SetValue(v->clock.duration > 0 ? v->clock.t / v->clock.duration : 0);
    if (status) status->text = v->StatusText();
    // Compared first, so SetActive is called only when the viewer's flag has changed.
    if (telemetry && telemetry->activeSelf() != v->show_telemetry)
      telemetry->SetActive(v->show_telemetry);
  }

 private:
  bool driving_hidden_ = false;
};

// The controls stand in a column on the right, clear of the gauges along the bottom; the scrub
// bar and the clock run across the top under the distance panel.
constexpr float kColumnX = 1920 - pal::kMargin - 300;
// With the gap of 12 that row() adds, one row takes 94.
constexpr float kRowHeight = 82;

UIButton* Button(GameObject& parent, const char* name, Rect rect, const char* text,
                 std::function<void()> on_click, Color fill = pal::kButton) {
  auto* button = AddWidget<UIButton>(parent, name, rect);
  pal::StyleButton(*button, fill);
  button->anchor = Anchor::top_right;
  button->label = text;
  button->style.size = 34;
  button->onClick = std::move(on_click);
  return button;
}

// The driving screen's own controls give way to the viewer's: its camera, hints and pause
// buttons, the pedal sliders (nothing is driven in a replay) and the first-pull coach.
void HideDrivingButtons(Controller& c) {
  if (!c.pulling_interface) return;
  constexpr std::string_view kDrivingControls[] = {"SwitchCamerasButton", "HintsButton",
                                                   "PauseButton",         "ClutchSlider",
                                                   "ThrottleSlider",      "CoachPrompt"};
  // Only direct children are matched, and by exact name, so a control that is renamed or nested
  // deeper stays visible until this list follows.
  for (Transform* child : c.pulling_interface->transform().children()) {
    const std::string& name = child->gameObject().name();
    if (std::find(std::begin(kDrivingControls), std::end(kDrivingControls), name) !=
        std::end(kDrivingControls))
      child->gameObject().SetActive(false);
  }
  // The coach is a component on the controller's own object, so hiding its prompt above does not
  // stop it.
  if (auto* coach = c.gameObject().GetComponent<PullCoach>()) coach->SetEnabled(false);
}

// Lays out the button column, the scrub strip and the telemetry overlay, then hands the widgets to
// ReplayControls, which keeps them current. The viewer's replay must already be filled in: the
// best pull is looked up by its vehicle and level, and the overlay keeps a pointer to it.
void BuildControls(Scene& scene, ReplayViewer& viewer) {
  GameObject* root = scene.CreateGameObject("ReplayControls");
  // The panel is 8 * 94 + 84 = 836 high and runs from 24 to 860. The six button rows start at 100,
  // and the key list below them ends at 828.
  auto* column = AddWidget<UIPanel>(*root, "ReplayColumn",
                                    {kColumnX - 16, 24, 332, 8 * (kRowHeight + 12) + 84});
  pal::StylePanel(*column);
  column->anchor = Anchor::top_right;
  auto* title = AddWidget<UILabel>(*root, "ReplayTitle", {kColumnX, 30, 300, 60});
  title->anchor = Anchor::top_right;
  title->style = pal::Text(pal::kBody, pal::kAccent, TextAlign::center, true);
  title->text = "REPLAY";

  // The click handlers outlive this call, so they hold a Ref and ask it for the viewer at each
  // click; when it gives null the click does nothing.
  Ref<ReplayViewer> v(&viewer);
  auto call = [v](void (ReplayViewer::*op)()) {
    return [v, op] {
      if (ReplayViewer* shown = v.get()) (shown->*op)();
    };
  };
  auto step = [v](int frames) {
    return [v, frames] {
      if (ReplayViewer* shown = v.get()) shown->StepFrames(frames);
    };
  };
  float y = 100;
  // Returns the top of the current row and moves on to the next: 100, 194, 288 and so on. Call it
  // once per row; buttons that share a row reuse the stored result.
  auto row = [&] {
    const float at = y;
    y += kRowHeight + 12;
    return at;
  };
  float r = row();
  Button(*root, "ReplayBackFrame", {kColumnX, r, 70, kRowHeight}, "<", step(-1));
  auto* play = Button(*root, "ReplayPlay", {kColumnX + 80, r, 140, kRowHeight}, "PAUSE",
                      call(&ReplayViewer::TogglePlay), pal::kGo);
  Button(*root, "ReplayNextFrame", {kColumnX + 230, r, 70, kRowHeight}, ">", step(1));
  r = row();
  Button(*root, "ReplaySlower", {kColumnX, r, 145, kRowHeight}, "SLOWER",
         call(&ReplayViewer::Slower));
  Button(*root, "ReplayFaster", {kColumnX + 155, r, 145, kRowHeight}, "FASTER",
         call(&ReplayViewer::Faster));
  Button(*root, "ReplayCamera", {kColumnX, row(), 300, kRowHeight}, "CAMERA",
         call(&ReplayViewer::NextCamera));
  Button(*root, "ReplayOrbit", {kColumnX, row(), 300, kRowHeight}, "FREE ORBIT",
         call(&ReplayViewer::FreeOrbit));
  Button(*root, "ReplayTelemetry", {kColumnX, row(), 300, kRowHeight}, "TELEMETRY",
         call(&ReplayViewer::ToggleTelemetry));
  Button(*root, "ReplayBack", {kColumnX, row(), 300, kRowHeight}, "BACK", call(&ReplayViewer::Back),
         pal::kDanger);
  auto* keys = AddWidget<UILabel>(*root, "ReplayKeys", {kColumnX, y, 300, 2 * kRowHeight});
  keys->anchor = Anchor::top_right;
  keys->style = pal::Text(22, pal::kTextDim, TextAlign::center, false);
  keys->text =
      "SPACE play   LEFT/RIGHT frame\nUP/DOWN speed   PGUP/DN 5 s\nC camera  O orbit  T telemetry";

  auto* strip = AddWidget<UIPanel>(*root, "ReplayScrubPanel", {380, 262, 1160, 110});
  pal::StylePanel(*strip);
  strip->anchor = Anchor::top;
  auto* scrub = AddWidget<UISlider>(*root, "ReplayScrub", {410, 278, 1100, 40});
  pal::StyleSlider(*scrub);
  scrub->anchor = Anchor::top;
  // Only a drag seeks. ReplayControls writes the playing position into this same slider, and that
  // must not come back as a request to scrub.
  scrub->onValueChanged = [v, scrub](float value) {
    if (ReplayViewer* shown = v.get(); shown && scrub->dragging()) shown->Scrub(value);
  };
  auto* status = AddWidget<UILabel>(*root, "ReplayStatus", {410, 322, 1100, 44});
  status->anchor = Anchor::top;
  status->style = pal::Text(pal::kSmall, pal::kText, TextAlign::center, true);

  GameObject* telemetry_object = scene.CreateGameObject("ReplayTelemetry", &root->transform());
  auto* telemetry = telemetry_object->AddComponent<TelemetryView>();
  // Borrowed from the viewer, not copied, so the viewer has to live as long as the overlay draws
  // from it.
  telemetry->pull = &viewer.replay;
  // Asked for anew at each call, so the cursor follows the clock; -1 stands for a viewer that is
  // gone.
  telemetry->cursor_t = [v] { return v ? v->clock.t : -1.0f; };
  // The best pull is left out when it is the recording being watched, recognised by the same time
  // of recording and the same distance. Otherwise a record pull would be compared with itself.
  if (ReplayStore* store = ReplayStore::Current())
    if (std::optional<Replay> best = store->Best(viewer.replay.vehicle, viewer.replay.level);
        best && !(best->recorded_at == viewer.replay.recorded_at &&
                  best->distance_ft == viewer.replay.distance_ft))
      telemetry->SetBest(std::move(*best));
  telemetry_object->SetActive(false);

  auto* controls = root->AddComponent<ReplayControls>();
  controls->viewer = v;
  controls->play = play;
  controls->scrub = scrub;
  controls->status = status;
  controls->telemetry = telemetry_object;
}

// The pull's links to its recording: the distance bar with the best pull's mark on the driving
// screen, and REPLAY and TELEMETRY on the results card once the recording is kept. Neither
// button shows while a pull-off waits, which a replay would otherwise cut short.
class PullReplayLinks : public Component {
 public:
  Ref<Controller> controller;
  Ref<ReplayRecorder> recorder;
  Ref<UIProgressBar> bar;
  Ref<UIPanel> best_mark;
  Ref<UILabel> best_label;
  float bar_feet = 350;  // ft at the bar's end
  // Zero means there is no best pull, and the label's colour is then left alone.
  float best_feet = 0;
  Ref<GameObject> replay_button, telemetry_button;
  Ref<GameObject> telemetry;  // the overlay, with its TelemetryView
  bool telemetry_filled = false;

  // Swaps the overlay and the results card, so that one hides as the other shows. The view is
  // filled at the first opening after the recording is finished; a request before that leaves the
  // card up and the overlay hidden.
  void ShowTelemetry(bool shown) {
    Controller* c = controller.get();
    if (!c || !telemetry) return;
    if (shown && !telemetry_filled && recorder && recorder->finished()) {
      auto* view = telemetry->GetComponent<TelemetryView>();
      // Points into the recorder's own recording, which must therefore stay in place while the
      // overlay is in use.
      view->pull = &*recorder->finished();
      telemetry_filled = true;
    }
    telemetry->SetActive(shown && telemetry_filled);
    SetShown(c->pull_results_menu, !(shown && telemetry_filled));
  }

  void LateUpdate() override {
    Controller* c = controller.get();
    if (!c) return;
    if (bar) {
      // With the bar ending at 350 ft, 175 ft fills half of it and anything past the end stays at
      // 1. The label changes colour as soon as the best distance is equalled.
      const float feet = MetresToFeet(c->SledZ());
      bar->value = std::clamp(feet / bar_feet, 0.0f, 1.0f);
      if (best_label && best_feet > 0)
        best_label->style.color = feet >= best_feet ? pal::kGo : pal::kTextDim;
    }
    // Worked out every frame, so both buttons also disappear again if the pull-off button comes up
    // later.
    const bool ready =
        recorder && recorder->finished() && !(c->pulloff_button && c->pulloff_button->activeSelf());
    SetShown(replay_button, ready);
    SetShown(telemetry_button, ready);
  }
};

// Centred on a width of 1920: 650 on the left, 620 of bar and 650 on the right.
constexpr float kBarX = 650, kBarY = 194, kBarWidth = 620, kBarHeight = 16;

// Without a best pull the bar stands alone and keeps its default end of 350 ft.
void BuildDistanceBar(PullReplayLinks& links, Controller& c, const std::optional<Replay>& best) {
  if (!c.pulling_interface) return;
  GameObject& drive = *c.pulling_interface;
  auto* bar = AddWidget<UIProgressBar>(drive, "DistanceBar", {kBarX, kBarY, kBarWidth, kBarHeight});
  bar->anchor = Anchor::top;
  bar->cornerRadius = 8;
  bar->fill = pal::kText;
  links.bar = bar;
  if (!best) return;
  links.best_feet = best->distance_ft;
  // Leaves 15 percent of room beyond the best pull, but never ends below 350 ft. A best of 400 ft
  // gives a bar of 460 ft with the mark at 650 + 620 * 400 / 460, about 1189; a best of 300 ft
  // would give 345, so 350 is used.
  links.bar_feet = std::max(350.0f, best->distance_ft * 1.15f);
  const float x = kBarX + kBarWidth * best->distance_ft / links.bar_feet;
  auto* mark = AddWidget<UIPanel>(drive, "BestPullMark", {x - 3, kBarY - 8, 6, kBarHeight + 16});
  mark->anchor = Anchor::top;
  mark->background = pal::kAccent;
  mark->depth = -1;
  links.best_mark = mark;
  auto* label = AddWidget<UILabel>(drive, "BestPullLabel", {x - 150, kBarY + 14, 300, 34});
  label->anchor = Anchor::top;
  label->style = pal::Text(24, pal::kTextDim, TextAlign::center, true);
  label->style.shadow = true;
  label->text = "BEST " + FormatF1(best->distance_ft) + " FT";
  links.best_label = label;
}

// Builds what a normal pull needs. The best recording is used three times, by the ghost, the
// distance bar and the telemetry overlay, and any of these can do without it.
void BuildPullParts(Scene& scene, Controller& controller) {
  GameObject* object = scene.CreateGameObject("ReplayRecorder");
  auto* recorder = object->AddComponent<ReplayRecorder>();
  recorder->controller = &controller;

  // The best pull so far, read before this one is kept: the ghost and the comparison.
  std::optional<Replay> best;
  const SceneController* sc = FindSceneController();
  if (ReplayStore* store = ReplayStore::Current(); store && sc)
    best = store->Best(sc->vehicle_to_pull, sc->competition_level);
  if (best && GhostWanted()) {
    GameObject* ghost_object = scene.CreateGameObject("Ghost");
    auto* ghost = ghost_object->AddComponent<GhostVehicle>();
    ghost->controller = &controller;
    ghost->best = *best;
  }

  auto* links = object->AddComponent<PullReplayLinks>();
  links->controller = &controller;
  links->recorder = recorder;
  BuildDistanceBar(*links, controller, best);

  GameObject* telemetry_object = scene.CreateGameObject("ResultsTelemetry");
  auto* telemetry = telemetry_object->AddComponent<TelemetryView>();
  telemetry->panel = {120, 40, 1680, 880};
  telemetry->panel_anchor = Anchor::center;
  // This moves the recording out of best, so the ghost and the distance bar, which read it, have
  // to be built before.
  if (best) telemetry->SetBest(std::move(*best));
  Ref<PullReplayLinks> l(links);
  UIButton* close = AddWidget<UIButton>(*telemetry_object, "TelemetryClose", {760, 940, 400, 110});
  pal::StyleButton(*close);
  close->anchor = Anchor::center;
  close->label = "CLOSE";
  close->onClick = [l] {
    if (l) l->ShowTelemetry(false);
  };
  telemetry_object->SetActive(false);
  links->telemetry = telemetry_object;

  // Recording, ghost and distance bar work without a results card; only the two buttons below need
  // one.
  if (!controller.pull_results_menu) return;
  GameObject& card = *controller.pull_results_menu;
  Ref<ReplayRecorder> r(recorder);
  UIButton* replay = AddWidget<UIButton>(card, "ReplayButton", {390, 84, 250, 76});
  pal::StyleButton(*replay);
  replay->anchor = Anchor::center;
  replay->label = "REPLAY";
  replay->style.size = 34;
  // The recording is passed by value, so the viewer gets its own copy and does not depend on this
  // scene's recorder once the next scene loads.
  replay->onClick = [r] {
    if (r && r->finished()) OpenReplayViewer(*r->finished());
  };
  UIButton* chart = AddWidget<UIButton>(card, "TelemetryButton", {1280, 84, 250, 76});
  pal::StyleButton(*chart);
  chart->anchor = Anchor::center;
  chart->label = "TELEMETRY";
  chart->style.size = 34;
  chart->onClick = [l] {
    if (l) l->ShowTelemetry(true);
  };
  links->replay_button = &replay->gameObject();
  links->telemetry_button = &chart->gameObject();
  // Both stay hidden until PullReplayLinks finds the recording finished.
  replay->gameObject().SetActive(false);
  chart->gameObject().SetActive(false);
}

}  // namespace

void SetPendingReplay(std::optional<Replay> replay, bool quit_on_back) {
  if (!replay) {
    Pending().reset();
    SetDirectPull(std::nullopt);
    return;
  }
  // The direct pull is derived first, because the next line moves the recording away. Slot and
  // direct pull are set and cleared together, so that the scene and the recording agree.
  SetDirectPull(DirectPullFor(*replay));
  Pending() = PendingReplay{std::move(*replay), quit_on_back};
}

// Checks the same direct pull that SetPendingReplay would set, so the answer holds for the scene
// that would be built.
std::string CheckReplayCanPlay(const Replay& replay) {
  const std::string problem = CheckDirectPull(DirectPullFor(replay));
  return problem.empty() ? problem : "the recorded pull cannot be shown: " + problem;
}

void OpenReplayViewer(Replay replay) {
  // The slot must be filled before the load, as the track scene's build looks there to choose
  // between viewer and pull.
  SetPendingReplay(std::move(replay));
  SceneManager::LoadScene("Track2");
}

void AddReplayParts(Scene& scene, Controller& controller) {
  // Taking the recording empties the slot, so the next track scene is an ordinary pull again
  // unless another replay is set.
  std::optional<PendingReplay> pending = std::exchange(Pending(), std::nullopt);
  if (!pending) {
    BuildPullParts(scene, controller);
    return;
  }
  // A replay is never a pull-off, whatever the last pull called.
  if (SceneController* sc = FindSceneController()) sc->pulloff_round = false;
  GameObject* object = scene.CreateGameObject("ReplayViewer");
  auto* viewer = object->AddComponent<ReplayViewer>();
  viewer->controller = &controller;
  // Has to come before BuildControls, which reads the recording and keeps its address.
  viewer->replay = std::move(pending->replay);
  if (pending->quit_on_back)
    viewer->on_back = [] { Application::Quit(); };
  else
    viewer->on_back = [] { SceneManager::LoadScene("Garage"); };
  BuildControls(scene, *viewer);
}

}  // namespace fp
