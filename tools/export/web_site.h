// SPDX-License-Identifier: MIT
// Publishing magazines as a static web site: the web reader (torvex.js,
// torvex.wasm, its music engine torvex-music.js and .wasm, and its page), each magazine's files in a folder of its own
// with a manifest, magazine.json, and the list of folders, magazines.json.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace tools {

struct WebSite {
  std::vector<std::string> magazines;  // folder names, in the order listed
  size_t files = 0;                    // magazine files copied
  uint64_t bytes = 0;                  // their total size
  std::vector<std::string> leftOut;    // links, FIFOs, sockets, devices: "FOLDER: left out 'NAME', a symbolic link"
};

// Publishes source (one magazine, or a folder whose folders are magazines)
// with the web reader found in readerDir into outDir. Everything is read
// before anything is written; only plain files are read, never through a
// link. A settings record (13 bytes, or none) is put at the end of each
// magazine's program file, so that the site opens with that sound card
// chosen. textSite, when not empty, is the address (relative to outDir, or
// absolute) of the site torvex-tool export wrote of the same source: each
// magazine's manifest names its part of that site, which the page links to.
// Throws std::runtime_error with the reason.
WebSite WriteWebSite(const std::filesystem::path& readerDir, const std::filesystem::path& source,
                     const std::filesystem::path& outDir, const std::string& settingsRecord = {},
                     const std::string& textSite = {});

// torvex-tool web [--reader DIR] [--settings LIST] [--text URL] MAGAZINE OUTDIR.
int WebCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tools
