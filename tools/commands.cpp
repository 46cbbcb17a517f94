// SPDX-License-Identifier: MIT
#include "commands.h"

#include <algorithm>
#include <iterator>
#include <sstream>

#include "authoring/build_commands.h"
#include "authoring/magazine_commands.h"
#include "common/arguments.h"
#include "export/export_command.h"
#include "export/find_command.h"
#include "export/web_site.h"
#include "machine/dos_file.h"

namespace tools {

namespace {

// One entry of the command table. run receives the whole argument list, with the command's name at
// args[0], and returns the process exit code.
struct Command {
  const char* name;
  int (*run)(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
  const char* help;  // the usage line and what the command does, for --help
};

// The order of this array sets the order of the commands in --help. Lookup by name is a linear
// search. Each help text is a chain of adjacent literals ending in '\n': a usage line indented two
// spaces, then a description indented six.
constexpr Command kCommands[] = {
    {"new", NewCommand,
     "  new DIR\n"
     "      A starter magazine's sources in DIR: magazine.txt, one issue (pages and a\n"
     "      tune written as text), picture.png and layout.png, the layout to paint over.\n"},
    {"build", BuildCommand,
     "  build [--watch] SOURCE_DIR OUTPUT_DIR\n"
     "      The whole magazine from SOURCE_DIR/magazine.txt (the font, the picture, the\n"
     "      settings, the issues and their music) into OUTPUT_DIR, writing only the files\n"
     "      whose sources changed; an existing TORVEX.EXE keeps its settings record.\n"
     "      --watch builds again whenever a source is saved, until Ctrl+C; a reader\n"
     "      started with torvex --watch OUTPUT_DIR then opens it again where it was.\n"},
    {"check", CheckCommand,
     "  check SOURCE\n"
     "      Every check of build, issue, module or picture without writing anything:\n"
     "      SOURCE is a magazine's folder, an issue's folder, a tune or a picture.\n"},
    {"issue", IssueCommand,
     "  issue [--small] SOURCE_DIR OUTPUT.003\n"
     "      An issue datafile from SOURCE_DIR/issue.txt, which names the title page,\n"
     "      the articles (file and title) and the end page. Pages are UTF-8 text with\n"
     "      {colour} marks, 4000-byte .bin text pages or ANSI art (.ans, one page, SAUCE\n"
     "      allowed). --small writes the 15-entry index.\n"},
    {"font", FontCommand,
     "  font [--size PIXELS] [--outline] FONT_FILE OUTPUT\n"
     "      The headline glyph sheet (TORVEX.002) rendered from a TrueType font,\n"
     "      with a shade (or an outline) under each glyph. Default size 20.\n"},
    {"picture", PictureCommand,
     "  picture (INPUT.png | INPUT.pcx | --demo | --template) OUTPUT.pcx|OUTPUT.png\n"
     "  picture --check INPUT.png|INPUT.pcx\n"
     "      A 720x720 16-colour PCX from a 720x720 PNG (dithered where colours are not\n"
     "      in the palette), the demo magazine's picture, or --template: the layout the\n"
     "      reader needs, to paint over. OUTPUT.png writes a PNG (a preview of a PCX).\n"
     "      Warns where the buttons, panels, list or page window differ from the layout;\n"
     "      --check only reports that (exit 1 when they differ).\n"},
    {"program", ProgramCommand,
     "  program --picture PICTURE.pcx [--settings LIST] OUTPUT.EXE\n"
     "      The program file TORVEX.EXE: a note, the picture at byte 39365 and, with\n"
     "      --settings (e.g. device=sb16,port=220,irq=3,dma=2,rate=44,volume=200), a settings\n"
     "      record; device is none, gus, sb, sbpro or sb16 (or 1..5); irq and dma are rows of\n"
     "      the setup screen.\n"},
    {"module", ModuleCommand,
     "  module SOURCE.txt|SOURCE.mod|SOURCE.s3m|SOURCE.xm OUTPUT.002\n"
     "      A DMF module from a text description (tempo, synthesised samples, patterns),\n"
     "      or from a ProTracker MOD, Scream Tracker 3 S3M or FastTracker 2 XM: patterns,\n"
     "      samples, speed, tempo, volumes and pattern breaks; what DMF lacks is named\n"
     "      as dropped.\n"},
    {"icon", IconCommand,
     "  icon [--size PIXELS] OUTPUT.png|OUTPUT.svg\n"
     "      The program's icon, a PNG of the given size (16 to 1024, default 256)\n"
     "      or the scalable SVG.\n"},
    {"export", ExportCommand,
     "  export [-q] [--force] [--title NAME] [--author NAME] [--group NAME] [--base-url URL]\n"
     "         [--reader URL] [--scale N] [--aspect] [--exact-colours] [--music-format flac|ogg]\n"
     "         [--music-length SEC] MAGAZINE OUTDIR\n"
     "      Every issue of the magazine (a folder, its TORVEX.EXE or an archive) into\n"
     "      OUTDIR/QXnnyy/: each page as the reader shows it in the article window and\n"
     "      on the text screen (16-colour PNGs, --scale\n"
     "      times, --aspect stretched to 4:3), as UTF-8 text, ANSI and a .bin with SAUCE;\n"
     "      the article titles in the headline font; the music rendered once through\n"
     "      (or for SEC seconds) to FLAC or Ogg Vorbis; issue.json; the picture and the\n"
     "      glyph sheet; the original files and a zip per issue that the reader opens,\n"
     "      catalogue.json and SHA256SUMS; and a web site to read and search it all,\n"
     "      OUTDIR/index.html. A damaged item is named and left out (exit 1).\n"
     "      OUTDIR must not exist unless --force; it appears only when complete.\n"
     "      MAGAZINE may be a folder of magazines (folders and archives): one site, one\n"
     "      search. --title names the magazine (or the collection); SAUCE records carry\n"
     "      it and --author and --group. --base-url: the site's address, for sitemap.xml.\n"
     "      The pages' text is in the palette's hues made readable (4.5:1 at least; a\n"
     "      checkbox on the page shows the exact colours); --exact-colours: only those.\n"
     "      --reader names the site torvex-tool web wrote for the same magazine\n"
     "      (relative to OUTDIR, e.g. ../read/, or http(s)://...): each page links to\n"
     "      the reader at that page.\n"},
    {"find", FindCommand,
     "  find [--regex] [--color auto|always|never] [--] PATTERN MAGAZINE\n"
     "      Searches the text of every page of every issue of MAGAZINE (as for export), ignoring\n"
     "      case; prints QXnnyy, the article (or title page, end page), page and line of each\n"
     "      matching line. --regex: RE2's syntax. Exit code 0 found, 1 nothing found, 2 an error.\n"},
    {"web", WebCommand,
     "  web [--reader DIR] [--settings LIST] [--text URL] MAGAZINE OUTDIR\n"
     "      A static web site: the web reader from DIR (default build-web), its page, and\n"
     "      MAGAZINE (one magazine, or a folder of them) with a manifest, magazine.json,\n"
     "      for each. Open OUTDIR/index.html?magazine=NAME/ on any web server.\n"
     "      --settings (e.g. device=5,rate=44) presets the sound card in each program file.\n"
     "      --text names the site torvex-tool export wrote of MAGAZINE (relative to\n"
     "      OUTDIR, e.g. ../text/, or http(s)://...): the page links to its text.\n"},
};

}  // namespace

// The general heading, then each command's help in table order, then the exit codes and global
// options. A command-specific --help prints this same text.
std::string ToolHelp() {
  std::string help =
      "Usage: torvex-tool COMMAND [OPTIONS] ARGUMENTS\n"
      "Builds the files of a torvex magazine from sources, and exports a magazine.\n"
      "\n";
  for (const Command& c : kCommands) help += c.help;
  help +=
      "\n"
      "The building commands write no output file unless the whole command succeeds,\n"
      "and report every problem of the sources at once, as FILE:LINE:COLUMN.\n"
      "Exit codes: 0 done, 1 an input was refused or a file could not be written\n"
      "(find: nothing was found), 2 a wrong command line or an error of find.\n"
      "\n"
      "  --help       show this help and exit\n"
      "  --version    show the version and exit\n";
  return help;
}

// The checks run in a fixed order: no arguments prints help to err and exits 2; a help word or
// --version as the first argument exits 0; an unknown command exits 2.
int RunTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    err << ToolHelp();
    return 2;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    out << ToolHelp();
    return 0;
  }
  if (args[0] == "--version") {
    out << "torvex-tool " << TORVEX_VERSION << "\n";
    return 0;
  }
  const Command* command =
      std::find_if(std::begin(kCommands), std::end(kCommands), [&](const Command& c) { return args[0] == c.name; });
  if (command == std::end(kCommands)) {
    err << "torvex-tool: unknown command \"" << args[0] << "\"; try torvex-tool --help\n";
    return 2;
  }
  // A "--help" anywhere after the command name shows the full help and exits 0 before the command
  // runs, even where it would be an operand or an option's value.
  if (std::find(args.begin() + 1, args.end(), "--help") != args.end()) {
    out << ToolHelp();
    return 0;
  }
  // UsageError derives from std::runtime_error, so it must be caught before std::exception.
  // Otherwise a command-line mistake would exit with 1 instead of 2. Exceptions not derived from
  // std::exception are not caught here.
  try {
    return command->run(args, out, err);
  } catch (const UsageError& e) {
    err << "torvex-tool " << command->name << ": " << machine::PrintableText(e.what()) << "\n";
    return 2;
  } catch (const std::exception& e) {
    // A refusal may list several problems, one a line.
    std::istringstream lines(e.what());
    // Each line of the message gets its own "torvex-tool COMMAND: " prefix. An empty message
    // prints nothing but still exits with 1.
    for (std::string line; std::getline(lines, line);) {
      err << "torvex-tool " << command->name << ": " << machine::PrintableText(line) << "\n";
    }
    return 1;
  }
}

}  // namespace tools
