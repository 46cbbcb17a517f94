// SPDX-License-Identifier: MIT
// Moves the X pointer over the button bar of the 960x720 window on the
// display: COUNT moves spread evenly over SECONDS, back and forth along the
// bar, as a hand moving a mouse would. Used by bench/pointer_cpu.sh.
#include <X11/Xlib.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The first viewable top-level window of the given size.
Window FindWindow(Display* display, int width, int height) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count && found == 0; ++i) {
      XWindowAttributes a{};
      if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable && a.width == width &&
          a.height == height) {
        found = children[i];
      }
    }
    XFree(children);
  }
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 600;
  const double seconds = argc > 2 ? std::atof(argv[2]) : 10.0;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 1;
  const Window window = FindWindow(display, 960, 720);
  if (window == 0) {
    std::fputs("move_pointer: no 960x720 window\n", stderr);
    return 1;
  }
  // The main screen's buttons span screen x 371..664 at y 454..475: in the
  // 4:3 window x 495..885, y 681..712.
  constexpr int kLeft = 500, kRight = 880, kY = 696;
  const long stepNs = static_cast<long>(seconds * 1e9 / count);
  timespec next{};
  clock_gettime(CLOCK_MONOTONIC, &next);
  int x = kLeft, dx = 7;
  for (int i = 0; i < count; ++i) {
    x += dx;
    if (x < kLeft || x > kRight) {
      dx = -dx;
      x += 2 * dx;
    }
    XWarpPointer(display, None, window, 0, 0, 0, 0, x, kY + (i % 3) - 1);
    XFlush(display);
    next.tv_nsec += stepNs;
    while (next.tv_nsec >= 1000000000L) {
      next.tv_nsec -= 1000000000L;
      ++next.tv_sec;
    }
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
  }
  XCloseDisplay(display);
  return 0;
}
