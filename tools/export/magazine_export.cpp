// SPDX-License-Identifier: MIT
#include "export/magazine_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "common/output_file.h"
#include "content/headline_font.h"
#include "display/picture.h"
#include "export/export_model.h"
#include "export/issue_json.h"
#include "export/issue_list.h"
#include "export/issue_reading.h"
#include "export/magazine_collection.h"
#include "library/magazine_archive.h"
#include "export/magazine_files.h"
#include "export/output_folder.h"
#include "export/published_files.h"
#include "export/reader_views.h"
#include "export/site_catalogue.h"
#include "export/site_writer.h"
#include "export/text_forms.h"
#include "machine/dos_file.h"
#include "machine/vga.h"

namespace tools {

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kPage = content::kTextPageBytes;

// The stream is closed before it is checked, so a failure while flushing also counts; every
// failure throws OutputError, which stops the whole export instead of leaving one item out.
void WriteOutput(const fs::path& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file.close();
  if (!file) throw OutputError("cannot write " + path.string() + ": " + std::strerror(errno));
}

// A file of the magazine: never through a link, only a plain file.
std::string ReadInput(const fs::path& path) { return ReadMagazineFile(path); }

// A sparse copy of an issue file for the reader's renderer: the file's
// size, its index, and the pages put into it.
class StagedIssue {
 public:
  // ftruncate gives the copy the issue's full size at once, with the parts never written reading
  // as zeros, and the index goes in at offset 0 where the original has it.
  StagedIssue(const fs::path& path, uint32_t size, const std::string& index) : path_(path) {
    fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd_ < 0 || ftruncate(fd_, size) != 0) Fail();
    Write(0, index.data(), index.size());
  }
  ~StagedIssue() {
    if (fd_ >= 0) close(fd_);
  }
  StagedIssue(const StagedIssue&) = delete;
  StagedIssue& operator=(const StagedIssue&) = delete;

  // Every page goes in at its own offset, so pages may be put in any order.
  void Put(uint64_t offset, const content::TextPage& page) { Write(offset, page.data(), page.size()); }

 private:
  void Write(uint64_t offset, const void* bytes, size_t count) {
    // A short write counts as a failure just as -1 does.
    if (pwrite(fd_, bytes, count, static_cast<off_t>(offset)) != static_cast<ssize_t>(count)) Fail();
  }
  [[noreturn]] void Fail() const {
    // An errno of 0 is reported as ENOSPC.
    throw OutputError("cannot write " + path_.string() + ": " + std::strerror(errno ? errno : ENOSPC));
  }

  fs::path path_;
  int fd_ = -1;
};

// The date an issue's pages carry, CCYYMMDD: its label names the year, and
// the issue file's modification day (UTC) gives the day when it falls in
// that year; else the year's first day. An issue whose name tells no year
// carries the file's day.
std::string IssueDate(const fs::path& path, int year) {
  std::string day;
  struct stat info {};
  if (stat(path.c_str(), &info) == 0) {
    std::tm parts{};
    // gmtime_r gives the day in UTC, so the date does not depend on the machine's time zone.
    gmtime_r(&info.st_mtime, &parts);
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d", &parts);
    day = text;
  }
  // Year 1990 with a file modified during 1990 gives that day; modified in another year it gives
  // 1990 followed by 0101; year 0 gives the file's own day, or an empty date when stat failed.
  if (year == 0 || day.rfind(std::to_string(year), 0) == 0) return day;
  return std::to_string(year) + "0101";
}

// Text for a SAUCE field: code page 437 (a character it lacks becomes '?',
// as does a byte that is no UTF-8), cut to width. cut tells whether it was.
std::string SauceText(std::string_view utf8, size_t width, bool& cut) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<uint8_t>(utf8[i]);
    // The lead byte gives the sequence's length: below 0x80 one byte, 110xxxxx two, 1110xxxx
    // three, 11110xxx four; any other byte is taken alone.
    const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 1;
    std::string one;
    // A sequence is kept only when it lies wholly inside the text and converts to exactly one code
    // page 437 byte; otherwise a single '?' stands for it.
    out += i + length <= utf8.size() && machine::Utf8ToCp437(utf8.substr(i, length), one) && one.size() == 1 ? one : "?";
    // A sequence cut off by the text's end advances one byte, so each byte left becomes its own
    // '?'.
    i += i + length <= utf8.size() ? length : 1;
  }
  // cut measures code page 437 bytes, so é counts as one character, not the two bytes it has in
  // UTF-8.
  cut = out.size() > width;
  return out.substr(0, width);
}

