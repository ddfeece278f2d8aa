#pragma once

#include <algorithm>
#include <cmath>

namespace fp {

struct PixelSize {
  int width = 0;
  int height = 0;
  bool operator==(const PixelSize&) const = default;
};

// The window's drawable area in pixels: what the GUI lays out for and what input coordinates
// count in. Headless runs keep the window size they would have had, so layout code behaves the
// same. The 3D scene may be drawn at a smaller resolution and scaled up to it (SetResolution).
struct Screen {
  static inline int width = 1280;
  static inline int height = 720;
  static inline float dpi = 96;
  // What the window is asked to be; the window follows a change at the next frame's events.
  static inline bool fullScreen = false;
  // The resolution every camera's scene is drawn at; 0 by 0 draws at the window's own size.
  static inline int resolutionWidth = 0;
  static inline int resolutionHeight = 0;

  // Draws the scene of every camera, in every scene, at `w` by `h` and scales it up to the
  // window; the GUI stays at the window's own pixels, so text stays sharp and touches and clicks
  // land where they did. The window (and its size) stays; `full_screen` asks for that mode.
  static void SetResolution(int w, int h, bool full_screen) {
    resolutionWidth = std::max(w, 0);
    resolutionHeight = std::max(h, 0);
    fullScreen = full_screen;
  }
  static void ResetResolution() { resolutionWidth = resolutionHeight = 0; }

  // The size the scene is drawn at in a window of `window_w` by `window_h` pixels: the
  // resolution asked for when the window holds it and has its shape (to 1 %: 1919 x 1079 on a
  // 3788 x 2131 screen stays exact); after a resize to another shape, no more rows than asked
  // for, in the window's shape; never more than the window itself.
  static PixelSize SceneSize(int window_w, int window_h) {
    window_w = std::max(window_w, 1);
    window_h = std::max(window_h, 1);
    const int asked_w = resolutionWidth, asked_h = resolutionHeight;
    if (asked_w <= 0 || asked_h <= 0) return {window_w, window_h};
    if (asked_w <= window_w && asked_h <= window_h) {
      const double asked = static_cast<double>(asked_w) / asked_h;
      const double shown = static_cast<double>(window_w) / window_h;
      if (std::abs(asked - shown) <= 0.01 * shown) return {asked_w, asked_h};
    }
    const double s = std::min(1.0, static_cast<double>(asked_h) / window_h);
    return {std::max(1, static_cast<int>(std::lround(window_w * s))),
            std::max(1, static_cast<int>(std::lround(window_h * s)))};
  }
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
