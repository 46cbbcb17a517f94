// SPDX-License-Identifier: MIT
// CPU time for a recording of one minute of music from a Sound Blaster 16 at
// 44 kHz (16-bit stereo): the module sound system rendering in step with a
// virtual clock into a WAV file, against Debian's openmpt123 rendering the
// same module at the same rate to a file (see music_render.sh for the ratio).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "formats/dmf_writer.h"
#include "host/host.h"
#include "machine/sound_system.h"

namespace {

constexpr uint32_t kMinuteMs = 60000;
constexpr uint32_t kRetraceMs = 17;

// Sixteen tracks that sound all the time, written once per run.
const std::filesystem::path& ModulePath() {
  static const std::filesystem::path path = [] {
    const auto dir = std::filesystem::temp_directory_path() / "torvex-bench-music";
    std::filesystem::create_directories(dir);
    const auto file = dir / "BENCH.DMF";
    std::ofstream(file, std::ios::binary) << tools::WriteDmf(tools::DemoTune(8, 16));
    return file;
  }();
  return path;
}

void BM_SoundSystemRenderMinute(benchmark::State& state) {
  host::ResetHost();  // headless: the clock below drives the rendering
  machine::ResetSoundSystem();
  const machine::PlayerConfig soundBlaster16{4, 0x220, 5, 1, 44, 2, 32, 7};
  const std::string wav = (ModulePath().parent_path() / "BENCH.WAV").string();
  for (auto _ : state) {
    if (!machine::SetAudioRecordPath(wav)) state.SkipWithError("recording not written");
    machine::PlayerInit(soundBlaster16);
    if (machine::PlayerLoad(ModulePath().string()) != 0) state.SkipWithError("module not loaded");
    machine::PlayerStart();
    for (uint32_t ms = 0; ms < kMinuteMs; ms += kRetraceMs) machine::SoundSystemAdvance(kRetraceMs);
    machine::PlayerDone();
    machine::FinishAudioRecording();
  }
}
BENCHMARK(BM_SoundSystemRenderMinute)->Unit(benchmark::kMillisecond);

double ChildrenCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The time reported is openmpt123's CPU time (user and system).
void BM_Openmpt123RenderMinute(benchmark::State& state) {
  const std::string command = "openmpt123 --render --samplerate 44000 --no-float --repeat -1 --end-time 60 --force -q '" +
                              ModulePath().string() + "' >/dev/null 2>&1";
  for (auto _ : state) {
    const double before = ChildrenCpuSeconds();
    if (std::system(command.c_str()) != 0) state.SkipWithError("openmpt123 failed");
    state.SetIterationTime(ChildrenCpuSeconds() - before);
  }
}
BENCHMARK(BM_Openmpt123RenderMinute)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
