// SPDX-License-Identifier: MIT
// Snapshots in the browser: the page shows the picture and keeps no files,
// so the reader for the page carries no PNG encoder (every byte of it is
// fetched before the first picture). The reader for Node writes them as the
// desktop's does (web/reader.cmake gives it host/snapshot.cpp).
#include "host/snapshot.h"

namespace host {

namespace {

constexpr const char* kNoPng = "the reader in a browser writes no PNG files";

}  // namespace

bool ReplaceableBySnapshot(const std::string&) { return false; }

bool WritePng(const std::string&, const uint32_t*, int, int, std::string& error) {
  error = kNoPng;
  return false;
}

bool WriteNewPng(const std::string&, const uint32_t*, int, int, bool& existed, std::string& error) {
  existed = false;
  error = kNoPng;
  return false;
}

}  // namespace host
