// SPDX-License-Identifier: MIT
// Presenting one graphics frame: the four planes through the palette into
// RGB words, table-driven a byte at a time, next to the per-pixel form.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "host/screen_render.h"
#include "machine/vga.h"

namespace {

// Built on the first call only, from a fixed seed, so both graphics benchmarks render the same
// random bytes in every plane and their times compare like for like.
const machine::VideoMemory& RandomVideo() {
  static const machine::VideoMemory video = [] {
    machine::VideoMemory v{};
    std::mt19937 random(1);
    for (auto& plane : v.plane) std::generate(plane.begin(), plane.end(), [&] { return random() & 0xFF; });
    return v;
  }();
  return video;
}

void BM_RenderGraphicsTable(benchmark::State& state) {
  // One output word per screen pixel; allocated outside the loop so only the rendering is timed.
  std::vector<uint32_t> out(machine::kScreenWidth * machine::kScreenHeight);
  for (auto _ : state) {
    host::RenderGraphics(RandomVideo(), out.data());
    // DoNotOptimize and ClobberMemory together keep the compiler from dropping the writes to out
    // as unused.
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RenderGraphicsTable)->Unit(benchmark::kMicrosecond);

void BM_RenderGraphicsPerPixel(benchmark::State& state) {
  std::vector<uint32_t> out(machine::kScreenWidth * machine::kScreenHeight);
  for (auto _ : state) {
    host::RenderGraphicsPerPixel(RandomVideo(), out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RenderGraphicsPerPixel)->Unit(benchmark::kMicrosecond);

// Random character and attribute bytes (seed 2) fill all of text memory, so every cell takes the
// drawing path its own bytes choose.
void BM_RenderText(benchmark::State& state) {
  machine::TextScreen text{};
  std::mt19937 random(2);
  std::generate(text.mem.begin(), text.mem.end(), [&] { return random() & 0xFF; });
  text.maxScanLine = 15;
  text.cursorColumn = 1;
  text.cursorRow = 1;
  std::vector<uint32_t> out(machine::kScreenWidth * machine::kScreenHeight);
  for (auto _ : state) {
    host::RenderText(text, machine::Font8x16(), host::TextPhase{true, true}, out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RenderText)->Unit(benchmark::kMicrosecond);

}  // namespace
