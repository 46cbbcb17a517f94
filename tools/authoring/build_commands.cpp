// SPDX-License-Identifier: MIT
#include "authoring/build_commands.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "authoring/app_icon.h"
#include "authoring/demo_picture.h"
#include "authoring/dither.h"
#include "authoring/font_render.h"
#include "authoring/issue_source.h"
#include "authoring/module_text.h"
#include "authoring/picture_layout.h"
#include "common/arguments.h"
#include "common/output_file.h"
#include "common/png_image.h"
#include "content/issue_file.h"
#include "formats/pcx_reader.h"
#include "formats/pcx_writer.h"
#include "formats/program_writer.h"
#include "formats/tracker_import.h"

namespace tools {

namespace {

bool EndsWith(const std::string& name, const std::string& suffix) {
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower.size() > suffix.size() && lower.substr(lower.size() - suffix.size()) == suffix;
}
bool EndsWithPng(const std::string& name) { return EndsWith(name, ".png"); }
bool EndsWithSvg(const std::string& name) { return EndsWith(name, ".svg"); }

}  // namespace

bool IsIssueFileName(const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  if (name.size() != 10 || !EndsWith(name, ".003") || std::toupper(static_cast<unsigned char>(name[0])) != 'Q' ||
      std::toupper(static_cast<unsigned char>(name[1])) != 'X') {
    return false;
  }
  return std::all_of(name.begin() + 2, name.begin() + 6, [](unsigned char c) { return std::isdigit(c); });
}

// "device=5,rate=44,volume=200" over the initial settings; the 13-byte record.
std::string SettingsRecord(const std::string& spec) {
  struct Field {
    const char* name;
    int low, high, value;
  };
  // Rows of the setup screen's option tables, the rate in kHz and the volume.
  std::vector<Field> fields{{"device", 1, 5, 1}, {"port", 1, 6, 1},    {"irq", 1, 7, 1},
                            {"dma", 1, 6, 1},    {"rate", 10, 44, 22}, {"volume", 1, 255, 255}};
  // Devices by name, ports by address, as well as by their rows.
  constexpr std::pair<const char*, const char*> kNames[] = {
      {"device=none", "device=1"}, {"device=gus", "device=2"},  {"device=sb", "device=3"},
      {"device=sbpro", "device=4"}, {"device=sb16", "device=5"}, {"port=210", "port=1"},
      {"port=220", "port=2"},      {"port=230", "port=3"},     {"port=240", "port=4"},
      {"port=250", "port=5"},      {"port=260", "port=6"}};
  std::istringstream items(spec);
  for (std::string item; std::getline(items, item, ',');) {
    std::string lower = item;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (!lower.empty() && lower.back() == 'h' && lower.starts_with("port=")) lower.pop_back();
    for (const auto& [name, row] : kNames) {
      if (lower == name) item = row;
    }
    size_t eq = item.find('=');
    auto it = std::find_if(fields.begin(), fields.end(), [&](const Field& f) { return item.substr(0, eq) == f.name; });
    size_t used = 0;
    int value = -1;
    if (eq != std::string::npos && it != fields.end()) {
      try {
        value = std::stoi(item.substr(eq + 1), &used);
      } catch (const std::exception&) {
        used = 0;
      }
    }
    if (it == fields.end() || used == 0 || used != item.size() - eq - 1 || value < it->low || value > it->high) {
      throw UsageError("cannot read setting \"" + item +
                       "\"; write device=none|gus|sb|sbpro|sb16 (or 1..5), port=210..260 (or 1..6), irq=1..7, "
                       "dma=1..6 (rows of the setup screen), rate=10..44 (kHz), volume=1..255");
    }
    it->value = value;
  }
  std::string record = "\x0CSETUP!";
  for (const Field& f : fields) record += static_cast<char>(f.value);
  return record;
}

// Whether PNG bytes carry transparency: an alpha channel or a tRNS chunk.
bool PngHasAlpha(const std::string& png) {
  if (png.size() < 33) return false;
  const auto colourType = static_cast<uint8_t>(png[25]);
  if (colourType == 4 || colourType == 6) return true;
  for (size_t at = 8; at + 8 <= png.size();) {
    const uint32_t length = static_cast<uint32_t>(static_cast<uint8_t>(png[at]) << 24 |
                                                  static_cast<uint8_t>(png[at + 1]) << 16 |
                                                  static_cast<uint8_t>(png[at + 2]) << 8 | static_cast<uint8_t>(png[at + 3]));
    const std::string type = png.substr(at + 4, 4);
    if (type == "tRNS") return true;
    if (type == "IDAT" || type == "IEND") return false;
    at += 12 + static_cast<size_t>(length);
  }
  return false;
}

// The 720x720 colour indices of a PNG (dithered to the palette) or of a PCX.
std::vector<uint8_t> ReadPicture(const std::string& path, std::ostream& err) {
  if (EndsWith(path, ".pcx")) {
    PcxPicture pcx = DecodePcx(ReadWholeFile(path));
    if (pcx.width != kPictureWidth || pcx.height != kPictureHeight) {
      throw std::invalid_argument(path + " is " + std::to_string(pcx.width) + "x" + std::to_string(pcx.height) +
                                  "; the picture is 720x720");
    }
    return pcx.pixels;
  }
  std::vector<uint8_t> pixels = DitherToPalette(ReadPng(path, kPictureWidth, kPictureHeight));
  if (PngHasAlpha(ReadWholeFile(path))) {
    err << "torvex-tool picture: note: " << path
        << " has transparency, which the picture cannot keep: transparent parts are laid over black\n";
  }
  return pixels;
}


int IssueCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Arguments a = Split(args, {"--small"}, {});
  Expect(a, 2, "issue [--small] SOURCE_DIR OUTPUT.003");
  std::vector<std::string> notes;
  IssueContent issue = ReadIssueSources(a.operands[0], &notes);
  for (const std::string& note : notes) err << "torvex-tool issue: " << note << "\n";
  issue.smallForm = a.Has("--small");
  const uint32_t entries = issue.smallForm ? content::kSmallIndex.entries : content::kLargeIndex.entries;
  if (issue.articles.size() > entries) {
    throw std::invalid_argument(std::string("the ") + (issue.smallForm ? "small" : "large") + " form holds " +
                                std::to_string(entries) + " articles; the issue has " +
                                std::to_string(issue.articles.size()));
  }
  std::string bytes = BuildIssueFile(issue);
  if (!IsIssueFileName(a.operands[1])) {
    err << "torvex-tool issue: warning: the reader finds only issues named QXnnyy.003 (issue nn of year yy), not "
        << std::filesystem::path(a.operands[1]).filename().string() << "\n";
  }
  WriteFileAtomically(a.operands[1], bytes);
  size_t pages = 0;
  for (const IssueArticle& article : issue.articles) pages += article.pages.size();
  out << a.operands[1] << ": " << issue.articles.size() << " articles, " << pages << " article pages, "
      << (issue.smallForm ? "small" : "large") << " form, " << bytes.size() << " bytes\n";
  return 0;
}

int FontCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream&) {
  Arguments a = Split(args, {"--outline"}, {"--size"});
  Expect(a, 2, "font [--size PIXELS] [--outline] FONT_FILE OUTPUT");
  GlyphSheetOptions options;
  options.pixelSize = IntOption(a, "--size", options.pixelSize);
  options.edge = a.Has("--outline") ? GlyphEdge::Outline : GlyphEdge::Shade;
  std::string sheet = RenderGlyphSheet(a.operands[0], options);
  WriteFileAtomically(a.operands[1], sheet);
  out << a.operands[1] << ": glyph sheet, " << sheet.size() << " bytes\n";
  return 0;
}


int PictureCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Arguments a = Split(args, {"--demo", "--template", "--check"}, {});
  const bool drawn = a.Has("--demo") || a.Has("--template");
  const char* usage =
      "picture (INPUT.png | INPUT.pcx | --demo | --template) OUTPUT.pcx|OUTPUT.png, or picture --check INPUT";
  if (a.Has("--check")) {
    Expect(a, 1, usage);
    std::vector<std::string> problems = PictureLayoutProblems(ReadPicture(a.operands[0], err));
    for (const std::string& problem : problems) out << a.operands[0] << ": " << problem << "\n";
    if (problems.empty()) out << a.operands[0] << ": fits the reader's layout\n";
    return problems.empty() ? 0 : 1;
  }
  Expect(a, drawn ? 1 : 2, usage);
  const std::string& output = a.operands.back();
  if (!EndsWithPng(output) && !EndsWith(output, ".pcx")) {
    throw UsageError("the picture is written as OUTPUT.pcx (for torvex-tool program) or OUTPUT.png (a preview), "
                     "not " + output);
  }
  std::vector<uint8_t> pixels;
  if (a.Has("--demo")) {
    pixels = DrawDemoPicture();
  } else if (a.Has("--template")) {
    pixels = DrawPictureTemplate();
  } else {
    pixels = ReadPicture(a.operands[0], err);
    for (const std::string& problem : PictureLayoutProblems(pixels)) {
      err << "torvex-tool picture: warning: " << problem << "\n";
    }
  }
  std::string bytes = EndsWithPng(output) ? EncodePng(IndexedToRgb(pixels, kPictureWidth, kPictureHeight))
                                          : EncodePcx(pixels, kPictureWidth, kPictureHeight);
  WriteFileAtomically(output, bytes);
  out << output << ": 720x720 picture, " << bytes.size() << " bytes\n";
  return 0;
}

int ProgramCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream&) {
  Arguments a = Split(args, {}, {"--picture", "--settings"});
  Expect(a, 1, "program --picture PICTURE.pcx [--settings device=5,rate=44,volume=200] OUTPUT.EXE");
  auto picture = a.options.find("--picture");
  if (picture == a.options.end()) throw UsageError("program needs --picture PICTURE.pcx");
  auto settings = a.options.find("--settings");
  std::string record = settings == a.options.end() ? std::string() : SettingsRecord(settings->second);
  std::string pcx = ReadWholeFile(picture->second);
  auto word = [&](size_t at) { return static_cast<uint8_t>(pcx[at]) | static_cast<uint8_t>(pcx[at + 1]) << 8; };
  if (pcx.size() < 128 || pcx[0] != 10 || word(8) != 719 || word(10) != 719 || pcx[65] != 4 || word(66) != 90) {
    throw std::invalid_argument(picture->second + " is not a 720x720 16-colour PCX picture");
  }
  std::string bytes = BuildProgramFile(pcx, record);
  WriteFileAtomically(a.operands[0], bytes);
  out << a.operands[0] << ": program file, picture at " << kProgramLeadBytes << ", "
      << (record.empty() ? "no settings record" : "settings record at the end") << ", " << bytes.size() << " bytes\n";
  return 0;
}

int ModuleCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Arguments a = Split(args, {}, {});
  Expect(a, 2, "module SOURCE.txt|SOURCE.mod|SOURCE.s3m|SOURCE.xm OUTPUT.002");
  const std::string source = ReadWholeFile(a.operands[0]);
  if (IsTrackerModule(source)) {
    TrackerImport imported = ImportTrackerModule(source);
    for (const std::string& dropped : imported.dropped) {
      err << "torvex-tool module: note: " << a.operands[0] << ": dropped " << dropped << "\n";
    }
    std::string bytes = WriteDmf(imported.module);
    WriteFileAtomically(a.operands[1], bytes);
    out << a.operands[1] << ": DMF module from a " << imported.format << ", "
        << static_cast<int>(imported.module.patterns.front().tracks) << " tracks, " << imported.module.samples.size()
        << " samples, " << imported.module.patterns.size() << " patterns, " << bytes.size() << " bytes\n";
    return 0;
  }
  ModuleText module = ParseModuleText(source, a.operands[0]);
  std::string bytes = WriteDmf(module.module);
  WriteFileAtomically(a.operands[1], bytes);
  out << a.operands[1] << ": DMF module, " << static_cast<int>(module.module.patterns.front().tracks) << " tracks, "
      << module.module.samples.size() << " samples, " << static_cast<int>(module.seconds + 0.5)
      << " s before it loops, " << bytes.size() << " bytes\n";
  return 0;
}

int IconCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream&) {
  Arguments a = Split(args, {}, {"--size"});
  Expect(a, 1, "icon [--size PIXELS] OUTPUT.png|OUTPUT.svg");
  const std::string& output = a.operands[0];
  const int size = IntOption(a, "--size", 256);
  std::string bytes = EndsWithSvg(output) ? AppIconSvg() : AppIconPng(size);
  WriteFileAtomically(output, bytes);
  out << output << ": program icon, " << bytes.size() << " bytes\n";
  return 0;
}

}  // namespace tools