// What is wrong with the picture in the program file, or "" when the reader
// can decode all of it: a 720x720 16-colour PCX at its fixed offset whose
// data fill all 720 lines.
std::string PictureProblem(std::string_view program) {
  const uint32_t at = display::PictureOffset;
  if (program.size() < at + display::kPcxHeaderBytes) {
    return std::to_string(program.size()) + " bytes, too short for the picture at byte " + std::to_string(at);
  }
  const auto* header = reinterpret_cast<const uint8_t*>(program.data() + at);
  const auto word = [&](int i) { return header[i] | header[i + 1] << 8; };
  // The header must read as PCX (byte 0 is 10) with run-length encoding, 1 bit per plane, a window
  // of 0..719 by 0..719, 4 planes and 90 bytes a plane line: 720 pixels at one bit make 90 bytes,
  // and four planes make 16 colours.
  if (header[0] != 10 || header[2] != 1 || header[3] != 1 || word(4) != 0 || word(6) != 0 || word(8) != 719 ||
      word(10) != 719 || header[65] != 4 || word(66) != 90) {
    return "no 720x720 16-colour PCX picture at byte " + std::to_string(at);
  }
  // 720 lines of 4 planes of 90 bytes: 259200 decoded bytes.
  constexpr uint32_t kPictureBytes = 720 * 4 * 90;
  uint32_t filled = 0;
  for (size_t i = at + display::kPcxHeaderBytes; i < program.size() && filled < kPictureBytes;) {
    const auto b = static_cast<uint8_t>(program[i++]);
    // In PCX run-length coding a byte below 0xC0 is one byte of data; from 0xC0 up its low six
    // bits count copies of the next byte, so C5 00 fills five bytes. A count byte with nothing
    // after it ends the scan.
    if (b < 0xC0) {
      ++filled;
    } else if (i < program.size()) {
      filled += b - 0xC0;
      ++i;
    } else {
      break;
    }
  }
  if (filled < kPictureBytes) {
    return "the picture's data end in line " + std::to_string(filled / 360 + 1) + " of 720";
  }
  return "";
}

// Pads 7 to 07; 12 stays 12.
std::string TwoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// What a page is, in a comment line of its SAUCE record: the issue's label,
// the article's title (code page 437) and the page.
std::string PageComment(const std::string& label, const std::string& title, int page, int pages) {
  const std::string suffix = " " + std::to_string(page) + "/" + std::to_string(pages);
  const std::string prefix = label + " ";
  // The label and the page/pages suffix are kept whole and the title gets what is left of
  // kSauceCommentWidth: a label of 8 characters (prefix 9) and " 3/12" (5) leave
  // kSauceCommentWidth - 14 characters for the title.
  return prefix + title.substr(0, kSauceCommentWidth - prefix.size() - suffix.size()) + suffix;
}

struct Job {
  size_t issue;                 // the issue's number from 1 (0 for the magazine's own items), for the progress bar
  std::string source;           // the input file its problem names
  std::function<void()> run;    // throws: OutputError stops the export, anything else leaves the item out
  std::function<void()> leaveOut;  // forgets the item's files in the model
  // problem is filled by the worker that ran the job when run throws anything but OutputError, and
  // read by AddMagazine after every worker has joined.
  std::string problem;
};

// Holds one export run: for each magazine AddMagazine resets model_, fills jobs_ through
// AddMagazineItems and AddIssue, runs them in RunJobs, writes each issue.json and moves model_
// into magazines_; after the last one Run writes the site and moves it into place. Jobs hold
// references into model_, so its parts must not move while they run.
class MagazineExport {
 public:
  MagazineExport(const ExportOptions& options, std::ostream& err) : options_(options), err_(err) {}
  int Run(std::ostream& out);

 private:
  void CheckOutdir();
  void AddMagazineItems();
  void AddIssue(const IssueFiles& files);
  void AddPageJobs(ExportedIssue& issue, const IssueFiles& files, ExportedPage& page, uint32_t offset,
                   const std::string& base, const std::string& comment);
  void AddOriginalsJob(ExportedIssue& issue, const IssueFiles& files);
  void SetSauce();
  void WriteCatalogue(const std::string& title);
  void RunJobs();
  void Finish();
  IndexedImage Shaped(const IndexedImage& image, int numerator, int denominator) const;
  void Problem(const std::string& file, const std::string& what) { problems_.push_back(problemPrefix_ + file + ": " + what); }
  void AddMagazine(const MagazineSource& source, bool collection, std::vector<std::string>& folders);

  // options_ is a reference; the options passed in must outlive the export.
  const ExportOptions& options_;
  std::ostream& err_;
  MagazineFiles files_;
  // output_ owns the output folder and the staging folder the site is built in.
  std::unique_ptr<OutputFolder> output_;
  // temp_ is that staging folder; stage_ is its hidden .reader folder, which WriteCatalogue's walk
  // skips and Finish removes before the move.
  fs::path temp_, stage_;
  fs::path readerDir_;         // the magazine's copies for the reader's loaders
  std::string sitePrefix_;     // "FOLDER/" of the magazine in a collection's site
  std::string problemPrefix_;  // "NAME/" in a collection
  ExportedMagazine model_;
  std::vector<ExportedMagazine> magazines_;
  std::vector<Job> jobs_;
  std::vector<std::string> problems_;
  std::vector<std::string> notes_;  // what is worth knowing but left nothing out
  bool fontLoaded_ = false;
  // fatalLock_ guards fatal_, which keeps the first OutputError's message; stopping_ lets every
  // worker see that state without the lock.
  std::mutex fatalLock_;
  std::string fatal_;
  std::atomic<bool> stopping_{false};
  SauceRecord sauce_;                   // the magazine's fields of the pages' SAUCE records
  std::set<std::string> sauceCuts_;     // the texts cut to fit them, each said once
  std::time_t programTime_ = 0, glyphSheetTime_ = 0;  // the originals' times, for the zips
};

