// SPDX-License-Identifier: MIT
// The file a magazine build leaves in the folder it wrote, each time it has
// written something: a reader started with --watch on that folder takes it as
// the sign to open the magazine again.
#pragma once

namespace library {

constexpr const char* kBuildNoticeFile = ".torvex-build";

}  // namespace library
