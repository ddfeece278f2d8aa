#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fp {

class SdlInput;

struct WindowOptions {
  std::string title = "Full Pull";
  int width = 1280;
  int height = 720;
  bool fullscreen = false;
};

// The game's window: SDL2 with an OpenGL 3.3 core context (through libepoxy)
// and Dear ImGui on top for the GUI pass.
class Window {
 public:
  Window();
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // On failure `error` says why (no display, no OpenGL 3.3).
  bool Open(const WindowOptions& options, std::string& error);
  void Close();

  // Hands every pending event to the input back end and the GUI. Returns false
  // once the player has closed the window.
  bool PollEvents(SdlInput& input);
  void ToggleFullscreen();

  void BeginGui();
  void EndGui();
  // Reads the frame just drawn (before it is shown) into a PNG file.
  bool SaveScreenshot(const std::filesystem::path& file, std::string& error);
  // Reads the frame just drawn (before it is shown): RGB, the top row first.
  std::vector<unsigned char> ReadFrame(int& width, int& height);
  void Present();

  int drawableWidth() const;
  int drawableHeight() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace fp
