// SPDX-License-Identifier: MIT
// The demo magazine installed with the program (torvex --demo). It lies
// read-only beside the executable; the reader opens a copy in the user's data
// folder, so that the settings record the setup screen writes is kept.
#pragma once

#include <filesystem>
#include <string>

namespace library {

// The installed demo: ../share/torvex/demo from the executable's folder (or
// demo/ beside it, as the build tree has it). Empty when neither holds a
// TORVEX.EXE.
std::filesystem::path InstalledDemoDir();

// $XDG_DATA_HOME/torvex/demo, else ~/.local/share/torvex/demo; empty when
// no home folder is known.
std::filesystem::path UserDemoDir();

// Copies the files of installed that user lacks into user, each through a
// temporary name so that an interrupted copy leaves no partial file; files
// already there (such as a TORVEX.EXE holding the user's settings) are kept.
// Copies are writable by the user. Throws std::filesystem::filesystem_error.
void CopyMissingDemoFiles(const std::filesystem::path& installed, const std::filesystem::path& user);

// The folder to open for --demo: the user's copy, made or completed first.
// When the copy cannot be made, note says why and the installed folder is
// returned: the reader then opens its files for reading only
// (machine::OpenFilesForReadingOnly), so that installed files never change. Empty with error set
// when the demo is not installed.
std::filesystem::path PrepareDemo(std::string& note, std::string& error);

}  // namespace library
