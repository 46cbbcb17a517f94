// SPDX-License-Identifier: MIT
// A script's events, read at start and handed over as the reader asks for
// input: snapshots and waits as they come, and at most one input event per
// poll, each followed by a gap long enough for any poll loop to see it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "host/host.h"
#include "host/host_state.h"
#include "host/snapshot.h"
#include "machine/keyboard.h"
#include "machine/mouse_driver.h"

namespace host {

namespace {

// Retraces that pass after a script event before the next one is handed
// over: a button is held long enough for any poll loop to see it.
constexpr uint32_t kKeyGap = 1, kMoveGap = 1, kButtonGap = 3;
// Far more than any script a person or a program writes; a bound on what is
// read, so that a device or a runaway file cannot fill the memory.
constexpr size_t kMaxScriptBytes = 16u << 20;

// A snapshot that cannot be written is reported and the session goes on. It
// never takes the place of a file that is not an earlier snapshot.
void Snap(const ScriptEvent& event) {
  const HostState& s = State();
  const std::string path = (std::filesystem::path(s.snapDirectory) / (event.name + ".png")).string();
  if (!ReplaceableBySnapshot(path)) {
    std::fprintf(stderr, "torvex: script %s, line %d: '%s' is not a snapshot; it is left as it is\n",
                 s.scriptPath.c_str(), event.line, path.c_str());
    return;
  }
  SnapScreen(path);
}

// Reads the whole script, up to kMaxScriptBytes; false with the reason.
bool ReadScript(const std::string& path, std::string& text, std::string& reason) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  struct stat info;
  bool ok = fstat(fd, &info) == 0;
  if (ok && S_ISDIR(info.st_mode)) {
    ok = false;
    errno = EISDIR;
  }
  char buffer[65536];
  while (ok) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    if (text.size() + static_cast<size_t>(n) > kMaxScriptBytes) {
      close(fd);
      reason = "a script may be at most 16 MiB long";
      return false;
    }
    text.append(buffer, static_cast<size_t>(n));
  }
  if (!ok) reason = std::strerror(errno);
  close(fd);
  return ok;
}

}  // namespace

bool LoadScript(const std::string& path, std::string& error) {
  std::string text, reason;
  if (!ReadScript(path, text, reason)) {
    error = "cannot read the script " + path + ": " + reason;
    return false;
  }
  if (!ParseScript(text, State().script, error)) {
    error = "script " + path + ", " + error;
    return false;
  }
  State().scriptPath = path;
  return true;
}

bool ScriptUsedUp() {
  const HostState& s = State();
  return s.scripted && s.nextEvent == s.script.size() && NowNs() >= s.eventNotBeforeNs;
}

void DeliverScriptEvents() {
  HostState& s = State();
  while (!s.closed && s.nextEvent < s.script.size() && NowNs() >= s.eventNotBeforeNs) {
    const ScriptEvent& event = s.script[s.nextEvent++];
    uint32_t gap = 0;
    switch (event.kind) {
      case ScriptEventKind::Snap:
        Snap(event);
        continue;
      case ScriptEventKind::Wait:
        s.eventNotBeforeNs = NowNs() + RetracesNs(event.count);
        continue;
      case ScriptEventKind::Key:
        for (const uint8_t code : event.codes) machine::PushKeyCode(code);
        gap = kKeyGap;
        break;
      case ScriptEventKind::Move:
        // Scripts name the screen pixel, not the driver position.
        machine::MouseHostMoveTo(event.x - kPointerXOffset, event.y);
        gap = kMoveGap;
        break;
      case ScriptEventKind::Down:
      case ScriptEventKind::Up:
        machine::MouseHostSetButtons(event.kind == ScriptEventKind::Down ? 1 : 0);
        gap = kButtonGap;
        break;
    }
    s.eventNotBeforeNs = NowNs() + RetracesNs(gap);
    return;
  }
}

}  // namespace host
