// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/host.h"
#include "machine/waits.h"
#include "host/script.h"
#include "support/test_support.h"

namespace {

using host::ScriptEvent;
using host::ScriptEventKind;

TEST(ParseScript, ReadsEveryKindOfEvent) {
  const std::string text =
      "# a session\n"
      "\n"
      "key Enter   # open\r\n"
      "key PgDn\n"
      "key Alt+C\n"
      "key ctrl+a\n"
      "key #\n"
      "key \xC3\xA9\n"  // é in code page 437
      "move 400 240\n"
      "click 10 20\n"
      "  down\n"
      "up\n"
      "wait 12\n"
      "snap end-page\n";
  std::vector<ScriptEvent> events;
  std::string error;
  ASSERT_TRUE(host::ParseScript(text, events, error)) << error;
  ASSERT_EQ(events.size(), 14u);
  // Enter is 13. PgDn and Alt+C are extended keys of a 0 then a scan code. The lowercase ctrl+a
  // gives 1.
  EXPECT_EQ(events[0].codes, std::vector<uint8_t>{13});
  EXPECT_EQ(events[0].line, 3);
  EXPECT_EQ(events[1].codes, (std::vector<uint8_t>{0, 0x51}));
  EXPECT_EQ(events[2].codes, (std::vector<uint8_t>{0, 0x2E}));
  EXPECT_EQ(events[3].codes, std::vector<uint8_t>{1});
  EXPECT_EQ(events[4].codes, std::vector<uint8_t>{'#'});
  // The two UTF-8 bytes become one code page 437 byte.
  EXPECT_EQ(events[5].codes, std::vector<uint8_t>{0x82});
  EXPECT_EQ(events[6].kind, ScriptEventKind::Move);
  EXPECT_EQ(events[6].x, 400);
  EXPECT_EQ(events[6].y, 240);
  // A click is a move, a press and a release.
  EXPECT_EQ(events[7].kind, ScriptEventKind::Move);
  EXPECT_EQ(events[7].x, 10);
  EXPECT_EQ(events[8].kind, ScriptEventKind::Down);
  EXPECT_EQ(events[9].kind, ScriptEventKind::Up);
  // All three events of a click keep the click's line, 10.
  EXPECT_EQ(events[9].line, 10);
  EXPECT_EQ(events[10].kind, ScriptEventKind::Down);
  EXPECT_EQ(events[11].kind, ScriptEventKind::Up);
  EXPECT_EQ(events[12].kind, ScriptEventKind::Wait);
  EXPECT_EQ(events[12].count, 12u);
  EXPECT_EQ(events[13].kind, ScriptEventKind::Snap);
  EXPECT_EQ(events[13].name, "end-page");
}

TEST(ParseScript, RejectsBadLinesNamingTheLine) {
  struct Case {
    std::string text;
    std::string error;
  };
  // The number limits are 0..65535 for X and Y and 0..1000000 for wait. A snap name may be at most
  // 251 bytes with no '/'. Every message starts with the line number.
  const std::vector<Case> cases{
      {"jump 1 2", "line 1: unknown event 'jump'"},
      {"key Enter\n\nkey Shift+X", "line 3: unknown key 'Shift+X'"},
      {"key ab", "line 1: unknown key 'ab'"},
      {"key", "line 1: expected `key NAME`"},
      {"key a b", "line 1: expected `key NAME`"},
      {"move 1", "line 1: expected `move X Y`"},
      {"click -1 5", "line 1: X and Y must be whole numbers from 0 to 65535"},
      {"move 1 2x", "line 1: X and Y must be whole numbers from 0 to 65535"},
      {"down 3", "line 1: expected `down`"},
      {"wait soon", "line 1: N must be a whole number of retraces from 0 to 1000000"},
      {"wait 99999999999", "line 1: N must be a whole number of retraces from 0 to 1000000"},
      {"snap ../escape", "line 1: snap NAME must be a plain file name without '/'"},
      {"snap ..", "line 1: snap NAME must be a plain file name without '/'"},
      {"snap", "line 1: expected `snap NAME`"},
      // A name cut at a NUL would lose its ".png" and could name any file.
      {std::string("snap TORVEX.EXE\0\n", 17), "line 1: snap NAME must be printable characters"},
      {"snap bell\a", "line 1: snap NAME must be printable characters"},
      {"snap bad\xFF", "line 1: snap NAME must be printable characters"},
      {"snap " + std::string(252, 'n'), "line 1: snap NAME must be at most 251 bytes long"},
      // Quoted input is cut and shown escaped.
      {"key \x01\xFF'\\", "line 1: unknown key '\\x01\\xFF\\'\\\\'"},
      {"jump\x1B[2J", "line 1: unknown event 'jump\\x1B[2J'"},
      {"key " + std::string(1 << 20, 'K') + std::string(1, '\0'),
       "line 1: unknown key '" + std::string(40, 'K') + "' (1048577 bytes, cut)"},
  };
  for (const Case& c : cases) {
    std::vector<ScriptEvent> events;
    std::string error;
    // On failure, no events are kept, not even those from earlier good lines.
    EXPECT_FALSE(host::ParseScript(c.text, events, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_TRUE(events.empty());
  }
}

TEST(ParseScript, SnapNamesMayBeAnyPrintableText) {
  std::vector<ScriptEvent> events;
  std::string error;
  // A name may hold UTF-8 bytes and brackets. 251 bytes is the longest accepted, and with ".png"
  // it makes 255 bytes.
  ASSERT_TRUE(host::ParseScript("snap Seite-\xC3\xA4(2)\nsnap " + std::string(251, 's'), events, error)) << error;
  EXPECT_EQ(events[0].name, "Seite-\xC3\xA4(2)");
  EXPECT_EQ(events[1].name.size(), 251u);
}

TEST(HostStart, ReportsScriptProblems) {
  testing_support::TempDir dir;
  host::HostOptions options;
  options.headless = true;
  std::string error;

  struct Case {
    std::string path;
    std::string reason;
  };
  // A script that cannot be read is reported with the system's reason. /dev/zero never ends, so
  // the read stops at the 16 MiB limit.
  const Case unreadable[] = {
      {(dir.path() / "missing.txt").string(), "No such file or directory"},
      {dir.path().string(), "Is a directory"},
      // Read until a bound, not until the memory runs out.
      {"/dev/zero", "a script may be at most 16 MiB long"},
  };
  for (const Case& c : unreadable) {
    options.scriptPath = c.path;
    EXPECT_FALSE(host::HostStart(options, error));
    EXPECT_EQ(error, "cannot read the script " + c.path + ": " + c.reason);
  }

  // Parse errors are prefixed with the script's path.
  options.scriptPath = dir.Write("bad.txt", "key Enter\nkey Nope\n").string();
  EXPECT_FALSE(host::HostStart(options, error));
  EXPECT_EQ(error, "script " + options.scriptPath + ", line 2: unknown key 'Nope'");

  options.scriptPath = dir.Write("good.txt", "key Enter\n").string();
  // A snapshot directory that is a regular file makes the start fail. Only the start of the
  // message is checked, because the reason follows it.
  options.snapDir = dir.Write("a-file", "").string();
  EXPECT_FALSE(host::HostStart(options, error));
  EXPECT_EQ(error.rfind("cannot use the snapshot directory " + options.snapDir + ": ", 0), 0u) << error;

  // A snapshot directory that does not exist is created by HostStart.
  options.snapDir = (dir.path() / "shots").string();
  EXPECT_TRUE(host::HostStart(options, error)) << error;
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "shots"));
  // Stopping and resetting leaves a fresh host for later tests.
  host::HostStop();
  host::ResetHost();
}

}  // namespace
