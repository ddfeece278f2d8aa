#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "game/replay/replay.h"

#include <optional>
#include <vector>

namespace fp {

class Controller;
class Wheel;

// Records the pull of the track scene once per physics step, from the moment the driving
// screen comes up (or the pull leaves the line) until the results, and keeps it in the
// replay store in the frame after the results appeared. Put one in the track scene; it finds
// the pull by the tag "Controller".
class ReplayRecorder : public Component {
 public:
  Ref<Controller> controller;
  bool keep_in_store = true;  // off: the recording is only held here (a test, a tool)

  void FixedUpdate() override;
  void Update() override;

  bool recording() const { return recording_; }
  // The finished recording, once the results are out.
  const std::optional<Replay>& finished() const { return finished_; }
  int64_t stored_id() const { return stored_id_; }  // 0 when not stored

 private:
  bool FindController();
  bool ScreenIsUp(const Controller& c) const;
  ReplayFrame Sample(const Controller& c);
  void NoteEvents(const Controller& c, const ReplayFrame& frame);
  void Finish(Controller& c);

  Replay replay_;
  bool recording_ = false;
  double start_time_ = 0;
  std::optional<Replay> finished_;
  int64_t stored_id_ = 0;
  ReplayStatus last_status_ = ReplayStatus::idle;
  // The recorded vehicle's wheels, found once: a search of its whole hierarchy every
  // physics step was a sixth of a headless pull's instructions.
  std::vector<Ref<Wheel>> wheels_;
  Ref<GameObject> wheels_of_;
};

// Why a pull ended, in a few words: the end-of-pull message's first line ("OUT OF BOUNDS",
// "No Boost Built" ...), else "stopped".
std::string EndReason(const Controller& c);

}  // namespace fp
