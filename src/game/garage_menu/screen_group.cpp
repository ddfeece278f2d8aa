/*
 * Builds a garage screen from its layout spec, then keeps its widgets moving and fading with its
 * frame. BuildScreen puts the group and an optional tween on the frame's object and the widgets
 * under a separate content object. FinishScreen comes after it, because Capture can only record
 * widgets that already exist. From then on the tween drives the frame alone, and LateUpdate
 * carries the frame's change over to the recorded widgets.
 */
#include "game/garage_menu/screen_group.h"

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/ui/widgets.h"

#include <cmath>
#include <map>
#include <string_view>

namespace fp {

// Records the layout's resting places, so it must run before the tween moves the frame. The layer
// depth is added to each widget's own, so a second call would add it again.
void ScreenGroup::Capture(int depth) {
  followers_.clear();
  fades_ = dynamic_cast<TweenAlpha*>(tween.get()) != nullptr;
  if (UIWidget* f = frame.get()) {
    frame_rect_ = f->rect;
    // LateUpdate divides by this, so a frame laid out at alpha 0 counts as 1.
    frame_alpha_ = f->alpha > 0 ? f->alpha : 1;
    f->depth += depth;
  }
  if (!content) return;
  const UIWidget::Anchor anchor = frame ? frame->anchor : UIWidget::Anchor::top_left;
  for (UIWidget* w : content->GetComponentsInChildren<UIWidget>(true)) {
    // A slider places its own thumb.
    const Transform* parent = w->transform().parent();
    if (parent && parent->gameObject().GetComponent<UISlider>()) continue;
    w->depth += depth;
    w->anchor = anchor;
    followers_.push_back({w, w->rect, w->alpha});
  }
}

// A playing tween counts as shown, so a closing screen stays up until it comes to rest at
// hidden_at.
bool ScreenGroup::shown() const {
  const Tween* t = tween.get();
  if (!t || t->isPlaying()) return true;
  return std::abs(t->factor() - hidden_at) > 0.001f;
}

void ScreenGroup::LateUpdate() {
  UIWidget* f = frame.get();
  if (!f) return;
  // Offsets are taken from the captured rects, so nothing accumulates: a frame captured at x 100
  // and now at 40 gives -60, and a widget captured at 300 goes to 240.
  const float dx = f->rect.x - frame_rect_.x;
  const float dy = f->rect.y - frame_rect_.y;
  const float fade = f->alpha / frame_alpha_;
  for (Follower& follower : followers_) {
    UIWidget* w = follower.widget.get();
    if (!w) continue;
    w->rect.x = follower.rect.x + dx;
    w->rect.y = follower.rect.y + dy;
    // Only a fading screen sets its widgets' alpha; elsewhere widgets keep their own (the
    // upgrade blocks are filled or empty by theirs).
    if (fades_) w->alpha = follower.alpha * fade;
  }
  // Only the content is deactivated; the frame's object carries this component and stays active.
  const bool visible = shown() && !suppressed;
  if (GameObject* c = content.get(); c && c->activeSelf() != visible) c->SetActive(visible);
  // A covered screen's own panel goes too; a sliding or fading one still draws as it moves.
  if (UIWidget* w = frame.get(); w && w->enabled() == suppressed) w->SetEnabled(!suppressed);
}

ScreenGroup* BuildScreen(const ScreenSpec& spec, GameObject& parent,
                         const ScreenOperations& operations, const std::string& file,
                         BuiltWidgets& made) {
  WidgetSpec frame_spec = spec.frame;
  // Built active whatever the spec says; FinishScreen applies the spec's own state last.
  frame_spec.active = true;
  GameObject* frame_object = BuildWidget(frame_spec, parent, operations, file);
  made.Add(spec.frame.name, frame_object);
  GameObject* content =
      SceneManager::GetActiveScene().CreateGameObject("Content", &frame_object->transform());
  auto* group = frame_object->AddComponent<ScreenGroup>();
  group->frame = frame_object->GetComponent<UIWidget>();
  group->content = content;
  group->hidden_at = spec.hidden_at;
  // A slide wins when the spec gives both a slide and a fade.
  if (spec.slide_from && spec.slide_to) {
    auto* slide = frame_object->AddComponent<TweenPosition>();
    slide->from = *spec.slide_from;
    slide->to = *spec.slide_to;
    slide->duration = 0.3f;
    group->tween = slide;
  } else if (spec.fade) {
    auto* fade = frame_object->AddComponent<TweenAlpha>();
    fade->from = 0;
    fade->to = 1;
    fade->duration = *spec.fade;
    group->tween = fade;
  }
  BuildWidgets(spec.widgets, *content, operations, file, made);
  return group;
}

void FinishScreen(ScreenGroup& group, const ScreenSpec& spec, const std::string& file) {
  static const std::map<std::string_view, int> kLayers = {{"base", kBaseDepth},
                                                          {"upgrade", kUpgradeDepth},
                                                          {"modal", kModalDepth},
                                                          {"loading", kLoadingDepth}};
  const auto layer = kLayers.find(spec.layer);
  if (layer == kLayers.end())
    throw ScreenLayoutError(file + ":" + std::to_string(spec.frame.line) + ": screen '" +
                            spec.frame.name + "': key 'layer': unknown layer '" + spec.layer +
                            "' (base, upgrade, modal or loading)");
  group.Capture(layer->second);
  if (Tween* tween = group.tween.get()) tween->SetFactor(0);
  group.LateUpdate();
  group.gameObject().SetActive(spec.frame.active);
}

}  // namespace fp
