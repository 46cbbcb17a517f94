// SPDX-License-Identifier: MIT
// Costs of the page machinery: decoding the background picture, drawing one
// headline title, and bringing one page into the article window (the waits
// for the retrace take no time on the headless host).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "content/article_viewer.h"
#include "content/headline_font.h"
#include "content/issue_file.h"
#include "display/drawing.h"
#include "display/picture.h"
#include "formats/glyph_sheet.h"
#include "formats/issue_writer.h"
#include "formats/pcx_writer.h"
#include "formats/program_writer.h"
#include "host/host.h"
#include "machine/vga.h"

namespace {

// A scratch directory that is the current directory while it lives.
class Scratch {
 public:
  Scratch() : old_(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "torvex-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    std::filesystem::current_path(dir_);
  }
  ~Scratch() {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir_ / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

 private:
  std::filesystem::path old_, dir_;
};

// A picture of the background's kind, with more detail than the magazine's own
// (about 110 KB encoded against 77 KB): large areas of one colour, framed
// panels and some detail, so that runs and literal bytes both occur.
std::vector<uint8_t> BackgroundLikePixels() {
  std::mt19937 random(3);
  std::vector<uint8_t> pixels(720 * 720);
  for (size_t y = 0; y < 720; ++y) {
    for (size_t x = 0; x < 720; ++x) {
      uint8_t c = static_cast<uint8_t>((x / 90 + y / 60) % 16);
      if (x % 97 < 3 || y % 41 < 2) c = 15;
      if ((x / 16 + y / 16) % 11 == 0) c = static_cast<uint8_t>(random() % 16);
      pixels[y * 720 + x] = c;
    }
  }
  return pixels;
}

void BM_DecodePicture(benchmark::State& state) {
  Scratch scratch;
  const std::string pcx = tools::EncodePcx(BackgroundLikePixels(), 720, 720);
  scratch.Write("TORVEX.EXE", tools::BuildProgramFile(pcx, std::string(13, '\x01')));
  for (auto _ : state) {
    display::LoadPicture("TORVEX.EXE", display::PictureOffset);
    benchmark::DoNotOptimize(machine::Video().plane[3][64799]);
  }
  state.counters["picture_bytes"] = static_cast<double>(pcx.size());
}
BENCHMARK(BM_DecodePicture)->Unit(benchmark::kMillisecond);

// The decoder alone, on the picture's bytes already in memory.
void BM_DecodeChunks(benchmark::State& state) {
  const std::string pcx = tools::EncodePcx(BackgroundLikePixels(), 720, 720);
  const auto* data = reinterpret_cast<const uint8_t*>(pcx.data()) + display::kPcxHeaderBytes;
  const auto size = static_cast<uint32_t>(pcx.size() - display::kPcxHeaderBytes);
  for (auto _ : state) {
    display::ResetPicture(90);
    for (uint32_t at = 0; at < size; at += display::kPictureChunkBytes) {
      display::DecodeChunk(data + at, std::min(display::kPictureChunkBytes, size - at));
    }
    benchmark::DoNotOptimize(machine::Video().plane[3][64799]);
  }
}
BENCHMARK(BM_DecodeChunks)->Unit(benchmark::kMillisecond);

void BM_DrawHeadlineTitle(benchmark::State& state) {
  Scratch scratch;
  std::mt19937 random(9);
  scratch.Write("TORVEX.002", tools::MakeGlyphSheet([&](uint16_t, uint16_t) -> uint8_t {
                  constexpr uint8_t kValues[] = {0, 7, 15, 15};
                  return kValues[random() % 4];
                }));
  content::LoadHeadlineFont("TORVEX.002");
  for (auto _ : state) content::DrawHeadline(1, 4, 4, 12, "DIE NEUE AUSGABE...", true);
  content::FreeHeadlineFont();
}
BENCHMARK(BM_DrawHeadlineTitle)->Unit(benchmark::kMicrosecond);

void BM_PageBringIn(benchmark::State& state) {
  Scratch scratch;
  host::ResetHost();
  tools::IssueContent issue;
  issue.titlePage = tools::FilledPage('T', 0x1F);
  issue.articles = {{"A", {tools::FilledPage('a', 0x70)}}, {"B", {tools::FilledPage('b', 0x07)}}};
  scratch.Write("QX0195.003", tools::BuildIssueFile(issue));
  display::SetGraphicsMode();
  content::OpenIssue("QX0195.003");
  uint8_t article = 1;
  for (auto _ : state) {
    content::ShowArticle("QX0195.003", article);
    article = static_cast<uint8_t>(3 - article);
  }
}
BENCHMARK(BM_PageBringIn)->Unit(benchmark::kMicrosecond);

}  // namespace
