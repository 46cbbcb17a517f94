// SPDX-License-Identifier: MIT
#include "authoring/magazine_commands.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <set>
#include <stdexcept>

#include "authoring/build_commands.h"
#include "authoring/demo_picture.h"
#include "authoring/font_render.h"
#include "authoring/issue_source.h"
#include "authoring/magazine_source.h"
#include "authoring/module_text.h"
#include "authoring/picture_layout.h"
#include "authoring/starter_magazine.h"
#include "common/arguments.h"
#include "common/output_file.h"
#include "common/png_image.h"
#include "formats/issue_writer.h"
#include "formats/pcx_writer.h"
#include "formats/program_writer.h"
#include "formats/tracker_import.h"
#include "library/build_notice.h"
#include "setup/settings_record.h"

namespace tools {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf";

// Everything a magazine's sources hold, read and checked.
struct CheckedMagazine {
  MagazineSource source;
  std::vector<IssueContent> issues;
  std::vector<ModuleText> tunes;
  std::vector<uint8_t> picture;
};

// Reads and checks every source that magazine.txt names; problems and notes
// go to diagnostics.
CheckedMagazine CheckMagazine(const fs::path& src, Diagnostics& diagnostics, std::ostream& err) {
  // A missing issue folder or music file adds nothing here, because ReadMagazineSource has already
  // reported it as an error. So once ThrowIfErrors has passed, issues and tunes each hold exactly
  // one entry per issue, in the order of source.issues, and BuildMagazine can index all three by
  // the same i.
  CheckedMagazine m;
  m.source = ReadMagazineSource(src, diagnostics);
  for (const MagazineIssue& issue : m.source.issues) {
    if (fs::is_directory(issue.folder)) m.issues.push_back(ReadIssueSources(issue.folder, diagnostics));
    if (fs::exists(issue.music)) {
      const std::string music = ReadWholeFile(issue.music);
      try {
        // A tracker module is imported, and each part it cannot carry is reported as a note.
        // Anything else is parsed as module text.
        if (IsTrackerModule(music)) {
          TrackerImport imported = ImportTrackerModule(music);
          for (const std::string& dropped : imported.dropped) {
            diagnostics.Note(issue.music.string(), 0, 0, "dropped " + dropped);
          }
          m.tunes.push_back(ModuleText{imported.module, 0});
        } else {
          m.tunes.push_back(ParseModuleText(music, issue.music.string()));
        }
      } catch (const std::invalid_argument& e) {
        // The text parser's messages already begin with the file and line, so only the importer's
        // message gets the file's place put in front. IsTrackerModule is asked again here to tell
        // the two cases apart.
        diagnostics.Error(IsTrackerModule(music) ? Place(issue.music.string(), 0, 0) + e.what() : e.what());
      }
    }
  }
  // Any exception from reading the picture becomes an error. The layout's problems are only notes
  // and do not stop a build.
  if (fs::exists(m.source.picture)) {
    try {
      m.picture = ReadPicture(m.source.picture.string(), err);
      for (const std::string& problem : PictureLayoutProblems(m.picture)) {
        diagnostics.Note(m.source.picture.string(), 0, 0, problem);
      }
    } catch (const std::exception& e) {
      diagnostics.Error(m.source.picture.string(), 0, 0, e.what());
    }
  }
  return m;
}

// The modification times of a source: a file's own, or a folder's and its files'.
fs::file_time_type Newest(const fs::path& path) {
  // Errors are kept in ec and not thrown. A path that cannot be read gets the minimum file time,
  // so on its own it never makes an output stale. Only the folder's direct entries are looked at;
  // a subfolder counts by its own time, not by the files inside it.
  std::error_code ec;
  fs::file_time_type newest = fs::last_write_time(path, ec);
  if (fs::is_directory(path, ec)) {
    for (const auto& entry : fs::directory_iterator(path, ec)) newest = std::max(newest, entry.last_write_time(ec));
  }
  return newest;
}

// Whether output may have to be made again: missing, or not newer than all of its sources.
bool Stale(const fs::path& output, const std::vector<fs::path>& sources) {
  std::error_code ec;
  const auto made = fs::last_write_time(output, ec);
  // An output that does not exist, or whose time cannot be read, is always stale.
  if (ec) return true;
  // A source time equal to the output's counts as newer. BuildMagazine then compares bytes, so a
  // rebuild that changes nothing does not rewrite the file.
  return std::any_of(sources.begin(), sources.end(), [&](const fs::path& s) { return Newest(s) >= made; });
}

// The settings record at the end of an existing program file, or "".
std::string ExistingRecord(const fs::path& program) {
  std::error_code ec;
  // Returns "" when the file is absent, when it is too short to hold both the program lead and a
  // record, or when its last record-sized bytes do not start with the seven-byte marker.
  if (!fs::exists(program, ec)) return "";
  const std::string bytes = ReadWholeFile(program);
  if (bytes.size() < kProgramLeadBytes + setup::kSetupRecordBytes) return "";
  std::string tail = bytes.substr(bytes.size() - setup::kSetupRecordBytes);
  return tail.compare(0, 7, "\x0CSETUP!") == 0 ? tail : "";
}

// Every note is printed on its own line, prefixed with the tool and the command name.
void PrintNotes(const Diagnostics& diagnostics, const char* command, std::ostream& err) {
  for (const std::string& note : diagnostics.Notes()) err << "torvex-tool " << command << ": " << note << "\n";
}

// The folders to watch for changes: the magazine's, its issues' and those of
// the files it names.
std::set<fs::path> WatchedFolders(const fs::path& src) {
  // The magazine's own folder is always watched. Problems in magazine.txt are discarded here, so a
  // broken file still yields whatever folders could be read. The set removes repeats: an issue
  // whose music sits in its own folder gives that folder once. Empty font or picture paths are
  // skipped.
  std::set<fs::path> folders{src};
  Diagnostics ignored;
  MagazineSource m = ReadMagazineSource(src, ignored);
  for (const fs::path& file : {m.font, m.picture}) {
    if (!file.empty()) folders.insert(file.parent_path());
  }
  for (const MagazineIssue& issue : m.issues) {
    folders.insert(issue.folder);
    folders.insert(issue.music.parent_path());
  }
  return folders;
}

}  // namespace

