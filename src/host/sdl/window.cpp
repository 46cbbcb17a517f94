// The desktop's SDL window: a resizable window that shows the picture at 4:3
// (or with square pixels) through the scaler (sdl/scaler.h), full screen on Alt+Enter or F11, screenshots on F12
// or Ctrl+F5, and sleeping until the next event or moment.
#include "host/window.h"

#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <string>
#include <vector>

#include "host/host_state.h"
#include "host/sdl/scaler.h"
#include "host/sdl/view.h"
#include "machine/mouse_driver.h"
#include "machine/vga.h"

namespace host {

namespace {

constexpr int kInitialWidth = 960, kInitialHeight = 720;  // 4:3
constexpr double kMonitorAspect = 4.0 / 3.0;

SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
sdl::Scaler scaler;
ScaleFilter filter = ScaleFilter::Sharp;
bool squarePixels = false;
int pictureHeight = machine::kScreenHeight;
// The picture last shown; an unchanged picture is not drawn again unless the
// window itself needs it (resized, uncovered, full screen toggled).
std::vector<uint32_t> shown;
bool redraw = true;

// Where the picture lies in the renderer's output.
SDL_Rect PictureRect() {
  int outW = 0, outH = 0;
  SDL_GetRendererOutputSize(renderer, &outW, &outH);
  const double aspect =
      squarePixels ? static_cast<double>(machine::kScreenWidth) / pictureHeight : kMonitorAspect;
  int w = outW, h = static_cast<int>(std::lround(outW / aspect));
  if (h > outH) {
    h = outH;
    w = static_cast<int>(std::lround(outH * aspect));
  }
  return SDL_Rect{(outW - w) / 2, (outH - h) / 2, std::max(w, 1), std::max(h, 1)};
}

// Window coordinates to renderer output pixels (they differ on high-DPI screens).
double OutputScale() {
  int winW = 0, winH = 0, outW = 0, outH = 0;
  SDL_GetWindowSize(window, &winW, &winH);
  SDL_GetRendererOutputSize(renderer, &outW, &outH);
  return winW > 0 ? static_cast<double>(outW) / winW : 1.0;
}

void ToggleFullScreen() {
  const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  redraw = true;
}

}  // namespace

namespace sdl {

SDL_Window* ViewWindow() { return window; }

void ViewPointerMoved(int windowX, int windowY) {
  const SDL_Rect rect = PictureRect();
  const double scale = OutputScale();
  const double px = (windowX * scale - rect.x) * machine::kScreenWidth / rect.w;
  const double py = (windowY * scale - rect.y) * pictureHeight / rect.h;
  machine::MouseHostMoveTo(static_cast<int>(std::floor(px)) - kPointerXOffset, static_cast<int>(std::floor(py)));
}

bool ViewHotkey(const SDL_Keysym& keysym) {
  const auto mod = static_cast<SDL_Keymod>(keysym.mod);
  const SDL_Keycode key = keysym.sym;
  if (key == SDLK_F11 || ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && (mod & KMOD_ALT))) {
    ToggleFullScreen();
    return true;
  }
  if (key == SDLK_F12 || (key == SDLK_F5 && (mod & KMOD_CTRL))) {
    RequestScreenshot();
    return true;
  }
  return false;
}

void ViewWindowChanged() { redraw = true; }

}  // namespace sdl

bool WindowOpen(const HostOptions& options, std::string& error) {
  squarePixels = options.squarePixels;
  filter = options.filter;
  redraw = true;
  shown.assign(static_cast<size_t>(machine::kScreenWidth) * machine::kScreenHeight, 0);
  sdl::EventsReset();
  pictureHeight = machine::kScreenHeight;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("cannot open a window: ") + SDL_GetError() + " (--headless runs without one)";
    return false;
  }
  // Scaled, the graphics screen's 480 lines are shown N times over, 4:3 or with square pixels.
  const int scale = options.scale;
  const int width = scale > 0 ? scale * (squarePixels ? machine::kScreenWidth : machine::kScreenHeight * 4 / 3)
                              : (squarePixels ? machine::kScreenWidth : kInitialWidth);
  const int height = scale > 0 ? scale * machine::kScreenHeight : (squarePixels ? machine::kScreenHeight : kInitialHeight);
  const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                       (options.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  window = SDL_CreateWindow("torvex", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (window != nullptr) renderer = SDL_CreateRenderer(window, -1, 0);
  if (renderer != nullptr) {
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                machine::kScreenWidth, machine::kScreenHeight);
  }
  if (texture == nullptr) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    WindowClose();
    return false;
  }
  SDL_ShowCursor(SDL_DISABLE);
  SDL_StartTextInput();
  return true;
}

void WindowClose() {
  scaler.Reset();
  if (texture != nullptr) SDL_DestroyTexture(texture);
  if (renderer != nullptr) SDL_DestroyRenderer(renderer);
  if (window != nullptr) SDL_DestroyWindow(window);
  texture = nullptr;
  renderer = nullptr;
  window = nullptr;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void WindowPresent(const uint32_t* pixels, int height) {
  if (texture == nullptr) return;
  const size_t count = static_cast<size_t>(machine::kScreenWidth) * height;
  if (!redraw && height == pictureHeight && std::equal(pixels, pixels + count, shown.begin())) return;
  shown.assign(pixels, pixels + count);
  shown.resize(static_cast<size_t>(machine::kScreenWidth) * machine::kScreenHeight);
  redraw = false;
  pictureHeight = height;
  const SDL_Rect source{0, 0, machine::kScreenWidth, height};
  SDL_UpdateTexture(texture, &source, pixels, machine::kScreenWidth * static_cast<int>(sizeof(uint32_t)));
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  const SDL_Rect target = PictureRect();
  if (!scaler.Draw(renderer, texture, source, target, filter)) {
    // A renderer without render targets still shows the picture, if softer.
    SDL_RenderCopy(renderer, texture, &source, &target);
  }
  SDL_RenderPresent(renderer);
}

bool WindowNeedsRedraw() { return redraw; }

bool WindowWaitEvent(int timeoutMilliseconds) {
  SDL_Event event;
  if (SDL_WaitEventTimeout(&event, timeoutMilliseconds)) sdl::HandleEvent(event);
  return WindowPumpEvents();
}

void WindowSleepUntil(uint64_t monotonicNs) {
  const timespec ts{static_cast<time_t>(monotonicNs / kNsPerSecond), static_cast<long>(monotonicNs % kNsPerSecond)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

void WindowWarpPointer(int screenX, int screenY) {
  if (window == nullptr || SDL_GetMouseFocus() != window) return;
  const SDL_Rect rect = PictureRect();
  const double scale = OutputScale();
  const double x = (rect.x + (screenX + 0.5) * rect.w / machine::kScreenWidth) / scale;
  const double y = (rect.y + (screenY + 0.5) * rect.h / pictureHeight) / scale;
  SDL_WarpMouseInWindow(window, static_cast<int>(x), static_cast<int>(y));
}

}  // namespace host
