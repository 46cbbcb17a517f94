// SPDX-License-Identifier: MIT
// What every harness shares: a scratch directory to work in, files written
// there, and the reader's run-time error stop turned into an exception, so
// that one input's stop ends that input and not the fuzzing run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace fuzz {

// Makes the current directory a fresh scratch directory (once per process)
// and takes over the run-time error stop.
void EnterScratch();
// Writes bytes to name in the current directory, replacing it.
void WriteFile(const std::string& name, const void* data, size_t size);
std::string ReadFile(const std::string& name);

// Runs body. A run-time error stop ends it as the program's exit would:
// files it left open are closed, and false is returned. A body that ends
// normally must close every file it opened; a file left open is a finding.
bool RunToStop(const std::function<void()>& body);

// Reports a broken invariant ("SUMMARY: invariant broken: ...") and aborts,
// so that libFuzzer keeps the input.
[[noreturn]] void Fail(std::string_view what);

}  // namespace fuzz