// The monitor showed the 720x480 graphics screen and the 720x400 text
// screen at 4:3, so their pixels were taller than wide by these factors.
constexpr int kGraphicsStretch[] = {9, 8};
// On a 4:3 screen 720 pixels wide span the height of 540 lines: 480 graphics lines shown as 540
// give 9/8, and 400 text lines give 540/400 = 27/20.
constexpr int kTextStretch[] = {27, 20};
// The width of an issue's title page in the list of issues, in CSS pixels.
constexpr int kThumbnailWidth = 240;

IndexedImage MagazineExport::Shaped(const IndexedImage& image, int numerator, int denominator) const {
  // Scaling comes before the stretch: 720x480 at scale 2 is 1440x960, and 9/8 makes it 1440x1080.
  IndexedImage out = ScaleImage(image, options_.scale);
  return options_.aspect ? StretchRows(out, numerator, denominator) : out;
}

void MagazineExport::CheckOutdir() {
  // OutputFolder gets files_.dir so the output folder can be checked against the magazine or
  // collection folder.
  output_ = std::make_unique<OutputFolder>(options_.outdir, options_.force, files_.dir);
  temp_ = output_->staging();
  stage_ = temp_ / ".reader";
  // The name starts with '.' so the sitemap walk skips the reader copies.
  fs::create_directory(stage_);
}

void MagazineExport::AddMagazineItems() {
  if (files_.glyphSheet.empty()) {
    Problem("TORVEX.002", "missing; the glyph sheet and the article titles are left out");
  } else {
    try {
      const std::string sheet = ReadInput(files_.dir / files_.glyphSheet);
      // The original is published whatever state it is in.
      model_.glyphSheetCopy = PublishBytes(sheet, temp_, sitePrefix_ + machine::Cp437ToUtf8(files_.glyphSheet));
      glyphSheetTime_ = ModifiedTime(files_.dir / files_.glyphSheet);
      if (sheet.size() != content::kGlyphSheetBytes) {
        throw std::runtime_error(std::to_string(sheet.size()) + " bytes; a glyph sheet has " +
                                 std::to_string(content::kGlyphSheetBytes) +
                                 " (the glyph sheet and the article titles are left out)");
      }
      // The reader's loaders read from readerDir_ under the fixed name TORVEX.002; fontLoaded_
      // decides whether AddIssue plans article title images.
      WriteOutput(readerDir_ / "TORVEX.002", sheet);
      fontLoaded_ = LoadFont(readerDir_, "TORVEX.002");
      model_.glyphSheet = sitePrefix_ + "headline-font.png";
      // sheet is captured by value; issue 0 puts the job with the magazine's own items in the
      // progress bar.
      jobs_.push_back({0, files_.glyphSheet,
                       [this, sheet] {
                         WriteOutput(temp_ / model_.glyphSheet,
                                     EncodeIndexedPng(ScaleImage(SheetImage(sheet), options_.scale)));
                       },
                       [this] { model_.glyphSheet.clear(); },
                       {}});
    } catch (const OutputError&) {
      // An OutputError goes on up and stops the export; any other error only leaves the glyph
      // sheet and titles out.
      throw;
    } catch (const std::exception& e) {
      Problem(files_.glyphSheet, e.what());
    }
  }
  if (files_.programFile.empty()) {
    Problem("TORVEX.EXE", "missing; the picture is left out");
    return;
  }
  try {
    const std::string program = ReadInput(files_.dir / files_.programFile);
    model_.programCopy = PublishBytes(program, temp_, sitePrefix_ + machine::Cp437ToUtf8(files_.programFile));
    programTime_ = ModifiedTime(files_.dir / files_.programFile);
    // The picture is checked here, before any job, so PictureImage only gets a picture whose data
    // fill all 720 lines.
    if (const std::string problem = PictureProblem(program); !problem.empty()) {
      throw std::runtime_error(problem + "; the picture is left out");
    }
    WriteOutput(readerDir_ / "TORVEX.EXE", program);
    model_.picture = sitePrefix_ + "picture.png";
    jobs_.push_back({0, files_.programFile,
                     [this] {
                       // PictureImage reads the copy written to readerDir_, not the magazine's own
                       // file.
                       const IndexedImage picture = PictureImage(readerDir_, "TORVEX.EXE");
                       WriteOutput(temp_ / model_.picture,
                                   EncodeIndexedPng(Shaped(picture, kGraphicsStretch[0], kGraphicsStretch[1])));
                     },
                     [this] { model_.picture.clear(); },
                     {}});
  } catch (const OutputError&) {
    throw;
  } catch (const std::exception& e) {
    Problem(files_.programFile, e.what());
  }
}

