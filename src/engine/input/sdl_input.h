#pragma once

#include <cstdint>
#include <vector>

union SDL_Event;

namespace fp {

// Feeds Input from SDL: keys by scancode, so the layout does not matter; the mouse and its
// wheel; finger touches; every game controller; the first accelerometer. The mouse events SDL
// makes from touches count as the mouse too, so mouse-reading code works on a touch screen.
// Controllers all feed the one controller of Input; the last one moved wins.
//
// The app initialises SDL with SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR (besides its video
// and events) before Open; without them controllers or tilt are simply absent. Each frame the
// app passes every polled event to HandleEvent, then calls PollSensors, then
// Input::BeginFrame.
class SdlInput {
 public:
  SdlInput() = default;
  SdlInput(const SdlInput&) = delete;
  SdlInput& operator=(const SdlInput&) = delete;
  ~SdlInput();

  // Opens the controllers connected now; later ones open as SDL reports them.
  void Open();
  void HandleEvent(const SDL_Event& event);
  // Reads the accelerometer into Input::SetAcceleration; does nothing without one.
  void PollSensors();
  // Closes every device and releases what they held in Input.
  void Close();
  // In the window coordinates of SDL's mouse events; touches arrive as fractions of it.
  void SetWindowSize(int width, int height);

 private:
  struct FingerSlot {
    bool used = false;
    std::int64_t device = 0;
    std::int64_t finger = 0;
  };

  void OpenController(int device_index);
  void CloseController(std::int32_t instance_id);
  void CloseDevices();
  // The small id Input knows the finger by, lowest free first; -1 when it was never down.
  int FingerId(std::int64_t device, std::int64_t finger, bool allocate);

  std::vector<std::int32_t> controllers_;  // SDL joystick instance ids
  std::int32_t accelerometer_ = -1;        // SDL sensor instance id
  std::vector<FingerSlot> fingers_;
  int width_ = 1280;
  int height_ = 720;
};

}  // namespace fp
