/*
 * Drives coroutines frame by frame. Begin runs one to its first wait, and Tick resumes it once its
 * condition or its awaited child routine has come through. A parent's promise owns its child, so
 * destroying the outer routine destroys the whole chain.
 */
#include "engine/core/routine.h"

#include "engine/core/log.h"
#include "engine/core/time.h"

#include <exception>
#include <utility>

namespace fp {

Routine& Routine::operator=(Routine&& other) noexcept {
  if (this != &other) {
    if (handle_) handle_.destroy();
    handle_ = std::exchange(other.handle_, {});
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

bool Routine::done() const {
  return !handle_ || handle_.done();
}

void Routine::Begin() {
  if (handle_ && !handle_.done()) handle_.resume();
}

bool Routine::Tick() {
  if (done()) return true;
  promise_type& p = handle_.promise();
  if (p.child) {
    if (!p.child->Tick()) return false;
    p.child.reset();
  } else if (p.waiting.ready) {
    // The frame test comes first: a wait begun in frame 10 is not even asked before frame 11.
    if (Time::frameCount <= p.wait_frame) return false;
    if (!p.waiting.ready()) return false;
  }
  // Cleared before resuming, because the body may store its next wait during the resume.
  p.waiting = {};
  handle_.resume();
  return done();
}

bool Routine::await_suspend(std::coroutine_handle<promise_type> awaiting) {
  promise_type& parent = awaiting.promise();
  parent.child = std::make_unique<Routine>(std::move(*this));
  parent.wait_frame = Time::frameCount;
  parent.child->Begin();
  // Returning true leaves the parent suspended until Tick sees the child finish; false resumes it
  // at once.
  if (!parent.child->done()) return true;
  parent.child.reset();  // finished without waiting: carry straight on
  return false;
}

// After this returns the coroutine stands at its final suspend point, so it counts as done and a
// parent awaiting it carries on.
void Routine::promise_type::unhandled_exception() noexcept {
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Error(std::string("a routine stopped on an exception: ") + e.what());
  } catch (...) {
    Log::Error("a routine stopped on an unknown exception");
  }
}

void Routine::promise_type::ConditionAwaiter::await_suspend(std::coroutine_handle<>) noexcept {
  promise->waiting = std::move(condition);
  promise->wait_frame = Time::frameCount;
}

WaitCondition NextFrame() {
  return {[] { return true; }};
}

WaitCondition WaitSeconds(float seconds) {
  const double until = Time::timeAsDouble + seconds;
  return {[until] { return Time::timeAsDouble >= until - 1e-9; }};
}

WaitCondition WaitSecondsRealtime(float seconds) {
  const double until = Time::unscaledTimeAsDouble + seconds;
  return {[until] { return Time::unscaledTimeAsDouble >= until - 1e-9; }};
}

WaitCondition WaitUntil(std::function<bool()> predicate) {
  return {std::move(predicate)};
}

}  // namespace fp