void MagazineExport::AddPageJobs(ExportedIssue& issue, const IssueFiles& files, ExportedPage& page, uint32_t offset,
                                 const std::string& base, const std::string& comment) {
  // Issue folder QX0190 and base a03-p02 give QX0190/a03-p02.png, -textmode.png, .txt, .ans and
  // .bin side by side.
  const std::string stem = issue.folder + "/" + base;
  page.windowImage = stem + ".png";
  page.textImage = stem + "-textmode.png";
  page.text = stem + ".txt";
  page.ansi = stem + ".ans";
  page.bin = stem + ".bin";
  // AddIssue has already added the issue, so the count is its number from 1.
  const size_t issueNumber = model_.issues.size();
  // Each page gets its own copy of sauce_ with the issue's date and one comment line, captured by
  // value.
  SauceRecord sauce = sauce_;
  sauce.date = IssueDate(files_.dir / files.issue, issue.year);
  sauce.comments = {comment};
  jobs_.push_back({issueNumber, files.issue,
                   [this, &page, offset, name = files.issue, sauce] {
                     const IndexedImage window =
                         Shaped(WindowImage(readerDir_, name, offset), kGraphicsStretch[0], kGraphicsStretch[1]);
                     WriteOutput(temp_ / page.windowImage, EncodeIndexedPng(window));
                     const IndexedImage text = Shaped(TextModeImage(page.cells), kTextStretch[0], kTextStretch[1]);
                     // The text-mode image, with its repeated glyphs, uses the slower Small
                     // compression.
                     WriteOutput(temp_ / page.textImage, EncodeIndexedPng(text, PngCompression::Small));
                     // The image sizes are recorded only when the job runs, from the shaped
                     // images.
                     page.windowWidth = window.width;
                     page.windowHeight = window.height;
                     page.textWidth = text.width;
                     page.textHeight = text.height;
                     WriteOutput(temp_ / page.text, PageText(page.cells));
                     WriteOutput(temp_ / page.ansi, PageAnsi(page.cells, sauce));
                     WriteOutput(temp_ / page.bin, PageBin(page.cells, sauce));
                   },
                   [&page] { page.windowImage = page.textImage = page.text = page.ansi = page.bin = ""; },
                   {}});
}

