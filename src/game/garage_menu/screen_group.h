#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/ui/screen_layout.h"

#include <string>
#include <vector>

namespace fp {

class GameObject;
class Tween;
class UIWidget;

// One screen: a frame widget that its tween slides or fades, and the screen's widgets under a
// "Content" child that follow the frame. The content is switched off while the screen is at
// the hidden end of its tween, or while another screen covers it, so nothing hidden can be
// clicked.
class ScreenGroup : public Component {
 public:
  Ref<UIWidget> frame;
  Ref<Tween> tween;     // none: shown whenever the object is active
  float hidden_at = 0;  // the tween's factor at which the screen is hidden
  Ref<GameObject> content;
  bool suppressed = false;  // another screen lies over this one

  // Takes the laid-out rects and alphas of the frame and of every content widget as the
  // places they follow the frame from, and puts them at `depth` (lower depths draw on top).
  void Capture(int depth);
  bool shown() const;
  void LateUpdate() override;

 private:
  struct Follower {
    Ref<UIWidget> widget;
    Rect rect;
    float alpha = 1;
  };
  std::vector<Follower> followers_;
  Rect frame_rect_;
  bool fades_ = false;
  float frame_alpha_ = 1;
};

// Depths of the garage's layers (lower draws on top).
inline constexpr int kBaseDepth = 0;
inline constexpr int kUpgradeDepth = -5;
inline constexpr int kModalDepth = -20;
inline constexpr int kLoadingDepth = -30;
inline constexpr int kMessageDepth = -40;
inline constexpr int kFocusDepth = -50;

// A screen of a layout made under `parent`: its frame, its content and widgets, the slide or
// fade its spec asks for. The widgets made are added to `made`. Call FinishScreen once the
// game has added what it makes itself.
ScreenGroup* BuildScreen(const ScreenSpec& spec, GameObject& parent,
                         const ScreenOperations& operations, const std::string& file,
                         BuiltWidgets& made);
// Takes the screen's layout, puts it at its layer's depth and at the start of its tween, and
// shows it or not as its spec says. Throws ScreenLayoutError for an unknown layer.
void FinishScreen(ScreenGroup& group, const ScreenSpec& spec, const std::string& file);

}  // namespace fp
