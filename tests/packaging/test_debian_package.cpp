// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RunProcess;
using testing_support::TempDir;

// cpack -G DEB on the build tree, then the package as dpkg and lintian see it.
TEST(DebianPackageTest, PackageHoldsTheInstallationDependsOnLinkedLibrariesAndPassesLintian) {
  // TORVEX_SANITIZED, TORVEX_CPACK and the other macros come from the build; the tests read them
  // as given.
  if (TORVEX_SANITIZED) GTEST_SKIP() << "packages are made from the normal build, not the sanitizer build";
  TempDir out;
  // cpack reads the build tree's CPackConfig.cmake and writes the package into the temporary
  // directory, which is also its working directory.
  auto pack = RunProcess({TORVEX_CPACK, "-G", "DEB", "--config", std::string(TORVEX_BUILD_DIR) + "/CPackConfig.cmake",
                          "-B", out.path().string()},
                         out.path());
  ASSERT_EQ(0, pack.exitCode) << pack.out << pack.err;
  fs::path deb;
  // The package is the file whose name starts with torvex_<version>_; if several match, the last
  // one listed wins. With no match, deb stays empty and the extension check fails.
  for (const auto& entry : fs::directory_iterator(out.path())) {
    if (entry.path().filename().string().starts_with(std::string("torvex_") + TORVEX_VERSION + "_")) deb = entry.path();
  }
  ASSERT_EQ(".deb", deb.extension()) << pack.out;

  auto contents = RunProcess({"/usr/bin/dpkg-deb", "-c", deb.string()});
  ASSERT_EQ(0, contents.exitCode) << contents.err;
  for (const char* path : {"./usr/bin/torvex", "./usr/bin/torvex-tool", "./usr/share/torvex/demo/TORVEX.EXE",
                           "./usr/share/man/man1/torvex.1.gz", "./usr/share/man/man1/torvex-tool.1.gz",
                           "./usr/share/applications/torvex.desktop",
                           "./usr/share/icons/hicolor/48x48/apps/torvex.png",
                           "./usr/share/bash-completion/completions/torvex", "./usr/share/doc/torvex/copyright"}) {
    // The trailing newline requires the listed path to end there, so "./usr/bin/torvex" is not
    // satisfied by "./usr/bin/torvex-tool".
    EXPECT_NE(std::string::npos, contents.out.find(std::string(path) + "\n")) << path;
  }

  // dpkg-shlibdeps names the packages of the libraries the programs link.
  auto depends = RunProcess({"/usr/bin/dpkg-deb", "-f", deb.string(), "Depends"});
  ASSERT_EQ(0, depends.exitCode) << depends.err;
  for (const char* package : {"libc6", "libstdc++6", "libsdl2-2.0-0", "libopenmpt0", "libpng16-16", "libfreetype6"}) {
    // The trailing space requires the name to end there and be followed by more text, such as a
    // version constraint, so a longer package name with the same start does not match.
    EXPECT_NE(std::string::npos, depends.out.find(std::string(package) + " ")) << package << " in " << depends.out;
  }

  auto lint = RunProcess({"/usr/bin/lintian", "--allow-root", "--tag-display-limit", "0", deb.string()});
  std::istringstream lines(lint.out);
  // rfind with position 0 is 0 only for lines starting "E: ", lintian's error tags, and each such
  // line is reported on its own.
  for (std::string line; std::getline(lines, line);) EXPECT_NE(0u, line.rfind("E: ", 0)) << line;
  EXPECT_EQ(0, lint.exitCode) << lint.out << lint.err;
}

}  // namespace