void MagazineExport::AddIssue(const IssueFiles& files) {
  // optional lets the non-copyable reader be built inside the try and used after it.
  std::optional<IssueReader> reader;
  try {
    reader.emplace(files_.dir / files.issue);
  } catch (const std::exception& e) {
    Problem(files.issue, std::string(e.what()) + "; the issue is left out");
    return;
  }
  const content::IndexForm* form = reader->Form();
  // Offsets in the index are 32-bit, so a file above UINT32_MAX bytes is left out like one that
  // fits no form.
  if (form == nullptr || reader->Size() > UINT32_MAX) {
    Problem(files.issue, std::to_string(reader->Size()) +
                             " bytes fit neither index form (3601 or 541 bytes, then 4000-byte pages); the issue is "
                             "left out");
    return;
  }
  const auto size = static_cast<uint32_t>(reader->Size());
  // At least one page must follow the index: with a 3601-byte index the file needs 7601 bytes.
  if (size < form->bytes + kPage) {
    Problem(files.issue, "no pages behind the index; the issue is left out");
    return;
  }
  const content::ArticleIndex& index = reader->Index();
  // The reader's renderer reads the pages from a copy of the same size that
  // holds only the index and the pages exported; the rest is a hole.
  StagedIssue staged(readerDir_ / files.issue, size, reader->IndexBytes());
  // Each page read also goes into the staged copy at the same offset. Page's false is not checked
  // because every offset asked for has been checked against size first.
  const auto pageAt = [&](uint64_t offset) {
    content::TextPage page;
    reader->Page(offset, page);
    staged.Put(offset, page);
    return page;
  };
  content::TextPage titlePage, endPage;
  try {
    titlePage = pageAt(form->bytes);
    // The end page is the file's last page: size 11601 gives offset 7601.
    endPage = pageAt(size - kPage);
  } catch (const OutputError&) {
    throw;
  } catch (const std::exception& e) {
    Problem(files.issue, std::string(e.what()) + "; the issue is left out");
    return;
  }

  // The issue enters the model only once its title and end pages have been read.
  ExportedIssue& issue = model_.issues.emplace_back();
  issue.folder = sitePrefix_ + files.folder;
  issue.label = files.label;
  // Names are shown as the DOS program saw them: code page 437.
  issue.issueFile = {machine::Cp437ToUtf8(files.issue), size};
  // The form is told by address: any form but kLargeIndex is called small.
  issue.indexForm = form == &content::kLargeIndex ? "large" : "small";
  fs::create_directories(temp_ / issue.folder);
  issue.titlePage.cells = titlePage;
  const int order = IssueOrder(files.issue);
  // Order 199001 gives year 1990; an unordered name gives 0, which IssueDate takes as no year.
  issue.year = order < 0 ? 0 : order / 100;
  issue.endPage.cells = endPage;
  for (int a = 1; a <= index.articleCount; ++a) {
    const std::string& title = index.titles[a - 1];
    const int32_t start = index.startOffsets[a - 1];
    const int count = index.pageCounts[a - 1];
    // An article of no pages still shows its first page in the reader.
    const int shown = std::max(count, 1);
    // The sum is taken in 64 bits so it cannot wrap: start 7601 with 2 pages needs 15601 bytes. A
    // negative start, from an offset whose top byte is 0x80 or more, is left out too.
    if (start < 0 || static_cast<uint64_t>(start) + uint64_t{kPage} * shown > size) {
      Problem(files.issue, "article " + std::to_string(a) + " \"" + machine::Cp437ToUtf8(title) + "\": " +
                               std::to_string(shown) + " pages at byte " + std::to_string(start) +
                               " lie beyond the end of the file (" + std::to_string(size) +
                               " bytes); the article is left out");
      continue;
    }
    // Pages are read into a local vector first, so a failed read leaves the article out before it
    // is added to the issue.
    std::vector<content::TextPage> pages;
    try {
      for (int p = 1; p <= shown; ++p) pages.push_back(pageAt(static_cast<uint64_t>(start) + uint64_t{kPage} * (p - 1)));
    } catch (const OutputError&) {
      throw;
    } catch (const std::exception& e) {
      Problem(files.issue, "article " + std::to_string(a) + ": " + e.what() + "; the article is left out");
      continue;
    }
    ExportedArticle& article = issue.articles.emplace_back();
    article.number = a;
    article.title = machine::Cp437ToUtf8(title);
    article.firstPageOffset = static_cast<uint32_t>(start);
    // pageCount keeps the stored count, 0 included, though one page is exported for an article of
    // 0.
    article.pageCount = count;
    for (int p = 1; p <= shown; ++p) {
      ExportedPage& page = article.pages.emplace_back();
      page.number = p;
      page.cells = pages[p - 1];
    }
  }

  // The model of this issue is complete: the jobs may hold on to its parts.
  const std::string& name = files.issue;
  const size_t issueNumber = model_.issues.size();
  // The title page lies right behind the index, at form->bytes.
  AddPageJobs(issue, files, issue.titlePage, form->bytes, "title", files.label + " title page");
  for (ExportedArticle& article : issue.articles) {
    const std::string a = "a" + TwoDigits(article.number);
    // The title stays in code page 437 for the SAUCE comments and the title image; article.title
    // holds the UTF-8 form.
    const std::string cp437Title = index.titles[article.number - 1];
    for (ExportedPage& page : article.pages) {
      // Offsets are recomputed from the article: first page at 7601, page 3 at 7601 + 2 x 4000 =
      // 15601.
      AddPageJobs(issue, files, page, article.firstPageOffset + kPage * (page.number - 1),
                  a + "-p" + TwoDigits(page.number),
                  PageComment(files.label, cp437Title, page.number, static_cast<int>(article.pages.size())));
    }
    // Title images are planned only when this magazine's glyph sheet loaded.
    if (fontLoaded_) {
      article.titleImage = issue.folder + "/" + a + "-title.png";
      jobs_.push_back({issueNumber, name,
                       [this, &article, cp437Title] {
                         const IndexedImage title = Shaped(TitleImage(cp437Title), kGraphicsStretch[0], kGraphicsStretch[1]);
                         WriteOutput(temp_ / article.titleImage, EncodeIndexedPng(title));
                         article.titleWidth = title.width;
                         article.titleHeight = title.height;
                       },
                       [&article] { article.titleImage.clear(); },
                       {}});
    }
  }
  AddPageJobs(issue, files, issue.endPage, size - kPage, "end", files.label + " end page");
  AddOriginalsJob(issue, files);
  issue.thumbnail = issue.folder + "/thumbnail.png";
  issue.thumbnail2x = issue.folder + "/thumbnail-2x.png";
  // The thumbnail is made from the title page's text-mode view, shaped like the text-mode images,
  // at 240 and 480 pixels wide; only the smaller one's size is recorded.
  jobs_.push_back({issueNumber, name,
                   [this, &issue] {
                     const IndexedImage page = Shaped(TextModeImage(issue.titlePage.cells), kTextStretch[0], kTextStretch[1]);
                     const RgbImage small = Thumbnail(page, kThumbnailWidth);
                     WriteOutput(temp_ / issue.thumbnail, EncodeThumbnailPng(small));
                     WriteOutput(temp_ / issue.thumbnail2x, EncodeThumbnailPng(Thumbnail(page, 2 * kThumbnailWidth)));
                     issue.thumbnailWidth = small.width;
                     issue.thumbnailHeight = small.height;
                   },
                   [&issue] { issue.thumbnail = issue.thumbnail2x = ""; },
                   {}});

  if (files.module.empty()) {
    // QX0190.003 gives QX0190.002 as the missing module's name.
    const std::string module = files.issue.substr(0, files.issue.find('.')) + ".002";
    // It goes into notes_, not problems_, so it neither counts as left out nor changes the exit
    // code.
    notes_.push_back(problemPrefix_ + files.issue + ": no music (no " + machine::Cp437ToUtf8(module) +
                     "); the issue is exported without it");
    return;
  }
  issue.moduleFile.name = machine::Cp437ToUtf8(files.module);
  issue.module = issue.folder + "/" + issue.moduleFile.name;
  // The music file's ending and type follow the chosen music format.
  issue.music = issue.folder + "/music." + FormatInfo(options_.musicFormat).extension;
  issue.musicType = FormatInfo(options_.musicFormat).mimeType;
  jobs_.push_back({issueNumber, files.module,
                   [this, &issue, files] {
                     const std::string module = ReadInput(files_.dir / files.module);
                     // The module's size comes from the bytes read.
                     issue.moduleFile.size = module.size();
                     // The original is kept whatever state it is in.
                     issue.moduleCopy = PublishBytes(module, temp_, issue.module);
                     if (const std::string problem = ModuleProblem(module); !problem.empty()) {
                       throw std::runtime_error(problem + "; the music is left out");
                     }
                     issue.musicTitle = RenderMusic(module, temp_ / issue.music, options_.musicFormat,
                                                    options_.musicSeconds, files.label, files.module);
                   },
                   [this, &issue] {
                     std::error_code ec;
                     fs::remove(temp_ / issue.music, ec);
                     issue.music.clear();
                     // The module's copy stays listed when it was written, as when ModuleProblem
                     // rejects the module after PublishBytes; only a copy that is not there is
                     // forgotten.
                     if (!fs::exists(temp_ / issue.module, ec)) {
                       issue.module.clear();
                       issue.moduleCopy = {};
                     }
                   },
                   {}});
}

