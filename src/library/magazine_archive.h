// SPDX-License-Identifier: MIT
// The library: where magazines come from. A folder, the TORVEX.EXE in it, an
// archive unpacked once, safely, into a folder of the user's cache, or the
// installed demo copied into the user's data folder; in the browser, the
// folder the page hands over. Everything it reads is untrusted. It may use the
// C++ library, POSIX, libarchive and nettle, never the host; the reader's
// shell and the tools call it to get a folder, and read on from there.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace library {

// The largest archive, member, and sum of unpacked members accepted.
constexpr uint64_t kMaxArchiveBytes = uint64_t{64} << 20;
constexpr size_t kMaxArchiveMembers = 10000;

// The folder to read the magazine named by arg from: a directory as it is,
// the folder of a TORVEX.EXE named itself, or for an archive the folder that
// holds its TORVEX.EXE inside the archive's copy in the cache (unpacked on
// first use; the archive itself is only read). Members left out of the copy
// (unsafe names, links, devices) are described in notes. Returns an empty
// path, with the reason in error, when the magazine cannot be opened.
std::filesystem::path OpenMagazine(const std::string& arg, std::string& error, std::vector<std::string>& notes);

// Whether path names the magazine's program file, TORVEX.EXE, in any case.
bool IsProgramFile(const std::filesystem::path& path);

// The magazine's name as the user knows it: the folder's name, or the archive's file name.
std::string MagazineName(const std::string& arg);

// $XDG_CACHE_HOME/torvex, else ~/.cache/torvex.
std::filesystem::path MagazineCacheDir();

}  // namespace library