// Checking, printing the notes and throwing on errors all happen before outDir is created. A build
// with any problem therefore creates and writes nothing.
size_t BuildMagazine(const fs::path& src, const fs::path& outDir, std::ostream& out, std::ostream& err) {
  Diagnostics diagnostics;
  CheckedMagazine m = CheckMagazine(src, diagnostics, err);
  PrintNotes(diagnostics, "build", err);
  diagnostics.ThrowIfErrors();
  fs::create_directories(outDir);
  // magazine.txt is a source of the glyph sheet and of the program file. Changing the font size,
  // outline or settings therefore makes both again.
  const fs::path list = src / kMagazineFile;
  size_t written = 0, files = 0;
  // An output whose sources may have changed is made again, and written
  // only when its bytes differ (a save within the file system's clock tick
  // of the last build leaves the times equal).
  auto make = [&](const fs::path& output, const std::vector<fs::path>& sources, const auto& build) {
    // files counts every output considered; written counts only those actually replaced.
    ++files;
    if (!Stale(output, sources)) return;
    const auto [bytes, note] = build();
    std::error_code ec;
    if (fs::exists(output, ec) && ReadWholeFile(output) == bytes) return;
    WriteFileAtomically(output, bytes);
    out << output.string() << ": " << note << "\n";
    ++written;
  };
  // The glyph sheet depends only on the font file and magazine.txt.
  make(outDir / "TORVEX.002", {m.source.font, list}, [&] {
    GlyphSheetOptions options;
    options.pixelSize = m.source.fontSize;
    options.edge = m.source.outline ? GlyphEdge::Outline : GlyphEdge::Shade;
    return std::pair(RenderGlyphSheet(m.source.font, options), std::string("glyph sheet"));
  });
  make(outDir / "TORVEX.EXE", {m.source.picture, list}, [&] {
    // The record is read from the program file before it is replaced. A record found there wins
    // over the settings line of magazine.txt, so editing that line does not change the record of a
    // program file that already has one.
    const std::string kept = ExistingRecord(outDir / "TORVEX.EXE");
    const std::string record =
        !kept.empty() ? kept : m.source.settings.empty() ? std::string() : SettingsRecord(m.source.settings);
    return std::pair(BuildProgramFile(EncodePcx(m.picture, kPictureWidth, kPictureHeight), record),
                     std::string("program file with the picture, ") +
                         (!kept.empty()        ? "the settings record kept from the one before"
                          : record.empty() ? "no settings record"
                                           : "the settings of magazine.txt"));
  });
  // i indexes m.issues and m.tunes safely, because CheckMagazine gives them one entry per issue
  // once no errors were found.
  for (size_t i = 0; i < m.source.issues.size(); ++i) {
    const MagazineIssue& issue = m.source.issues[i];
    // An issue file depends only on its folder, and its music file only on its tune. magazine.txt
    // is not a source of either.
    make(outDir / (issue.name + ".003"), {issue.folder}, [&] {
      return std::pair(BuildIssueFile(m.issues[i]),
                       "issue, " + std::to_string(m.issues[i].articles.size()) + " articles");
    });
    make(outDir / (issue.name + ".002"), {issue.music},
         [&] { return std::pair(WriteDmf(m.tunes[i].module), std::string("music")); });
  }
  // For example, "2 of 5 files written, the others up to date".
  out << written << " of " << files << " files written"
      << (written < files ? ", the others up to date" : "") << "\n";
  // A reader watching the folder opens the magazine again once it is whole.
  if (written > 0) WriteFileAtomically(outDir / library::kBuildNoticeFile, "built\n");
  return written;
}

