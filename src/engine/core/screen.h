#pragma once

namespace fp {

// The drawable area the game renders to, in pixels. Headless runs keep the
// window size they would have had, so layout code behaves the same.
struct Screen {
  static inline int width = 1280;
  static inline int height = 720;
  static inline float dpi = 96;
  static inline bool fullScreen = false;
  // -1: never dim the screen while the game runs.
  static inline int sleepTimeout = -1;
};

// App-wide switches that game code may set.
struct Application {
  static inline int targetFrameRate = 30;
  static inline bool quitRequested = false;
  static void Quit() { quitRequested = true; }
};

}  // namespace fp