// The issue file published as it is, and a zip of what the reader needs to
// open the issue: the program file, the glyph sheet, the issue file and its
// module, in a folder named for the issue.
void MagazineExport::AddOriginalsJob(ExportedIssue& issue, const IssueFiles& files) {
  const size_t issueNumber = model_.issues.size();
  jobs_.push_back({issueNumber, files.issue,
                   [this, &issue, files] {
                     issue.issueCopy = PublishCopy(files_.dir / files.issue, temp_,
                                                   issue.folder + "/" + machine::Cp437ToUtf8(files.issue));
                     std::vector<ZipMember> members;
                     const std::string in = files.folder + "/";
                     // The program and glyph sheet are added only when their copies were
                     // published, and are taken from those copies in temp_; the module comes from
                     // the magazine folder itself.
                     if (!model_.programCopy.path.empty())
                       members.push_back({in + machine::Cp437ToUtf8(files_.programFile), temp_ / model_.programCopy.path, programTime_});
                     if (!model_.glyphSheetCopy.path.empty())
                       members.push_back({in + machine::Cp437ToUtf8(files_.glyphSheet), temp_ / model_.glyphSheetCopy.path, glyphSheetTime_});
                     members.push_back({in + machine::Cp437ToUtf8(files.issue), temp_ / issue.issueCopy.path,
                                        ModifiedTime(files_.dir / files.issue)});
                     if (!files.module.empty())
                       members.push_back({in + machine::Cp437ToUtf8(files.module), files_.dir / files.module,
                                          ModifiedTime(files_.dir / files.module)});
                     // The reader unpacks no more than this; a larger zip would be of no use to it.
                     uint64_t total = 0;
                     // file_size throws when a member cannot be measured; that is no OutputError,
                     // so only the issue's zip and copy are left out.
                     for (const ZipMember& member : members) total += fs::file_size(member.source);
                     // kMaxArchiveBytes >> 20 gives the limit in whole MiB for the message.
                     if (total > library::kMaxArchiveBytes) {
                       throw std::runtime_error(std::to_string(total) + " bytes with the files it needs, more than the " +
                                                std::to_string(library::kMaxArchiveBytes >> 20) +
                                                " MiB the reader unpacks; the issue's zip is left out");
                     }
                     issue.zip = PublishZip(members, temp_, issue.folder + "/" + files.folder + ".zip");
                   },
                   [this, &issue, files] {
                     std::error_code ec;
                     // The leave-out removes the zip whatever state it reached.
                     fs::remove(temp_ / issue.folder / (files.folder + ".zip"), ec);
                     issue.zip = {};
                     // A copy cut short is no copy.
                     if (issue.issueCopy.path.empty()) fs::remove(temp_ / issue.folder / machine::Cp437ToUtf8(files.issue), ec);
                   },
                   {}});
}

