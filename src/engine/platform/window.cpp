#include "engine/platform/window.h"

#include "engine/core/log.h"
#include "engine/core/screen.h"
#include "engine/input/sdl_input.h"
#include "engine/platform/clipboard.h"
#include "engine/ui/gui.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>
#include <stb_image_write.h>

#include <algorithm>
#include <vector>

namespace fp {

struct Window::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool imgui_ready = false;
  bool sdl_ready = false;
  bool fullscreen = false;  // the mode the window was last put in
  int windowed_width = 1280, windowed_height = 720;

  SDL_Rect DisplayBounds() const {
    const int display = window ? std::max(SDL_GetWindowDisplayIndex(window), 0) : 0;
    SDL_Rect bounds{0, 0, windowed_width, windowed_height};
    SDL_GetDisplayBounds(display, &bounds);
    return bounds;
  }

  // Full screen on the desktop's own mode. SDL counts the window as display-sized at once, but
  // only a window manager makes it so; without one (a bare X server, a kiosk session) the window
  // would keep its old size and the picture only fill that corner of the screen. So the window
  // is first moved over the whole display itself, which holds with or without a manager.
  void SetFullscreen(bool on) {
    if (!window || on == fullscreen) return;
    if (on) {
      SDL_GetWindowSize(window, &windowed_width, &windowed_height);
      const SDL_Rect bounds = DisplayBounds();
      SDL_SetWindowPosition(window, bounds.x, bounds.y);
      SDL_SetWindowSize(window, bounds.w, bounds.h);
      SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
      SDL_SetWindowFullscreen(window, 0);
      // Back to the size the player had, centred on the same display.
      const int display = std::max(SDL_GetWindowDisplayIndex(window), 0);
      SDL_SetWindowSize(window, windowed_width, windowed_height);
      SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                            SDL_WINDOWPOS_CENTERED_DISPLAY(display));
    }
    fullscreen = on;
  }
};

Window::Window() : impl_(std::make_unique<Impl>()) {}

Window::~Window() {
  Close();
}

bool Window::Open(const WindowOptions& options, std::string& error) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR) != 0) {
    error = std::string("SDL could not start: ") + SDL_GetError();
    return false;
  }
  impl_->sdl_ready = true;
  Clipboard::UseSystemClipboard();
  SDL_DisableScreenSaver();  // the screen stays awake while the game runs
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  impl_->windowed_width = std::max(options.width, 1);
  impl_->windowed_height = std::max(options.height, 1);
  // A full-screen start makes the window as large as the display from the first frame (see
  // SetFullscreen for why SDL's flag alone does not); the windowed size is kept for F11.
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
  int w = impl_->windowed_width, h = impl_->windowed_height;
  if (options.fullscreen) {
    const SDL_Rect bounds = impl_->DisplayBounds();
    x = bounds.x;
    y = bounds.y;
    w = bounds.w;
    h = bounds.h;
    flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  }
  impl_->window = SDL_CreateWindow(options.title.c_str(), x, y, w, h, flags);
  if (!impl_->window) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    Close();
    return false;
  }
  impl_->context = SDL_GL_CreateContext(impl_->window);
  if (!impl_->context) {
    error = std::string("cannot create an OpenGL 3.3 core context: ") + SDL_GetError();
    Close();
    return false;
  }
  SDL_GL_MakeCurrent(impl_->window, impl_->context);
  SDL_GL_SetSwapInterval(0);  // the app paces frames itself
  Log::Info(std::string("OpenGL ") + reinterpret_cast<const char*>(glGetString(GL_VERSION)) +
            " on " + reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;  // no imgui.ini next to the player's files
  ImGui::StyleColorsDark();
  GUI::LoadFonts("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                 "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
  ImGui_ImplSDL2_InitForOpenGL(impl_->window, impl_->context);
  ImGui_ImplOpenGL3_Init("#version 330 core");
  impl_->imgui_ready = true;
  impl_->fullscreen = options.fullscreen;
  Screen::fullScreen = options.fullscreen;
  Screen::width = drawableWidth();
  Screen::height = drawableHeight();
  return true;
}

void Window::Close() {
  if (impl_->imgui_ready) {
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    impl_->imgui_ready = false;
  }
  if (impl_->context) SDL_GL_DeleteContext(impl_->context);
  impl_->context = nullptr;
  if (impl_->window) SDL_DestroyWindow(impl_->window);
  impl_->window = nullptr;
  if (impl_->sdl_ready) {
    Clipboard::SetWriter(nullptr);  // SDL's clipboard goes with its video
    SDL_Quit();
  }
  impl_->sdl_ready = false;
}

bool Window::PollEvents(SdlInput& input) {
  bool open = true;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (impl_->imgui_ready) ImGui_ImplSDL2_ProcessEvent(&e);
    if (e.type == SDL_QUIT) open = false;
    if (e.type == SDL_KEYDOWN && e.key.keysym.scancode == SDL_SCANCODE_F11 && !e.key.repeat)
      ToggleFullscreen();
    input.HandleEvent(e);
  }
  // A window manager may end full screen on its own (its own key, another app taking over);
  // when nobody asked for a change this frame, the game takes the window's word for it.
  const bool window_full = (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_FULLSCREEN) != 0;
  if (Screen::fullScreen == impl_->fullscreen && window_full != impl_->fullscreen)
    Screen::fullScreen = impl_->fullscreen = window_full;
  // F11 and game code (Screen::SetResolution) both ask through Screen::fullScreen.
  impl_->SetFullscreen(Screen::fullScreen);
  Screen::width = drawableWidth();
  Screen::height = drawableHeight();
  int window_w = 0, window_h = 0;
  SDL_GetWindowSize(impl_->window, &window_w, &window_h);
  input.SetWindowSize(window_w, window_h);
  input.PollSensors();
  return open;
}

void Window::ToggleFullscreen() {
  if (!impl_->window) return;
  Screen::fullScreen = !impl_->fullscreen;
  impl_->SetFullscreen(Screen::fullScreen);
}

void Window::BeginGui() {
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
}

void Window::EndGui() {
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

std::vector<unsigned char> Window::ReadFrame(int& width, int& height) {
  const int w = width = drawableWidth();
  const int h = height = drawableHeight();
  std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  // OpenGL's rows run bottom-up; pictures' run top-down.
  std::vector<unsigned char> flipped(pixels.size());
  const size_t row = static_cast<size_t>(w) * 3;
  for (int y = 0; y < h; ++y)
    std::copy_n(pixels.begin() + static_cast<long>((h - 1 - y) * row), row,
                flipped.begin() + static_cast<long>(y * row));
  return flipped;
}

bool Window::SaveScreenshot(const std::filesystem::path& file, std::string& error) {
  int w = 0, h = 0;
  const std::vector<unsigned char> pixels = ReadFrame(w, h);
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
  if (!stbi_write_png(file.string().c_str(), w, h, 3, pixels.data(), w * 3)) {
    error = "cannot write " + file.string();
    return false;
  }
  return true;
}

void Window::Present() {
  SDL_GL_SwapWindow(impl_->window);
}

int Window::drawableWidth() const {
  int w = 0, h = 0;
  if (impl_->window) SDL_GL_GetDrawableSize(impl_->window, &w, &h);
  return w;
}

int Window::drawableHeight() const {
  int w = 0, h = 0;
  if (impl_->window) SDL_GL_GetDrawableSize(impl_->window, &w, &h);
  return h;
}

}  // namespace fp
