/*
 * Keeps a component's enabled flag and runs its routines; name, tag and transform come from its
 * object, which must be set by then. StartRoutine runs a routine to its first wait and queues the
 * rest, and ResumeRoutines ticks that queue. Both check the state again afterwards, because a
 * routine's code may stop routines, deactivate the object or ask for its destruction.
 */
#include "engine/core/component.h"

#include "engine/core/game_object.h"
#include "engine/core/scene.h"

#include <algorithm>

namespace fp {

Component::~Component() = default;

Transform& Component::transform() const {
  return game_object_->transform();
}
const std::string& Component::name() const {
  return game_object_->name();
}
const std::string& Component::tag() const {
  return game_object_->tag();
}
bool Component::CompareTag(std::string_view tag) const {
  return game_object_->CompareTag(tag);
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (game_object_) World::Get().Refresh(*this);
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && game_object_ && game_object_->activeInHierarchy();
}

RoutineId Component::StartRoutine(Routine routine) {
  if (!routine.valid() || destroy_pending_ || !game_object_ || !game_object_->activeInHierarchy())
    return 0;
  const RoutineId id = next_routine_id_++;
  // While Begin runs, the routine is not in the list, so StopAllRoutines cannot remove it. A
  // changed epoch shows that it was called, and the routine is then not queued, though its id is
  // still returned.
  const uint32_t epoch = stop_epoch_;
  routine.Begin();
  // It may have finished already, or asked for every routine to stop while it ran.
  if (routine.done() || epoch != stop_epoch_ || destroy_pending_ ||
      !game_object_->activeInHierarchy())
    return id;
  routines_.push_back({id, std::move(routine)});
  if (!routine_holder_) World::Get().NoteRoutines(*this);
  return id;
}

void Component::StopRoutine(RoutineId id) {
  std::erase_if(routines_, [id](const Running& r) { return r.id == id; });
}

void Component::StopAllRoutines() {
  ++stop_epoch_;
  routines_.clear();
}

bool Component::IsRoutineRunning(RoutineId id) const {
  return std::any_of(routines_.begin(), routines_.end(),
                     [id](const Running& r) { return r.id == id; });
}

void Component::ResumeRoutines() {
  // A routine may start or stop routines while it runs, so each one is taken out
  // while it resumes and put back only if it is still wanted.
  std::vector<RoutineId> ids;
  ids.reserve(routines_.size());
  for (const auto& r : routines_) ids.push_back(r.id);
  // Works from a copy of the ids, so routines started during this pass wait for the next one.
  for (RoutineId id : ids) {
    auto it = std::find_if(routines_.begin(), routines_.end(),
                           [id](const Running& x) { return x.id == id; });
    if (it == routines_.end()) continue;
    Routine running = std::move(it->routine);
    const bool finished = running.Tick();
    if (destroy_pending_) return;
    // Looked up again, since the tick may have added or erased entries and made the iterator
    // invalid. A missing entry means the routine was stopped while it ran, and `running` is
    // dropped.
    it = std::find_if(routines_.begin(), routines_.end(),
                      [id](const Running& x) { return x.id == id; });
    if (it == routines_.end()) continue;
    if (finished) {
      routines_.erase(it);
    } else {
      it->routine = std::move(running);
    }
    if (!game_object_->activeInHierarchy()) return;
  }
}

}  // namespace fp
