// SPDX-License-Identifier: MIT
#include "export/export_command.h"

#include <malloc.h>
#include <unistd.h>

#include <cmath>
#include <iostream>

#include "common/arguments.h"
#include "export/magazine_export.h"
#include "export/site_catalogue.h"
#include "export/site_markup.h"

namespace tools {

namespace {

// The largest factor that --scale accepts.
constexpr int kMaxScale = 16;

// stod throws for text that is not a number or is out of range; that is treated like trailing text
// ("30s"), which leaves used short of the whole text.
double SecondsOption(const Arguments& a, const std::string& name) {
  const std::string& text = a.options.at(name);
  size_t used = 0;
  double value = -1;
  try {
    value = std::stod(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  // Accepted values lie in (0, 86400]: "nan" and "inf" fail isfinite, "1e9" is above a day, and
  // "0" is refused.
  if (used != text.size() || !std::isfinite(value) || value <= 0 || value > 24 * 3600) {
    throw UsageError(name + " needs a number of seconds above 0, not \"" + text + "\"");
  }
  return value;
}

}  // namespace

int ExportCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // Every picture takes buffers of a few hundred KiB: kept in the heap, they
  // are not mapped, faulted in and given back again for each one.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  // 32 << 20 is 32 MiB, the size from which a block gets its own mapping; the heap is handed back
  // to the system only when 128 MiB lie free at its top.
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
  // The first list holds the flags that take no value, the second the options followed by a value.
  Arguments a = Split(args, {"-q", "--quiet", "--force", "--aspect", "--exact-colours"},
                     {"--scale", "--music-format", "--music-length", "--title", "--author", "--group", "--base-url",
                      "--reader"});
  Expect(a, 2,
         "export [-q] [--force] [--title NAME] [--author NAME] [--group NAME] [--base-url URL] [--reader URL] "
         "[--scale N] [--aspect] [--exact-colours] [--music-format flac|ogg] [--music-length SEC] MAGAZINE OUTDIR");
  ExportOptions options;
  options.magazine = a.operands[0];
  options.outdir = a.operands[1];
  if (a.Has("--title")) options.title = a.options.at("--title");
  if (a.Has("--author")) options.author = a.options.at("--author");
  if (a.Has("--group")) options.group = a.options.at("--group");
  if (a.Has("--base-url")) {
    std::string why;
    // CheckedBaseUrl returns an empty string and fills why when it refuses the address, so an
    // empty result is the sign of a refusal.
    options.baseUrl = CheckedBaseUrl(a.options.at("--base-url"), why);
    if (options.baseUrl.empty()) throw UsageError("--base-url \"" + a.options.at("--base-url") + "\": " + why);
  }
  if (a.Has("--reader")) {
    options.reader = a.options.at("--reader");
    if (!IsSiteAddress(options.reader)) {
      throw UsageError("--reader takes the address of the reader's site (a folder written by torvex-tool web, "
                       "relative to OUTDIR or http(s)://...), not \"" + options.reader + "\"");
    }
  }
  // Without --scale the factor is 1; anything outside 1 to 16 is refused.
  options.scale = IntOption(a, "--scale", 1);
  if (options.scale < 1 || options.scale > kMaxScale) {
    throw UsageError("--scale takes 1 to " + std::to_string(kMaxScale));
  }
  options.aspect = a.Has("--aspect");
  options.exactColours = a.Has("--exact-colours");
  options.force = a.Has("--force");
  options.quiet = a.Has("-q") || a.Has("--quiet");
  if (a.Has("--music-format")) {
    const std::string& format = a.options.at("--music-format");
    // The names accepted are those FormatInfo gives for each format, so the spelling lives in one
    // place.
    if (format == FormatInfo(MusicFormat::Flac).name) {
      options.musicFormat = MusicFormat::Flac;
    } else if (format == FormatInfo(MusicFormat::OggVorbis).name) {
      options.musicFormat = MusicFormat::OggVorbis;
    } else {
      throw UsageError("--music-format takes flac or ogg, not \"" + format + "\"");
    }
  }
  // Without --music-length, musicSeconds keeps the default that ExportOptions gives it.
  if (a.Has("--music-length")) options.musicSeconds = SecondsOption(a, "--music-length");
  // The bar is drawn only for a person watching the program's own error stream.
  options.progress = !options.quiet && &err == &std::cerr && isatty(STDERR_FILENO);
  // ExportMagazine's result is returned unchanged as this command's result.
  return ExportMagazine(options, out, err);
}

}  // namespace tools
