#include "content/replay_scene.h"

#include "content/track_scene.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/ui/palette.h"
#include "engine/ui/widgets.h"
#include "game/career/scene_controller.h"
#include "game/pull/controller.h"
#include "game/replay/replay_recorder.h"
#include "game/replay/replay_viewer.h"
#include "game/replay/telemetry_view.h"
#include "game/replay/replay_store.h"

#include <utility>

namespace fp {
namespace {

namespace pal = palette;
using Anchor = UIWidget::Anchor;

struct PendingReplay {
  Replay replay;
  bool quit_on_back = false;
};

std::optional<PendingReplay>& Pending() {
  static std::optional<PendingReplay> pending;
  return pending;
}

DirectPull DirectPullFor(const Replay& replay) {
  DirectPull pull;
  pull.vehicle_id = replay.vehicle;
  pull.level = replay.level;
  pull.night = replay.night;
  pull.indoor = replay.indoor && (replay.level == "National" || replay.level == "Grand National");
  return pull;
}

// Keeps the controls bar in step with the viewer: the play button's word, the scrub bar's
// place (unless the player is dragging it) and the status line.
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
    if (play) play->label = v->clock.playing ? "PAUSE" : "PLAY";
    if (scrub && !scrub->dragging())
      scrub->SetValue(v->clock.duration > 0 ? v->clock.t / v->clock.duration : 0);
    if (status) status->text = v->StatusText();
    if (telemetry && telemetry->activeSelf() != v->show_telemetry)
      telemetry->SetActive(v->show_telemetry);
  }
};

UIButton* Button(GameObject& parent, const char* name, float x, float width, const char* text,
                 std::function<void()> on_click, Color fill = pal::kButton) {
  auto* button = AddWidget<UIButton>(parent, name, {x, -150, width, 96});
  pal::StyleButton(*button, fill);
  button->anchor = Anchor::bottom;
  button->label = text;
  button->onClick = std::move(on_click);
  return button;
}

void BuildControls(Scene& scene, ReplayViewer& viewer) {
  GameObject* root = scene.CreateGameObject("ReplayControls");
  auto* bar = AddWidget<UIPanel>(*root, "ReplayBar", {-940, -270, 1880, 250});
  pal::StylePanel(*bar);
  bar->anchor = Anchor::bottom;
  bar->depth = 5;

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
  auto* scrub = AddWidget<UISlider>(*root, "ReplayScrub", {-900, -250, 1800, 60});
  pal::StyleSlider(*scrub);
  scrub->anchor = Anchor::bottom;
  scrub->onValueChanged = [v, scrub](float value) {
    if (ReplayViewer* shown = v.get(); shown && scrub->dragging()) shown->Scrub(value);
  };
  const float w = 160, gap = 14;
  float x = -900;
  auto next = [&](float width) {
    const float at = x;
    x += width + gap;
    return at;
  };
  Button(*root, "ReplayBackFrame", next(w * 0.6f), w * 0.6f, "<", step(-1));
  auto* play = Button(*root, "ReplayPlay", next(w), w, "PAUSE", call(&ReplayViewer::TogglePlay),
                      pal::kGo);
  Button(*root, "ReplayNextFrame", next(w * 0.6f), w * 0.6f, ">", step(1));
  Button(*root, "ReplaySlower", next(w), w, "SLOWER", call(&ReplayViewer::Slower));
  Button(*root, "ReplayFaster", next(w), w, "FASTER", call(&ReplayViewer::Faster));
  Button(*root, "ReplayCamera", next(w), w, "CAMERA", call(&ReplayViewer::NextCamera));
  Button(*root, "ReplayOrbit", next(w), w, "ORBIT", call(&ReplayViewer::FreeOrbit));
  Button(*root, "ReplayTelemetry", next(w * 1.4f), w * 1.4f, "TELEMETRY",
         call(&ReplayViewer::ToggleTelemetry));
  Button(*root, "ReplayBack", next(w), w, "BACK", call(&ReplayViewer::Back), pal::kDanger);
  auto* status = AddWidget<UILabel>(*root, "ReplayStatus", {x, -150, 900 - x, 96});
  status->anchor = Anchor::bottom;
  status->style = {.size = pal::kSmall, .color = pal::kText, .align = TextAlign::right};

  GameObject* telemetry_object = scene.CreateGameObject("ReplayTelemetry", &root->transform());
  auto* telemetry = telemetry_object->AddComponent<TelemetryView>();
  telemetry->pull = &viewer.replay;
  telemetry->cursor_t = [v] { return v ? v->clock.t : -1.0f; };
  if (ReplayStore* store = ReplayStore::Current())
    if (std::optional<Replay> best = store->Best(viewer.replay.vehicle, viewer.replay.level))
      telemetry->SetBest(std::move(*best));
  telemetry_object->SetActive(false);

  auto* controls = root->AddComponent<ReplayControls>();
  controls->viewer = v;
  controls->play = play;
  controls->scrub = scrub;
  controls->status = status;
  controls->telemetry = telemetry_object;
}

}  // namespace

void SetPendingReplay(std::optional<Replay> replay, bool quit_on_back) {
  if (!replay) {
    Pending().reset();
    SetDirectPull(std::nullopt);
    return;
  }
  SetDirectPull(DirectPullFor(*replay));
  Pending() = PendingReplay{std::move(*replay), quit_on_back};
}

std::string CheckReplayCanPlay(const Replay& replay) {
  const std::string problem = CheckDirectPull(DirectPullFor(replay));
  return problem.empty() ? problem : "the recorded pull cannot be shown: " + problem;
}

void OpenReplayViewer(Replay replay) {
  SetPendingReplay(std::move(replay));
  SceneManager::LoadScene("Track2");
}

void AddReplayParts(Scene& scene, Controller& controller) {
  std::optional<PendingReplay> pending = std::exchange(Pending(), std::nullopt);
  if (!pending) {
    GameObject* object = scene.CreateGameObject("ReplayRecorder");
    object->AddComponent<ReplayRecorder>()->controller = &controller;
    return;
  }
  // A replay is never a pull-off, whatever the last pull called.
  if (SceneController* sc = FindSceneController()) sc->pulloff_round = false;
  GameObject* object = scene.CreateGameObject("ReplayViewer");
  auto* viewer = object->AddComponent<ReplayViewer>();
  viewer->controller = &controller;
  viewer->replay = std::move(pending->replay);
  if (pending->quit_on_back)
    viewer->on_back = [] { Application::Quit(); };
  else
    viewer->on_back = [] { SceneManager::LoadScene("Garage"); };
  BuildControls(scene, *viewer);
}

}  // namespace fp
