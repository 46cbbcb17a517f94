// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <zlib.h>

#include <algorithm>
#include <fstream>

#include "support/test_support.h"
#include "tool_test.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using tool_test::Listing;
using tool_test::Tool;
using tool_test::ToolRun;

// Each name, then the same with .br and .gz: the compressed copies beside it.
std::vector<std::string> Served(const std::vector<std::string>& names) {
  // Each name contributes three entries and the whole list is sorted, so the result compares
  // directly with Listing, which sorts too; {"a"} gives {"a", "a.br", "a.gz"}.
  std::vector<std::string> all;
  for (const std::string& name : names) all.insert(all.end(), {name, name + ".br", name + ".gz"});
  std::sort(all.begin(), all.end());
  return all;
}

// Decompresses a whole gzip stream in one inflate call into a 64 KiB buffer, so it suits only the
// small payloads these tests write; a stream that does not finish within that space fails the
// Z_STREAM_END expectation.
std::string Gunzip(const std::string& bytes) {
  z_stream stream{};
  // Window bits 15 + 16 make zlib expect a gzip header and trailer rather than a bare zlib stream.
  EXPECT_EQ(inflateInit2(&stream, 15 + 16), Z_OK);
  std::string out(1 << 16, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
  // total_out is the decompressed length, so the unused tail of the buffer is cut off.
  out.resize(stream.total_out);
  inflateEnd(&stream);
  return out;
}

// Missing parent folders are created first, so one call can write a nested path such as
// sources/picture.pcx.
void Write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

class WebSiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each reader file holds its own name as its bytes, so a published copy can be recognised by
    // content, as the torvex.wasm check does.
    for (const char* name : {"index.html", "torvex.js", "torvex.wasm", "torvex-music.js", "torvex-music.wasm"}) {
      Write(reader() / name, name);
    }
  }
  fs::path reader() const { return dir_.path() / "reader"; }
  fs::path out() const { return dir_.path() / "site"; }
  // A magazine's files, with what a build leaves beside them.
  void Magazine(const fs::path& dir) {
    Write(dir / "TORVEX.002", "font");
    Write(dir / "TORVEX.EXE", "program");
    Write(dir / "qx0126.003", "issue!");
    // cmake_install.cmake and the sources folder are build leftovers; the listings below expect
    // neither to be published.
    Write(dir / "cmake_install.cmake", "not a magazine file");
    Write(dir / "sources" / "picture.pcx", "not a magazine file");
  }
  // Runs the web command with the fixture's reader folder, the given source and the site folder,
  // all under the same temporary directory.
  ToolRun Web(const fs::path& magazine) { return Tool({"web", "--reader", reader(), magazine, out()}); }

  TempDir dir_;
};

TEST_F(WebSiteTest, OneMagazineGetsTheReaderItsFilesAndManifests) {
  Magazine(dir_.path() / "demo");
  // The empty last component gives the source path a trailing separator; the magazine must still
  // be named demo.
  const ToolRun run = Web(dir_.path() / "demo" / "");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::vector<std::string> top = Served(
      {"index.html", "magazines.json", "torvex-music.js", "torvex-music.wasm", "torvex.js", "torvex.wasm"});
  // demo sorts before every served top-level name, so putting it first keeps the list in Listing's
  // sorted order.
  top.insert(top.begin(), "demo");
  EXPECT_EQ(Listing(out()), top);
  // Byte order puts upper case before lower case, so magazine.json and qx0126.003 follow the
  // TORVEX files; cmake_install.cmake and sources are absent.
  EXPECT_EQ(Listing(out() / "demo"), Served({"TORVEX.002", "TORVEX.EXE", "magazine.json", "qx0126.003"}));
  EXPECT_EQ(ReadFileBytes(out() / "demo" / "qx0126.003"), "issue!");
  EXPECT_EQ(Gunzip(ReadFileBytes(out() / "demo" / "qx0126.003.gz")), "issue!");
  EXPECT_EQ(Gunzip(ReadFileBytes(out() / "magazines.json.gz")), ReadFileBytes(out() / "magazines.json"));
  EXPECT_EQ(ReadFileBytes(out() / "torvex.wasm"), "torvex.wasm");
  EXPECT_EQ(ReadFileBytes(out() / "magazines.json"), "[\"demo\"]\n");
  // The sizes 4, 7 and 6 are the byte lengths of "font", "program" and "issue!" that Magazine
  // wrote.
  EXPECT_EQ(ReadFileBytes(out() / "demo" / "magazine.json"),
            "{\"files\": [\n  {\"name\": \"TORVEX.002\", \"size\": 4},\n  {\"name\": \"TORVEX.EXE\", \"size\": 7},\n"
            "  {\"name\": \"qx0126.003\", \"size\": 6}\n], \"issues\": [\n"
            "  {\"file\": \"qx0126.003\", \"label\": \"01/26\"}\n]}\n");
}