void MagazineExport::RunJobs() {
  // next hands out job indices, so each job is run by exactly one worker.
  std::atomic<size_t> next{0};
  std::mutex doneLock;
  std::condition_variable doneSignal;
  size_t done = 0;
  const auto work = [&] {
    // next++ returns the index before the increment; a worker stops once it gets one past the end.
    for (size_t i; (i = next++) < jobs_.size();) {
      Job& job = jobs_[i];
      // Once stopping_ is set the remaining jobs are skipped but still counted done, so the wait
      // below ends.
      if (!stopping_) {
        try {
          job.run();
        } catch (const OutputError& e) {
          std::lock_guard<std::mutex> hold(fatalLock_);
          // Only the first OutputError's message is kept.
          if (fatal_.empty()) fatal_ = e.what();
          stopping_ = true;
        } catch (const std::exception& e) {
          // The message is kept in the job and gathered by AddMagazine after every worker has
          // joined; leaveOut then clears the item's names in the model.
          job.problem = problemPrefix_ + job.source + ": " + e.what();
          job.leaveOut();
        }
      }
      std::lock_guard<std::mutex> hold(doneLock);
      // The waiting thread wakes for the bar, and at the end.
      if (++done == jobs_.size() || options_.progress) doneSignal.notify_one();
    }
  };
  // threads 0 means one worker per hardware thread; hardware_concurrency may report 0, hence at
  // least 1.
  unsigned count = options_.threads ? options_.threads : std::max(1u, std::thread::hardware_concurrency());
  // Never more workers than jobs, and one even with no jobs: 8 hardware threads and 3 jobs give 3
  // workers.
  count = static_cast<unsigned>(std::min<size_t>(count, std::max<size_t>(jobs_.size(), 1)));
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < count; ++t) workers.emplace_back(work);

  std::unique_lock<std::mutex> lock(doneLock);
  while (done < jobs_.size()) {
    if (!options_.progress) {
      // Without the bar the thread only waits until every job is done.
      doneSignal.wait(lock, [&] { return done == jobs_.size(); });
      break;
    }
    // With the bar it redraws every 100 ms at the latest and after each finished job.
    doneSignal.wait_for(lock, std::chrono::milliseconds(100));
    const size_t started = std::min(next.load(), jobs_.size());
    // The issue shown is that of the last job handed out, at least 1, so the magazine's own items
    // (issue 0) show as issue 1.
    const size_t issue = std::max<size_t>(started ? jobs_[started - 1].issue : 1, 1);
    constexpr int kBar = 30;
    // 45 of 180 jobs done fills 30 x 45 / 180 = 7 places.
    const int filled = static_cast<int>(kBar * done / jobs_.size());
    err_ << "\rexport [" << std::string(filled, '#') << std::string(kBar - filled, '.') << "] issue " << issue << "/"
         << model_.issues.size() << ", " << done << "/" << jobs_.size() << " items" << std::flush;
  }
  lock.unlock();
  for (std::thread& worker : workers) worker.join();
  // A carriage return and the ANSI erase-to-end-of-line sequence wipe the bar's line.
  if (options_.progress) err_ << "\r\x1b[K" << std::flush;
}

void MagazineExport::Finish() {
  std::error_code ec;
  // The reader copies go first so they never reach the site.
  fs::remove_all(stage_, ec);
  output_->MoveIntoPlace();
  // temp_ is cleared after the move so Run's catch does not remove the moved site.
  temp_.clear();
}

// The magazine's fields of its pages' SAUCE records; a text cut to its
// field's width is said once (unless quiet).
void MagazineExport::SetSauce() {
  const auto field = [this](const std::string& text, size_t width, const std::string& what) {
    bool cut = false;
    std::string cp437 = SauceText(text, width, cut);
    // sauceCuts_ is keyed on field and text together, so across a collection each cut text is
    // reported once.
    if (cut && !options_.quiet && sauceCuts_.insert(what + text).second) {
      err_ << "torvex-tool export: " << machine::PrintableText(what + " \"" + text + "\" is longer than the " +
                                                               std::to_string(width) +
                                                               " characters of a SAUCE record's field; the pages carry \"" +
                                                               machine::Cp437ToUtf8(cp437) + "\"")
           << "\n";
    }
    return cp437;
  };
  // sauce_ is rebuilt for each magazine from its own title.
  sauce_ = SauceRecord{};
  sauce_.title = field(model_.title, kSauceTitleWidth, "the magazine's name");
  sauce_.author = field(options_.author, kSauceAuthorWidth, "--author");
  sauce_.group = field(options_.group, kSauceGroupWidth, "--group");
}

