// SPDX-License-Identifier: MIT
// --watch: a thread sleeps on inotify for the notice a build leaves in the
// magazine's folder, and wakes the window's wait when it comes, so that an
// idle reader costs nothing while it watches.
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include "host/host_state.h"
#include "host/window.h"
#include "library/build_notice.h"

namespace host {

namespace {

int watchFd = -1;
int stopFd = -1;
std::thread watcher;
std::atomic<bool> noticed{false};

// True when the events in buffer name the notice file.
bool NamesNotice(const char* buffer, ssize_t length) {
  for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= length;) {
    const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
    if (event->len > 0 && std::strcmp(event->name, library::kBuildNoticeFile) == 0) return true;
    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
  }
  return false;
}

void Watch(bool wakeWindow) {
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    pollfd fds[] = {{watchFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    bool found = false;
    for (ssize_t n; (n = read(watchFd, buffer, sizeof buffer)) > 0;) found = NamesNotice(buffer, n) || found;
    if (found) {
      noticed = true;
      if (wakeWindow) WindowWake();
    }
  }
}

}  // namespace

bool StartBuildWatch(bool wakeWindow, std::string& error) {
  watchFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  stopFd = eventfd(0, EFD_CLOEXEC);
  if (watchFd < 0 || stopFd < 0 || inotify_add_watch(watchFd, ".", IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
    error = std::string("cannot watch the magazine's folder for builds: ") + std::strerror(errno);
    StopBuildWatch();
    return false;
  }
  noticed = false;
  watcher = std::thread(Watch, wakeWindow);
  return true;
}

void StopBuildWatch() {
  if (watcher.joinable()) {
    const uint64_t one = 1;
    while (write(stopFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
    watcher.join();
  }
  if (watchFd >= 0) close(watchFd);
  if (stopFd >= 0) close(stopFd);
  watchFd = stopFd = -1;
  noticed = false;
}

bool BuildNoticed() { return noticed; }

void ClearBuildNotice() { noticed = false; }

}  // namespace host
