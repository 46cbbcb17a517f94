/*
 * Implements the tool's build commands, each turning source files or options into one output file.
 * Every command first splits its arguments into flags, valued options and operands with Split and
 * checks the operand count with Expect. It then reads and checks its inputs and builds the whole
 * output in memory, and only then hands it to WriteFileAtomically, ending with one report line on
 * out and exit code 0. Because all checks come before the write, a refused input throws without
 * leaving a partial file. SettingsRecord is the one helper declared for use beyond these commands,
 * and ProgramCommand uses it for the optional record at the end of a program file; the commands
 * share no state.
 */
#include "authoring/build_commands.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "authoring/app_icon.h"
#include "authoring/demo_picture.h"
#include "authoring/dither.h"
#include "authoring/font_render.h"
#include "authoring/issue_source.h"
#include "authoring/module_text.h"
#include "common/arguments.h"
#include "common/output_file.h"
#include "common/png_image.h"
#include "content/issue_file.h"
#include "formats/pcx_writer.h"
#include "formats/program_writer.h"

namespace tools {

namespace {

// Compares case-insensitively and needs at least one character before the suffix, so "OUT.PNG"
// matches ".png" but a name that is only ".png" does not.
bool EndsWith(const std::string& name, const std::string& suffix) {
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower.size() > suffix.size() && lower.substr(lower.size() - suffix.size()) == suffix;
}
bool EndsWithPng(const std::string& name) { return EndsWith(name, ".png"); }
bool EndsWithSvg(const std::string& name) { return EndsWith(name, ".svg"); }

}  // namespace

std::string SettingsRecord(const std::string& spec) {
  struct Field {
    const char* name;
    int low, high, value;
  };
  // Rows of the setup screen's option tables, the rate in kHz and the volume.
  std::vector<Field> fields{{"device", 1, 5, 1}, {"port", 1, 6, 1},    {"irq", 1, 7, 1},
                            {"dma", 1, 6, 1},    {"rate", 10, 44, 22}, {"volume", 1, 255, 255}};
  // Splits on commas and starts from the defaults 1, 1, 1, 1, 22, 255; a field named twice keeps
  // its last value, an empty spec gives the defaults alone, and an empty item, as in "a,,b",
  // matches no field and is refused.
  std::istringstream items(spec);
  for (std::string item; std::getline(items, item, ',');) {
    size_t eq = item.find('=');
    // Without '=', eq is npos and the whole item is compared as a name; only exact, case-sensitive
    // names match.
    auto it = std::find_if(fields.begin(), fields.end(), [&](const Field& f) { return item.substr(0, eq) == f.name; });
    size_t used = 0;
    int value = -1;
    if (eq != std::string::npos && it != fields.end()) {
      try {
        // std::stoi throws when there are no digits or the value overflows; either way used stays
        // 0 and the item is refused below.
        value = std::stoi(item.substr(eq + 1), &used);
      } catch (const std::exception&) {
        used = 0;
      }
    }
    // used must cover every character after '=', so "rate=44k" and "rate=" are refused, as is any
    // value outside the field's range; "rate=44" passes with used 2 = 7 - 4 - 1.
    if (it == fields.end() || used == 0 || used != item.size() - eq - 1 || value < it->low || value > it->high) {
      throw UsageError("cannot read setting \"" + item +
                       "\"; write device=1..5, port=1..6, irq=1..7, dma=1..6, rate=10..44 (kHz), volume=1..255");
    }
    it->value = value;
  }
  // The record is this 7-byte header plus one byte per field in table order, 13 bytes in all;
  // "device=5,rate=44" gives the values 5, 1, 1, 1, 44, 255.
  std::string record = "\x0CSETUP!";
  for (const Field& f : fields) record += static_cast<char>(f.value);
  return record;
}

int IssueCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream&) {
  Arguments a = Split(args, {"--small"}, {});
  Expect(a, 2, "issue [--small] SOURCE_DIR OUTPUT.003");
  IssueContent issue = ReadIssueSources(a.operands[0]);
  // smallForm must be set before the capacity check, since it chooses which index table limits the
  // article count.
  issue.smallForm = a.Has("--small");
  const uint32_t entries = issue.smallForm ? content::kSmallIndex.entries : content::kLargeIndex.entries;
  // Refused before any bytes are built or written, so an issue too big for its form leaves no
  // output file.
  if (issue.articles.size() > entries) {
    throw std::invalid_argument(std::string("the ") + (issue.smallForm ? "small" : "large") + " form holds " +
                                std::to_string(entries) + " articles; the issue has " +
                                std::to_string(issue.articles.size()));
  }
  std::string bytes = BuildIssueFile(issue);
  WriteFileAtomically(a.operands[1], bytes);
  // The page total only feeds the report line.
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
  // Without --outline the glyph edges are shaded.
  options.edge = a.Has("--outline") ? GlyphEdge::Outline : GlyphEdge::Shade;
  std::string sheet = RenderGlyphSheet(a.operands[0], options);
  WriteFileAtomically(a.operands[1], sheet);
  out << a.operands[1] << ": glyph sheet, " << sheet.size() << " bytes\n";
  return 0;
}


int PictureCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream&) {
  Arguments a = Split(args, {"--demo"}, {});
  const bool demo = a.Has("--demo");
  // With --demo the only operand is the output, which is why the output is taken from
  // operands.back() below in both forms; without it operands[0] is the input PNG.
  Expect(a, demo ? 1 : 2, "picture (INPUT.png | --demo) OUTPUT.pcx   (an OUTPUT ending in .png writes a PNG)");
  std::vector<uint8_t> pixels;
  if (demo) {
    pixels = DrawDemoPicture();
  } else {
    // The PNG is read at the picture's fixed size and reduced to palette indices, the same form
    // DrawDemoPicture returns, so both paths share the encoding step.
    pixels = DitherToPalette(ReadPng(a.operands[0], kPictureWidth, kPictureHeight));
  }
  const std::string& output = a.operands.back();
  // The output's suffix alone picks the format: a .png name gets an RGB rendering of the indices,
  // and any other name gets a PCX file.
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
  // The settings spec is parsed before the picture is read, so a malformed spec fails as a usage
  // error without touching the file system.
  std::string record = settings == a.options.end() ? std::string() : SettingsRecord(settings->second);
  std::string pcx = ReadWholeFile(picture->second);
  // Reads a little-endian 16-bit header field; the bytes CF 02 at offset 8 give 0x2CF = 719.
  auto word = [&](size_t at) { return static_cast<uint8_t>(pcx[at]) | static_cast<uint8_t>(pcx[at + 1]) << 8; };
  // The size test comes first, so the header reads below stay inside the 128-byte header; then
  // byte 0 must be 10, the maximum x and y must both be 719, there must be 4 planes at offset 65
  // and 90 bytes per plane line at offset 66, which is 720 pixels at one bit each.
  if (pcx.size() < 128 || pcx[0] != 10 || word(8) != 719 || word(10) != 719 || pcx[65] != 4 || word(66) != 90) {
    throw std::invalid_argument(picture->second + " is not a 720x720 16-colour PCX picture");
  }
  std::string bytes = BuildProgramFile(pcx, record);
  WriteFileAtomically(a.operands[0], bytes);
  out << a.operands[0] << ": program file, picture at " << kProgramLeadBytes << ", "
      << (record.empty() ? "no settings record" : "settings record at the end") << ", " << bytes.size() << " bytes\n";
  return 0;
}

int ModuleCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream&) {
  Arguments a = Split(args, {}, {});
  Expect(a, 2, "module SOURCE.txt OUTPUT.002");
  ModuleText module = ParseModuleText(ReadWholeFile(a.operands[0]), a.operands[0]);
  std::string bytes = WriteDmf(module.module);
  WriteFileAtomically(a.operands[1], bytes);
  // The track count is read from the first pattern; seconds + 0.5 rounds the playing time to the
  // nearest whole second.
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
  // --size matters only for a PNG, and an SVG output ignores it; an unsupported PNG size throws
  // from AppIconPng before anything is written.
  std::string bytes = EndsWithSvg(output) ? AppIconSvg() : AppIconPng(size);
  WriteFileAtomically(output, bytes);
  out << output << ": program icon, " << bytes.size() << " bytes\n";
  return 0;
}

}  // namespace tools
