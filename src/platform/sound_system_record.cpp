// Headless audio: the card's output is pulled in step with the virtual clock,
// and either discarded or converted to what the host's device would play and
// appended to a WAV file.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/sound_system.h"
#include "platform/sound_system_internal.h"

namespace platform {

namespace {

constexpr int kWavRate = 44100;
constexpr int kWavChannels = 2;
constexpr uint32_t kWavFrameBytes = 4;
constexpr uint32_t kWavHeaderBytes = 44;
constexpr uint64_t kMaxWavDataBytes = 0xFFFFFFFFull - kWavHeaderBytes;
// The card runs this far ahead of the recording so that the converter always
// holds enough for the clock, whatever its own delay.
constexpr uint64_t kLookaheadMs = 50;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
struct StreamDeleter {
  void operator()(SDL_AudioStream* s) const { SDL_FreeAudioStream(s); }
};

uint64_t clockMs = 0;
bool cardActive = false;
uint64_t cardStartMs = 0;
uint64_t cardFrames = 0;
std::unique_ptr<SDL_AudioStream, StreamDeleter> stream;
std::unique_ptr<std::FILE, FileCloser> wav;
uint64_t wavStartMs = 0;
uint64_t wavFrames = 0;

void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v & 0xFFFF);
  Put16(p + 2, v >> 16);
}

// The whole header, rewritten after every append so the file is complete
// whenever the program ends.
void WriteWavHeader() {
  const auto dataBytes = static_cast<uint32_t>(wavFrames * kWavFrameBytes);
  uint8_t h[kWavHeaderBytes];
  std::memcpy(h, "RIFF", 4);
  Put32(h + 4, dataBytes + kWavHeaderBytes - 8);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  Put32(h + 16, 16);
  Put16(h + 20, 1);  // PCM
  Put16(h + 22, kWavChannels);
  Put32(h + 24, kWavRate);
  Put32(h + 28, kWavRate * kWavFrameBytes);
  Put16(h + 32, kWavFrameBytes);
  Put16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  Put32(h + 40, dataBytes);
  std::fseek(wav.get(), 0, SEEK_SET);
  std::fwrite(h, 1, sizeof h, wav.get());
  std::fseek(wav.get(), 0, SEEK_END);
}

void StartStream() {
  const CardFormat card = CurrentCardFormat();
  stream.reset(SDL_NewAudioStream(card.sixteenBit ? AUDIO_S16SYS : AUDIO_U8, static_cast<Uint8>(card.channels),
                                  card.rate, AUDIO_S16LSB, kWavChannels, kWavRate));
}

void AdvanceCard() {
  const CardFormat card = CurrentCardFormat();
  const uint64_t due = (clockMs - cardStartMs + kLookaheadMs) * static_cast<uint64_t>(card.rate) / 1000;
  if (wav && !stream) StartStream();
  std::vector<uint8_t> buffer(static_cast<size_t>(due - cardFrames) * CardFrameBytes(card));
  RenderCard(buffer.data(), static_cast<size_t>(due - cardFrames));
  cardFrames = due;
  if (stream && !buffer.empty()) SDL_AudioStreamPut(stream.get(), buffer.data(), static_cast<int>(buffer.size()));
}

void AdvanceRecording() {
  uint64_t frames = (clockMs - wavStartMs) * kWavRate / 1000 - wavFrames;
  frames = std::min(frames, kMaxWavDataBytes / kWavFrameBytes - wavFrames);
  if (frames == 0) return;
  std::vector<uint8_t> out(static_cast<size_t>(frames * kWavFrameBytes), 0);
  if (stream) {
    const auto available = static_cast<uint64_t>(SDL_AudioStreamAvailable(stream.get()));
    const auto take = static_cast<int>(std::min<uint64_t>(available, out.size()) / kWavFrameBytes * kWavFrameBytes);
    SDL_AudioStreamGet(stream.get(), out.data(), take);
  }
  std::fwrite(out.data(), 1, out.size(), wav.get());
  wavFrames += frames;
  WriteWavHeader();
  std::fflush(wav.get());
}

}  // namespace

void RecordCardStarted() {
  cardActive = true;
  cardStartMs = clockMs;
  cardFrames = 0;
}

void RecordCardStopped() {
  cardActive = false;
  stream.reset();
}

void SoundSystemAdvance(uint32_t milliseconds) {
  clockMs += milliseconds;
  if (cardActive) AdvanceCard();
  if (wav) AdvanceRecording();
}

bool SetAudioRecordPath(const std::string& path) {
  wav.reset();
  stream.reset();
  if (path.empty()) return true;
  wav.reset(std::fopen(path.c_str(), "wb"));
  if (!wav) return false;
  wavStartMs = clockMs;
  wavFrames = 0;
  WriteWavHeader();
  std::fflush(wav.get());
  return true;
}

void ResetSoundSystem() {
  PlayerDone();
  PlayerSetVolume(255);
  SetAudioRecordPath("");
  clockMs = 0;
}

}  // namespace platform