size_t WatchMagazine(const fs::path& src, const fs::path& outDir, std::ostream& out, std::ostream& err,
                     const std::function<bool()>& keepGoing) {
  // Non-blocking, so the drain loop below stops reading once the queue is empty instead of
  // waiting.
  const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot watch the sources for changes");
  size_t builds = 0;
  // A failed build is only reported: its message is printed and watching goes on until the next
  // change.
  auto build = [&] {
    try {
      BuildMagazine(src, outDir, out, err);
    } catch (const std::exception& e) {
      // The message is split at newlines and each line is printed with the prefix. For "a\nb" that
      // gives two lines; a trailing newline ends the loop without printing an empty line.
      for (std::string line, all = e.what(); !all.empty();) {
        const size_t end = all.find('\n');
        line = all.substr(0, end);
        all = end == std::string::npos ? "" : all.substr(end + 1);
        err << "torvex-tool build: " << line << "\n";
      }
    }
    // Failed builds are counted as well.
    ++builds;
    // Watch what the sources now name (an issue may have been added).
    const uint32_t events = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_MOVED_FROM;
    // Watches are added again after every build. inotify returns the existing watch for a folder
    // it already watches. Folders no longer named stay watched, and a folder that does not exist
    // is silently not watched, since return values are ignored.
    for (const fs::path& folder : WatchedFolders(src)) inotify_add_watch(fd, folder.c_str(), events);
    out << "watching " << src.string() << " for changes (Ctrl+C ends)\n";
    out.flush();
  };
  build();
  char buffer[4096];
  bool changed = false;
  while (keepGoing()) {
    pollfd p{fd, POLLIN, 0};
    // The 250 ms timeout bounds how long keepGoing() waits to be asked again.
    const int ready = poll(&p, 1, 250);
    if (ready > 0) {
      while (read(fd, buffer, sizeof buffer) > 0) changed = true;
      continue;  // a save often comes as several events: build once they stop
    }
    if (changed) {
      changed = false;
      build();
    }
  }
  close(fd);
  return builds;
}

int BuildCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // The only flag is --watch, and exactly two operands are required.
  Arguments a = Split(args, {"--watch"}, {});
  Expect(a, 2, "build [--watch] SOURCE_DIR OUTPUT_DIR");
  if (!a.Has("--watch")) {
    BuildMagazine(a.operands[0], a.operands[1], out, err);
    return 0;
  }
  // A static flag lets captureless lambdas, which convert to signal-handler function pointers, set
  // it. The handlers only set the flag; the watch loop notices it within one poll timeout.
  static volatile std::sig_atomic_t stop = 0;
  std::signal(SIGINT, [](int) { stop = 1; });
  std::signal(SIGTERM, [](int) { stop = 1; });
  WatchMagazine(a.operands[0], a.operands[1], out, err, [] { return stop == 0; });
  return 0;
}

int CheckCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Arguments a = Split(args, {}, {});
  Expect(a, 1, "check SOURCE   (a magazine's folder, an issue's folder, a tune or a picture)");
  const fs::path src = a.operands[0];
  Diagnostics diagnostics;
  // The tests run in order: a folder with magazine.txt is checked as a magazine even if it also
  // holds issue.txt. After the folder cases, .png and .pcx files are pictures, and any other
  // regular file is taken to be a tune.
  if (fs::exists(src / kMagazineFile)) {
    CheckMagazine(src, diagnostics, err);
  } else if (fs::exists(src / kIssueContentsFile)) {
    ReadIssueSources(src, diagnostics);
  } else if (src.extension() == ".png" || src.extension() == ".pcx") {
    try {
      for (const std::string& problem : PictureLayoutProblems(ReadPicture(src.string(), err))) {
        diagnostics.Note(src.string(), 0, 0, problem);
      }
    } catch (const std::exception& e) {
      diagnostics.Error(src.string(), 0, 0, e.what());
    }
  } else if (fs::is_regular_file(src)) {
    const std::string music = ReadWholeFile(src);
    try {
      if (IsTrackerModule(music)) {
        for (const std::string& dropped : ImportTrackerModule(music).dropped) {
          diagnostics.Note(src.string(), 0, 0, "dropped " + dropped);
        }
      } else {
        ParseModuleText(music, src.string());
      }
    } catch (const std::invalid_argument& e) {
      diagnostics.Error(IsTrackerModule(music) ? Place(src.string(), 0, 0) + e.what() : e.what());
    }
  } else {
    throw std::invalid_argument(src.string() + " holds neither " + kMagazineFile + " nor " + kIssueContentsFile);
  }
  PrintNotes(diagnostics, "check", err);
  diagnostics.ThrowIfErrors();
  // Reached only when there were no errors; notes may already have been printed.
  out << src.string() << ": no problems found\n";
  return 0;
}

int NewCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream&) {
  Arguments a = Split(args, {}, {});
  Expect(a, 1, "new DIR");
  const fs::path dir = a.operands[0];
  std::error_code ec;
  // A folder that exists but is empty is accepted and replaced.
  if (fs::exists(dir, ec) && !fs::is_empty(dir, ec)) {
    throw std::invalid_argument(dir.string() + " already exists and is not empty");
  }
  // Everything goes to a folder beside it first, renamed into place when complete.
  const fs::path parent = dir.has_parent_path() ? dir.parent_path() : fs::path(".");
  // For the dir "mags/spring" this is "mags/.spring.new". Removing it first clears anything left
  // by an earlier run that failed.
  const fs::path temp = parent / ("." + dir.filename().string() + ".new");
  fs::remove_all(temp, ec);
  try {
    fs::create_directories(temp / "QX0126");
    for (const StarterFile& file : StarterFiles()) {
      std::string text = file.text;
      const size_t font = text.find("@FONT@");
      // Only the first @FONT@ is replaced; 6 is the length of that marker.
      if (font != std::string::npos) text.replace(font, 6, kDefaultFont);
      WriteFileAtomically(temp / file.path, text);
    }
    WriteFileAtomically(temp / "picture.png", EncodePng(IndexedToRgb(DrawDemoPicture(), kPictureWidth, kPictureHeight)));
    WriteFileAtomically(temp / "layout.png",
                        EncodePng(IndexedToRgb(DrawPictureTemplate(), kPictureWidth, kPictureHeight)));
    fs::remove(dir, ec);  // an empty folder makes way
    fs::rename(temp, dir);
  } catch (const std::exception&) {
    // On any failure the temporary folder is removed, dir is left as it was, and the exception is
    // passed on.
    fs::remove_all(temp, ec);
    throw;
  }
  out << dir.string() << ": a starter magazine: magazine.txt, the issue QX0126 (pages and music.txt), "
      << "picture.png and layout.png\n"
      << "Build it with: torvex-tool build " << dir.string() << " " << (dir / "out").string() << "\n";
  // A missing default font only gets a hint; the starter is still written.
  if (!fs::exists(kDefaultFont)) {
    out << "Its headline font " << kDefaultFont << " is missing here: name another in magazine.txt\n";
  }
  return 0;
}

}  // namespace tools