TEST_F(WebSiteTest, AFolderOfMagazinesListsEach) {
  Magazine(dir_.path() / "all" / "spring");
  Magazine(dir_.path() / "all" / "autumn");
  // notes holds a file but no magazine, so it must be skipped rather than refused or published.
  Write(dir_.path() / "all" / "notes" / "README.TXT", "not a magazine");
  const ToolRun run = Web(dir_.path() / "all");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadFileBytes(out() / "magazines.json"), "[\"autumn\", \"spring\"]\n");
  EXPECT_TRUE(fs::exists(out() / "spring" / "magazine.json"));
  EXPECT_FALSE(fs::exists(out() / "notes"));
  // Six is the two magazines times the three magazine files that each Magazine call writes.
  EXPECT_NE(run.out.find("2 magazine(s) (autumn, spring), 6 files"), std::string::npos) << run.out;
}

// --text: each manifest names the magazine's part of the exported site, as
// export lays it out for the same source (a collection's folders made safe,
// archives among them counted as export counts them).
TEST_F(WebSiteTest, ManifestsNameTheExportedText) {
  Magazine(dir_.path() / "one");
  // Returns the raw JSON value after the text key up to the next closing brace, quotes included,
  // or "none" when the key is absent; 8 is the length of the key prefix with its colon and space.
  const auto textOf = [](const fs::path& manifest) {
    const std::string json = ReadFileBytes(manifest);
    const size_t at = json.find("\"text\": ");
    return at == std::string::npos ? std::string("none") : json.substr(at + 8, json.find('}', at) - at - 8);
  };
  ASSERT_EQ(Tool({"web", "--reader", reader(), "--text", "../text/", dir_.path() / "one", out()}).exitCode, 0);
  // The manifest sits one folder below the site root, so the relative base gains one more "../".
  EXPECT_EQ(textOf(out() / "one" / "magazine.json"), "\"../../text/\"");

  // Both names come out as issue--1 once made safe; "issue #1" sorts first because '#' comes
  // before '?', so the second one is told apart with -2.
  Magazine(dir_.path() / "all" / "issue #1");
  Magazine(dir_.path() / "all" / "issue ?1");
  Write(dir_.path() / "all" / "a.zip", "an archive export takes, the reader does not");
  struct Case {
    std::string text, first, second;
  } cases[] = {
      {"../text", "\"../../text/issue--1/\"", "\"../../text/issue--1-2/\""},
      {"https://example.org/text/", "\"https://example.org/text/issue--1/\"", "\"https://example.org/text/issue--1-2/\""},
  };
  // A relative base without a trailing slash and an absolute one must both yield the same
  // per-magazine folders, each ending in a slash.
  for (const Case& c : cases) {
    // Clears the previous round's site so that each run starts without an output folder.
    fs::remove_all(out());
    const ToolRun run = Tool({"web", "--reader", reader(), "--text", c.text, dir_.path() / "all", out()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(textOf(out() / "issue #1" / "magazine.json"), c.first);
    EXPECT_EQ(textOf(out() / "issue ?1" / "magazine.json"), c.second);
  }
  fs::remove_all(out());
  ASSERT_EQ(Web(dir_.path() / "one").exitCode, 0);
  EXPECT_EQ(textOf(out() / "one" / "magazine.json"), "none");
  // The javascript: base is refused with the usage exit code 2.
  EXPECT_EQ(Tool({"web", "--reader", reader(), "--text", "javascript:x", dir_.path() / "one", out() / "bad"}).exitCode, 2);
}

// A link to a private file outside, a link to the tool's environment and a
// FIFO in a magazine: none is read or published, each is named; the site is
// as open as the umask allows.
TEST_F(WebSiteTest, OnlyPlainFilesArePublished) {
  const fs::path demo = dir_.path() / "demo";
  Magazine(demo);
  TempDir home;
  const fs::path key = home.Write("id_rsa", "PRIVATE KEY");
  // Named like an issue file, the link would qualify by name alone; the manifest check below
  // confirms that none of the QX0 names gets in.
  fs::create_symlink(key, demo / "QX0126.002");
  fs::create_symlink("/proc/self/environ", demo / "QX0226.003");
  // Opening a FIFO for reading waits for a writer, so a tool that opened it would hang the test
  // instead of failing it.
  ASSERT_EQ(0, mkfifo((demo / "QX0326.003").c_str(), 0644));
  // A umask of 022 fixes the expected modes at 0755 for folders and 0644 for files; the old mask
  // is restored right after the run so later tests see it unchanged.
  const mode_t old = umask(022);
  const ToolRun run = Web(demo);
  umask(old);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Each published file has its .br and .gz copies beside it.
  std::vector<std::string> published;
  // Listing sorts, so the filtered names stay in byte order.
  for (const std::string& name : Listing(out() / "demo")) {
    if (!name.ends_with(".br") && !name.ends_with(".gz")) published.push_back(name);
  }
  EXPECT_EQ(published, (std::vector<std::string>{"TORVEX.002", "TORVEX.EXE", "magazine.json", "qx0126.003"}));
  EXPECT_EQ(ReadFileBytes(out() / "demo" / "magazine.json").find("QX0"), std::string::npos);
  for (const char* note : {"left out 'QX0126.002', a symbolic link", "left out 'QX0226.003', a symbolic link",
                           "left out 'QX0326.003', a FIFO"}) {
    EXPECT_NE(run.err.find(note), std::string::npos) << run.err;
  }
  for (const fs::path& path : {out(), out() / "demo", out() / "index.html", out() / "demo" / "qx0126.003"}) {
    struct stat info {};
    ASSERT_EQ(0, stat(path.c_str(), &info)) << path;
    // Masking with 07777 drops the file-type bits but keeps setuid, setgid and sticky, so any of
    // those would count as a mismatch.
    EXPECT_EQ((S_ISDIR(info.st_mode) ? 0755 : 0644), info.st_mode & 07777) << path;
  }
}

// The sound card preset in the published program file: appended to a file
// without a record, over the record of one that has one.
TEST_F(WebSiteTest, SettingsArePresetInEachProgramFile) {
  Magazine(dir_.path() / "all" / "plain");
  Magazine(dir_.path() / "all" / "chosen");
  // chosen's program already ends in a 13-byte record with 3 as its first value and 22 as its
  // fifth; publishing must replace it, not add a second one.
  Write(dir_.path() / "all" / "chosen" / "TORVEX.EXE", std::string("program\x0CSETUP!\x03\x01\x01\x01\x16\xFF", 20));
  const ToolRun run = Tool({"web", "--reader", reader(), "--settings", "device=5,rate=44", dir_.path() / "all", out()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The header, then device 5, port, irq and dma at their default of 1, rate 44 (0x2C) and volume
  // 255, the way SettingsRecord builds a record from "device=5,rate=44".
  const std::string record("\x0CSETUP!\x05\x01\x01\x01\x2C\xFF", 13);
  EXPECT_EQ(ReadFileBytes(out() / "plain" / "TORVEX.EXE"), "program" + record);
  EXPECT_EQ(ReadFileBytes(out() / "chosen" / "TORVEX.EXE"), "program" + record);
  // 20 is the 7 bytes of "program" plus the 13-byte record, so the manifest gives the size of the
  // published file, not of the source.
  EXPECT_NE(ReadFileBytes(out() / "plain" / "magazine.json").find("{\"name\": \"TORVEX.EXE\", \"size\": 20}"),
            std::string::npos);
}

TEST_F(WebSiteTest, RefusalsLeaveNoSite) {
  Magazine(dir_.path() / "demo");
  Write(dir_.path() / "empty" / "README.TXT", "no magazine here");
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string message;
  };
  // Exit code 1 marks a refused input and 2 a usage error; in every case the site folder must not
  // be created.
  const std::vector<Case> cases{
      {{"web", "--reader", reader(), dir_.path() / "empty", out()}, 1, "holds no magazine"},
      {{"web", "--reader", reader(), dir_.path() / "missing", out()}, 1, "is not a folder"},
      {{"web", "--reader", dir_.path() / "demo", dir_.path() / "demo", out()}, 1, "no web reader in"},
      {{"web", dir_.path() / "demo"}, 2, "usage: torvex-tool web"},
      {{"web", "--reader", reader(), "--settings", "device=9", dir_.path() / "demo", out()}, 2, "device=none|gus|sb|sbpro|sb16 (or 1..5)"},
  };
  for (const Case& c : cases) {
    const ToolRun run = Tool(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(out())) << c.message;
  }
}

}  // namespace