// What the site says about itself: catalogue.json, SHA256SUMS over it and
// the published originals and zips, and with a base address the sitemap of
// its pages (every HTML file but the search page).
void MagazineExport::WriteCatalogue(const std::string& title) {
  const PublishedFile catalogue = PublishBytes(CatalogueJson(magazines_, title), temp_, "catalogue.json");
  // The catalogue's own hash is handed to Sha256Sums along with the magazines.
  PublishBytes(Sha256Sums(magazines_, catalogue.sha256), temp_, "SHA256SUMS");
  if (options_.baseUrl.empty()) return;
  std::vector<std::string> pages;
  for (auto it = fs::recursive_directory_iterator(temp_); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = it->path().filename().string();
    // Names starting with '.' are skipped and their folders not entered, so the .reader copies,
    // still present before Finish, stay out of the sitemap.
    if (name.front() == '.') {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    const std::string path = fs::relative(it->path(), temp_).generic_string();
    // Paths are relative to temp_ with '/' separators; only the top-level search.html is left out.
    if (it->is_regular_file() && it->path().extension() == ".html" && path != "search.html") pages.push_back(path);
  }
  // Sorting makes the sitemaps independent of directory order.
  std::sort(pages.begin(), pages.end());
  for (const auto& [name, xml] : Sitemaps(options_.baseUrl, pages)) PublishBytes(xml, temp_, name);
}

// One magazine of the site: its items and issues exported, its jobs run
// (the reader's headline font is the magazine's own while they run).
void MagazineExport::AddMagazine(const MagazineSource& source, bool collection, std::vector<std::string>& folders) {
  model_ = ExportedMagazine{};
  // A --title names a single magazine only; in a collection each magazine keeps its source name.
  model_.title = !collection && !options_.title.empty() ? options_.title : source.name;
  // folders is shared by every magazine of the collection, so their site folders differ.
  model_.folder = collection ? SiteFolderName(source.name, folders) : "";
  // torvex-tool web publishes magazine folders, each under its own name.
  std::error_code ec;
  // readerFolder is set unless where is a regular file that IsProgramFile does not accept, such as
  // an archive.
  if (!fs::is_regular_file(source.where, ec) || library::IsProgramFile(source.where)) model_.readerFolder = source.name;
  sitePrefix_ = collection ? model_.folder + "/" : "";
  problemPrefix_ = collection ? source.name + "/" : "";
  // A single magazine was opened in Run already; in a collection each is opened here, and a
  // failure leaves only that magazine out.
  if (collection) {
    try {
      files_ = OpenMagazine(source.where);
    } catch (const std::exception& e) {
      problems_.push_back(source.name + ": " + e.what() + "; the magazine is left out");
      return;
    }
  }
  files_.issues = EveryIssue(files_.dir);
  if (files_.issues.empty()) {
    problems_.push_back(source.name + ": no issue files (QXnnyy.003); the magazine is left out");
    return;
  }
  // Each magazine gets its own numbered subfolder, .reader/0 for the first, so copies with the
  // same fixed names do not meet.
  readerDir_ = stage_ / std::to_string(magazines_.size());
  fs::create_directory(readerDir_);
  if (!sitePrefix_.empty()) fs::create_directories(temp_ / sitePrefix_);
  SetSauce();
  // Reserving means AddIssue's emplace_back never moves the issues that jobs refer to.
  model_.issues.reserve(files_.issues.size());
  AddMagazineItems();
  for (const IssueFiles& issue : files_.issues) AddIssue(issue);
  RunJobs();
  // The font is freed before the fatal check so the next magazine starts with none loaded.
  FreeFont();
  fontLoaded_ = false;
  if (!fatal_.empty()) throw std::runtime_error(fatal_);
  // Job problems are added in job order, not in the order they happened.
  for (const Job& job : jobs_) {
    if (!job.problem.empty()) problems_.push_back(job.problem);
  }
  jobs_.clear();
  // issue.json is written after the jobs, so it shows what was left out and measures the files
  // that exist.
  for (ExportedIssue& issue : model_.issues) {
    issue.json = issue.folder + "/issue.json";
    WriteOutput(temp_ / issue.json, IssueJson(issue, temp_));
  }
  magazines_.push_back(std::move(model_));
}

int MagazineExport::Run(std::ostream& out) {
  bool collection = false;
  const std::vector<MagazineSource> sources = MagazinesAt(options_.magazine, collection);
  if (collection) {
    // The output folder is checked against the collection's folder.
    files_.dir = fs::absolute(options_.magazine);
  } else {
    files_ = OpenMagazine(options_.magazine);
    // A single magazine without issues stops the export here; in a collection such a magazine is
    // only reported and left out.
    if (EveryIssue(files_.dir).empty()) throw std::runtime_error("no issue files (QXnnyy.003) in " + options_.magazine);
  }
  CheckOutdir();
  try {
    std::vector<std::string> folders;
    magazines_.reserve(sources.size());
    for (const MagazineSource& source : sources) AddMagazine(source, collection, folders);
    if (magazines_.empty()) throw std::runtime_error("no issue files (QXnnyy.003) in any magazine of " + options_.magazine);
    const std::string title = collection ? (options_.title.empty() ? library::MagazineName(options_.magazine) : options_.title)
                                         : magazines_.front().title;
    WriteSite(magazines_, title, temp_, options_.exactColours, options_.reader);
    WriteCatalogue(title);
    // The whole site is synced once, not file by file, before it is moved into place.
    Finish();
  } catch (...) {
    // The font may still be loaded when AddMagazine throws, e.g. an OutputError from AddIssue, so
    // it is freed here; the staging folder is removed unless Finish has already moved it.
    FreeFont();
    std::error_code ec;
    if (!temp_.empty()) fs::remove_all(temp_, ec);
    throw;
  }
  for (const std::string& problem : problems_) err_ << "torvex-tool export: " << machine::PrintableText(problem) << "\n";
  if (!options_.quiet) {
    for (const std::string& note : notes_) err_ << "torvex-tool export: " << machine::PrintableText(note) << "\n";
    size_t issues = 0, pages = 0, music = 0;
    for (const ExportedMagazine& magazine : magazines_) {
      for (const ExportedIssue& issue : magazine.issues) {
        issues += 1;
        // 2 counts each issue's title and end pages.
        pages += 2;
        for (const ExportedArticle& article : issue.articles) pages += article.pages.size();
        // Music counts issues whose music name survived its job.
        music += !issue.music.empty();
      }
    }
    out << options_.outdir.string() << ": ";
    if (collection) out << magazines_.size() << " magazines, ";
    out << issues << " issues, " << pages << " pages, " << music << " music files";
    if (!problems_.empty()) out << "; " << problems_.size() << " items left out";
    out << "\n";
  }
  // 1 whenever an item was left out, even though the site was written; notes never change it.
  return problems_.empty() ? 0 : 1;
}

}  // namespace

int ExportMagazine(const ExportOptions& options, std::ostream& out, std::ostream& err) {
  MagazineExport run(options, err);
  return run.Run(out);
}

}  // namespace tools
