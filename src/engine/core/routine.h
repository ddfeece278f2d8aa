#pragma once

#include <concepts>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace fp {

using RoutineId = uint32_t;

// A routine: a C++20 coroutine that waits and resumes across frames, owned by the
// component that starts it (Component::StartRoutine).
//
//   Routine Blink(Light* light) {
//     while (true) {
//       light->SetEnabled(!light->enabled());
//       co_await WaitSeconds(0.5f);
//     }
//   }
//
// A routine can wait for the next frame, for scaled seconds, for a condition, or
// for another routine (co_await AnotherRoutine()). It resumes in the frame loop's
// routine pass, and never in the same frame in which it began to wait.
class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle handle) : handle_(handle) {}
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  bool valid() const { return static_cast<bool>(handle_); }
  bool done() const;
  // Runs up to the first wait. Called once by StartRoutine.
  void Begin();
  // Resumes the routine if what it waits for has come; returns done().
  bool Tick();

  // Awaiting a routine starts it and resumes the awaiting one when it is done.
  bool await_ready() const noexcept { return false; }
  bool await_suspend(std::coroutine_handle<promise_type> awaiting);
  void await_resume() const noexcept {}

 private:
  Handle handle_;
};

// What a routine waits for: resumed once `ready` says so, from the next frame on.
struct WaitCondition {
  std::function<bool()> ready;
};

struct Routine::promise_type {
  WaitCondition waiting;           // empty while running or before the first resume
  int64_t wait_frame = -1;         // frame in which the wait began
  std::unique_ptr<Routine> child;  // a routine this one is awaiting

  Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
  std::suspend_always initial_suspend() noexcept { return {}; }
  std::suspend_always final_suspend() noexcept { return {}; }
  void return_void() noexcept {}
  void unhandled_exception() noexcept;

  struct ConditionAwaiter {
    promise_type* promise;
    WaitCondition condition;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<>) noexcept;
    void await_resume() const noexcept {}
  };
  ConditionAwaiter await_transform(WaitCondition condition) {
    return ConditionAwaiter{this, std::move(condition)};
  }
  Routine&& await_transform(Routine&& routine) { return std::move(routine); }

  // Something that names its wait as a WaitCondition and hands back a value when the routine
  // resumes, such as an HTTP request: `HttpResult r = co_await Http::Get(url);`.
  template <typename A>
  struct ValueAwaiter {
    ConditionAwaiter wait;
    A& awaitable;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { wait.await_suspend(handle); }
    decltype(auto) await_resume() { return awaitable.await_resume(); }
  };
  template <typename A>
  requires requires(A& a) {
    { a.Condition() } -> std::same_as<WaitCondition>;
    a.await_resume();
  }
  ValueAwaiter<std::remove_reference_t<A>> await_transform(A&& awaitable) {
    return {ConditionAwaiter{this, awaitable.Condition()}, awaitable};
  }
};

// Waits until the next frame.
WaitCondition NextFrame();
// Waits for `seconds` of scaled game time (slow motion makes the wait longer).
WaitCondition WaitSeconds(float seconds);
// Waits for `seconds` of real time, ignoring the time scale.
WaitCondition WaitSecondsRealtime(float seconds);
// Waits until `predicate` returns true; it is asked once per frame.
WaitCondition WaitUntil(std::function<bool()> predicate);

}  // namespace fp
