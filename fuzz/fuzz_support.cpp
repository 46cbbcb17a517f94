// SPDX-License-Identifier: MIT
#include "fuzz_support.h"

#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <bitset>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "machine/dos_file.h"

namespace fuzz {

namespace {

struct RunErrorStop {
  int code;
};

void ThrowStop(int code, std::string_view) { throw RunErrorStop{code}; }

std::filesystem::path scratch;

void RemoveScratch() {
  std::error_code ec;
  if (!scratch.empty()) std::filesystem::remove_all(scratch, ec);
}

// Descriptors below this bound are all a run can open without a leak first.
constexpr int kWatchedFds = 256;
using FdSet = std::bitset<kWatchedFds>;

FdSet OpenFds() {
  FdSet open;
  for (int fd = 0; fd < kWatchedFds; ++fd) open[fd] = fcntl(fd, F_GETFD) != -1;
  return open;
}

}  // namespace

void EnterScratch() {
  if (!scratch.empty()) return;
  // Memory-backed where there is one: every input is written as a file.
  const std::filesystem::path base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
  std::string pattern = (base / "torvex-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) Fail("cannot make a scratch directory");
  scratch = pattern;
  std::filesystem::current_path(scratch);
  std::atexit(RemoveScratch);
  machine::SetRunErrorHandler(ThrowStop);
}

void WriteFile(const std::string& name, const void* data, size_t size) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) Fail("cannot write " + name);
}

std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool RunToStop(const std::function<void()>& body) {
  const FdSet before = OpenFds();
  try {
    body();
  } catch (const RunErrorStop&) {
    const FdSet left = OpenFds() & ~before;
    for (int fd = 0; fd < kWatchedFds; ++fd) {
      if (left[fd]) close(fd);
    }
    return false;
  }
  if ((OpenFds() & ~before).any()) Fail("a file was left open");
  return true;
}

void Fail(std::string_view what) {
  // The sanitizers' report goes where libFuzzer keeps it, also when the
  // harness's own standard error is closed.
  __sanitizer_report_error_summary(("invariant broken: " + std::string(what)).c_str());
  std::abort();
}

}  // namespace fuzz
