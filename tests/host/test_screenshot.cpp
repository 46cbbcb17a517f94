// SPDX-License-Identifier: MIT
// The screenshot key's files: the pictures folder as the user's desktop names
// it, and names that never overwrite.
#include "host/screenshot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

// Sets or unsets environment variables for the lifetime of the object.
class ScopedEnv {
 public:
  // Reads the old value before changing anything, so the destructor can restore it; a nullopt
  // value unsets the variable instead of setting it empty.
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  // A variable that was unset before is unset again, not left set to an empty string.
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  // Copying is deleted because two copies would each restore the same variable when destroyed.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // Keeps the caller's pointer, not a copy, so the name must outlive the object; the string
  // literals used here do.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(PicturesDir, FromTheEnvironmentThenUserDirs) {
  TempDir home;
  fs::create_directories(home.path() / ".config");
  const std::string dirs = home.path() / ".config" / "user-dirs.dirs";
  struct Case {
    const char* what;
    std::optional<std::string> env;
    std::optional<std::string> file;  // user-dirs.dirs
    std::string want;
  };
  const std::string h = home.path().string();
  const Case cases[] = {
      {"environment", "/srv/pictures", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/srv/pictures"},
      {"home-relative", std::nullopt, "# comment\nXDG_MUSIC_DIR=\"$HOME/Music\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
       h + "/Bilder"},
      {"absolute", std::nullopt, "XDG_PICTURES_DIR=\"/data/shots\"\n", "/data/shots"},
      {"relative ignored", "pictures", "XDG_PICTURES_DIR=\"shots\"\n", ""},
      {"no file", std::nullopt, std::nullopt, ""},
  };
  // HOME points at the temporary folder, so "$HOME/Bilder" in a case's file must come back as h +
  // "/Bilder".
  const ScopedEnv homeEnv("HOME", h);
  const ScopedEnv configEnv("XDG_CONFIG_HOME", std::nullopt);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Scoped to one pass of the loop, so each case's XDG_PICTURES_DIR is undone before the next
    // case sets its own.
    const ScopedEnv picturesEnv("XDG_PICTURES_DIR", c.env);
    // Clears the previous case's file, so the "no file" case really has none.
    fs::remove(dirs);
    if (c.file) home.Write(".config/user-dirs.dirs", *c.file);
    EXPECT_EQ(host::PicturesDir(), c.want);
  }
}

TEST(SaveScreenshot, NeverOverwritesAndMakesTheFolder) {
  TempDir dir;
  const std::string into = (dir.path() / "Pictures" / "new").string();
  const std::vector<uint32_t> pixels(720 * 400, 0xFF00AA00u);
  std::set<std::string> paths;
  // Three saves into the same folder; the set below holds three paths only if each save picked a
  // new name.
  for (int i = 0; i < 3; ++i) {
    std::string path, error;
    ASSERT_TRUE(host::SaveScreenshot(into, pixels.data(), 720, 400, path, error)) << error;
    EXPECT_EQ(fs::path(path).parent_path(), into);
    EXPECT_EQ(fs::path(path).extension(), ".png");
    paths.insert(path);
  }
  EXPECT_EQ(paths.size(), 3u);
  // Exactly three entries, so no save left a temporary or extra file next to the pictures.
  EXPECT_EQ(std::distance(fs::directory_iterator(into), fs::directory_iterator()), 3);

  // A folder that cannot be made is reported.
  dir.Write("file", "");
  std::string path, error;
  // A path below a regular file can never become a folder, so this save must fail with its reason
  // in error.
  EXPECT_FALSE(host::SaveScreenshot((dir.path() / "file" / "sub").string(), pixels.data(), 720, 400, path, error));
  EXPECT_NE(error.find("cannot use"), std::string::npos) << error;
}

// A full disk: the system's reason, not libpng's "Write Error", and no
// half-written picture left.
TEST(SaveScreenshot, AFullDiskSaysSo) {
  testing_support::SmallTmpfs disk(64 << 10);
  // Mounting a small tmpfs can fail where the test may not mount, so the test is skipped with the
  // reason instead of failing.
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  disk.Fill();
  std::vector<uint32_t> pixels(720 * 480);
  // Noise, so that the picture does not fit in what the stream buffers.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint32_t>(i * 2654435761u);
  std::string path, error;
  EXPECT_FALSE(host::SaveScreenshot(disk.path().string(), pixels.data(), 720, 480, path, error));
  EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
  // One entry stays in the filled disk; a half-written picture left behind would make it two.
  EXPECT_EQ(std::distance(fs::directory_iterator(disk.path()), fs::directory_iterator()), 1);
}

}  // namespace
