// SPDX-License-Identifier: MIT
// The desktop's SDL window: a resizable window that shows the picture at 4:3
// (or with square pixels) through the scaler (sdl/scaler.h), full screen on
// Alt+Enter or F11, screenshots on F12 or Ctrl+F5, and sleeping until the
// next event or moment.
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
sdl::Scaler scaler;
ScaleFilter filter = ScaleFilter::Sharp;
bool squarePixels = false;
int pictureHeight = machine::kScreenHeight;
// The picture last shown (the scaler reads a changed row's neighbours from
// it) and the window's part of it as scaled; only changed rows are scaled
// and sent again, unless the window itself needs all (resized, uncovered,
// full screen toggled).
std::vector<uint32_t> shown;
std::vector<uint32_t> scaled;
SDL_Rect scaledRect{0, 0, 0, 0};
bool redraw = true;

// The window's pixels (they may differ from its coordinates on high-DPI
// screens): the size of its surface, which the picture is drawn into.
SDL_Point OutputSize() {
  SDL_Point size{0, 0};
  if (const SDL_Surface* surface = SDL_GetWindowSurface(window)) return SDL_Point{surface->w, surface->h};
  SDL_GetWindowSizeInPixels(window, &size.x, &size.y);
  return size;
}

// Where the picture lies in the window's pixels.
SDL_Rect PictureRect() {
  const SDL_Point out = OutputSize();
  const double aspect =
      squarePixels ? static_cast<double>(machine::kScreenWidth) / pictureHeight : kMonitorAspect;
  int w = out.x, h = static_cast<int>(std::lround(out.x / aspect));
  if (h > out.y) {
    h = out.y;
    w = static_cast<int>(std::lround(out.y * aspect));
  }
  return SDL_Rect{(out.x - w) / 2, (out.y - h) / 2, std::max(w, 1), std::max(h, 1)};
}

// Window coordinates to window pixels.
double OutputScale() {
  int winW = 0, winH = 0;
  SDL_GetWindowSize(window, &winW, &winH);
  return winW > 0 ? static_cast<double>(OutputSize().x) / winW : 1.0;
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
  scaledRect = SDL_Rect{0, 0, 0, 0};
  sdl::EventsReset();
  pictureHeight = machine::kScreenHeight;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("cannot open a window: ") + SDL_GetError() + " (--headless runs without one)";
    return false;
  }
  // Without a display SDL falls back to drivers that show nothing, and the
  // reader would wait unseen for keys that never come: they serve only when
  // SDL_VIDEODRIVER asks for them.
  const std::string driver = SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "";
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if ((driver == "offscreen" || driver == "dummy") &&
      (asked == nullptr || std::string(asked).find(driver) == std::string::npos)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    error = "cannot open a window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set, and SDL has only its " +
            driver + " driver) (--headless runs without one)";
    return false;
  }
  // On X11 the window's pixels go straight to the server (shared memory), so
  // that a band of rows costs only that band; SDL would otherwise route them
  // through OpenGL, which redraws the whole window (in software under Xvfb).
  if (driver == "x11") SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Scaled, the graphics screen's 480 lines are shown N times over, 4:3 or with square pixels.
  const int scale = options.scale;
  const int width = scale > 0 ? scale * (squarePixels ? machine::kScreenWidth : machine::kScreenHeight * 4 / 3)
                              : (squarePixels ? machine::kScreenWidth : kInitialWidth);
  const int height = scale > 0 ? scale * machine::kScreenHeight : (squarePixels ? machine::kScreenHeight : kInitialHeight);
  const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                       (options.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  window = SDL_CreateWindow("torvex", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
  // The picture is scaled here and handed over as the window's own pixels,
  // so that a change of a few rows is sent as a few rows.
  if (window == nullptr || SDL_GetWindowSurface(window) == nullptr) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    WindowClose();
    return false;
  }
  SDL_ShowCursor(SDL_DISABLE);
  SDL_StartTextInput();
  return true;
}

void WindowClose() {
  if (window != nullptr) SDL_DestroyWindow(window);
  window = nullptr;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void WindowPresent(const uint32_t* pixels, int height, int firstRow, int lastRow) {
  if (window == nullptr) return;
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) return;
  const int width = machine::kScreenWidth;
  const bool whole = redraw || height != pictureHeight;
  int first = whole ? 0 : std::max(firstRow, 0);
  int last = whole ? height - 1 : std::min(lastRow, height - 1);
  // Of the rows said to have changed, those that did (a blinking cursor
  // changes two scan lines of the whole text screen).
  const auto same = [&](int y) {
    const uint32_t* row = pixels + static_cast<size_t>(y) * width;
    return std::equal(row, row + width, shown.begin() + static_cast<ptrdiff_t>(y) * width);
  };
  while (!whole && first <= last && same(first)) ++first;
  while (!whole && last >= first && same(last)) --last;
  if (first > last) return;
  std::copy(pixels + static_cast<size_t>(first) * width, pixels + static_cast<size_t>(last + 1) * width,
            shown.begin() + static_cast<ptrdiff_t>(first) * width);
  pictureHeight = height;
  redraw = false;
  const SDL_Rect rect = PictureRect();
  const bool fresh = whole || !SDL_RectEquals(&rect, &scaledRect);
  if (fresh) {
    scaler.Configure(width, height, rect.w, rect.h, filter);
    scaled.assign(static_cast<size_t>(rect.w) * rect.h, 0);
    scaledRect = rect;
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  }
  const sdl::Scaler::Rows rows = scaler.Scale(shown.data(), first, last, scaled.data());
  if (rows.first > rows.last) return;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  const int count = rows.last - rows.first + 1;
  auto* target = static_cast<uint8_t*>(surface->pixels) + static_cast<ptrdiff_t>(rect.y + rows.first) * surface->pitch +
                 static_cast<ptrdiff_t>(rect.x) * surface->format->BytesPerPixel;
  SDL_ConvertPixels(rect.w, count, SDL_PIXELFORMAT_ARGB8888, scaled.data() + static_cast<size_t>(rows.first) * rect.w,
                    rect.w * static_cast<int>(sizeof(uint32_t)), surface->format->format, target, surface->pitch);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (fresh) {
    SDL_UpdateWindowSurface(window);
  } else {
    const SDL_Rect band{rect.x, rect.y + rows.first, rect.w, count};
    SDL_UpdateWindowSurfaceRects(window, &band, 1);
  }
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

void WindowWake() {
  SDL_Event event{};
  event.type = SDL_USEREVENT;
  SDL_PushEvent(&event);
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
