// SPDX-License-Identifier: MIT
// The program's spine: the check for the reader's files, the four file names
// the whole program shares, and the start-up and shutdown sequence.
#pragma once

#include <string>
#include <string_view>

#include "host/host.h"

namespace shell {

// The magazine's program file (absolute path) and its directory, ending in '/'.
const std::string& ProgramPath();
const std::string& ProgramDir();
void SetProgramPath(std::string path);
void SetProgramDir(std::string dir);
// Bare names, in the current directory, of the music that plays and the
// issue that is shown.
const std::string& CurrentMusicFile();
const std::string& CurrentIssueFile();
void SetCurrentMusicFile(std::string name);
void SetCurrentIssueFile(std::string name);

// Whether characters 3 to 6 of a file name read as a whole number: blanks,
// an optional sign, then decimal digits or '$' and hexadecimal digits.
bool IsIssueNumber(std::string_view text);
// True when TORVEX.002, a music file and an issue file are in the current
// directory; picks the first music and issue files in directory order.
bool CheckFiles();
// The message shown when CheckFiles fails.
void ShowMissingFiles();

// Points ProgramPath at the current directory's TORVEX.EXE (in whatever case
// it is spelt) and ProgramDir at that directory.
void LocateProgramFile();

// Runs the reader in the current directory; returns the exit code. magazine
// names what the user opened (a folder or an archive), for the message
// about missing files.
int RunProgram(const host::HostOptions& options, const std::string& magazine);

// With --watch, after a build wrote the magazine again: the reader opens it
// again at the place it showed (the issue, the article and its page), as
// --open would, with the glyph sheet, the catalogue and the music read anew.
void ReopenAfterBuild();

// The four names back to empty, for tests.
void ResetStartup();

}  // namespace shell
