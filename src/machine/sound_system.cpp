// SPDX-License-Identifier: MIT
// The module sound system's eight operations: libopenmpt plays the module at
// the card's rate and sample format, SDL audio hands that to the host's device
// (converting as needed). Headless, no device is opened and the virtual clock
// pulls the card's output instead.
#include "machine/sound_system.h"

#include <SDL.h>
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "machine/dos_file.h"
#include "machine/waits.h"
#include "machine/sound_system_internal.h"

namespace machine {

namespace {

constexpr uint8_t kStateNoModule = 0;
constexpr uint8_t kStateLoaded = 1;
constexpr uint8_t kStatePlaying = 2;

// The cards by PlayerConfig.device: rate 0 takes the configured rate.
struct CardKind {
  int rate;
  int channels;
  bool sixteenBit;
};
constexpr CardKind kCards[] = {
    {0, 0, false},      // no output
    {44100, 2, true},   // Gravis UltraSound
    {0, 1, false},      // Sound Blaster
    {0, 2, false},      // Sound Blaster Pro
    {0, 2, true},       // Sound Blaster 16
};
// A module file is read in growing steps up to the largest module the sound
// system takes; far more than any module of a DOS sound card's memory.
constexpr uint64_t kFirstReadBytes = 1u << 20;
constexpr uint64_t kMaxModuleBytes = 64u << 20;
constexpr uint8_t kMinRateKHz = 10;
constexpr uint8_t kMaxRateKHz = 44;

struct ModuleDeleter {
  void operator()(openmpt_module* m) const { openmpt_module_destroy(m); }
};
using ModulePtr = std::unique_ptr<openmpt_module, ModuleDeleter>;

// Holds the audio thread off the shared state while the main thread changes it.
class AudioLock {
 public:
  explicit AudioLock(SDL_AudioDeviceID device) : device_(device) {
    if (device_) SDL_LockAudioDevice(device_);
  }
  ~AudioLock() {
    if (device_) SDL_UnlockAudioDevice(device_);
  }
  AudioLock(const AudioLock&) = delete;
  AudioLock& operator=(const AudioLock&) = delete;

 private:
  SDL_AudioDeviceID device_;
};

uint8_t errorCode = kPlayerOk;
uint8_t playState = kStateNoModule;
bool initialised = false;
CardFormat card;
std::atomic<uint8_t> volume{255};
ModulePtr module;
bool playing = false;  // read by the audio thread under the device lock
SDL_AudioDeviceID device = 0;
bool audioSubsystem = false;

void AudioCallback(void*, Uint8* stream, int len) {
  RenderCard(stream, static_cast<size_t>(len) / CardFrameBytes(card));
}

// The output buffer of bufferKB kilobytes, as a power of two of frames.
Uint16 BufferFrames(const PlayerConfig& config, const CardFormat& format) {
  const size_t frames = std::max<size_t>(1, config.bufferKB) * 1024 / CardFrameBytes(format);
  Uint16 n = 256;
  while (n < frames && n < 8192) n = static_cast<Uint16>(n * 2);
  return n;
}

// Opens the host's device for the card; false when there is none to be had.
bool OpenDevice(const PlayerConfig& config) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  audioSubsystem = true;
  SDL_AudioSpec want{};
  want.freq = card.rate;
  want.format = card.sixteenBit ? AUDIO_S16SYS : AUDIO_U8;
  want.channels = static_cast<Uint8>(card.channels);
  want.samples = BufferFrames(config, card);
  want.callback = AudioCallback;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts the card's format to the device's.
  device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  return device != 0;
}

// Reads as much of the file as the structure walk needs (a module followed by
// anything at all costs only the module), walks it, and gives the load result.
uint8_t ReadModule(DosFile& file, std::string& bytes, uint64_t& extent) {
  uint64_t size = 0;
  if (FileSize(file, size) != 0) return kLoadReadError;
  uint64_t want = std::min(size, kFirstReadBytes);
  for (;;) {
    const size_t have = bytes.size();
    try {
      bytes.resize(static_cast<size_t>(want));
    } catch (const std::bad_alloc&) {
      return kLoadNoModuleMemory;
    }
    uint32_t done = 0;
    const auto count = static_cast<uint32_t>(want - have);
    if (FileSeek(file, have) != 0 || BlockRead(file, bytes.data() + have, count, done) != 0 || done != count) {
      return kLoadReadError;
    }
    const uint8_t code = WalkDmfPrefix(bytes, size, extent);
    if (code != kWalkNeedsMore) return code;
    if (extent > kMaxModuleBytes) return kLoadNoModuleMemory;
    want = std::min(size, std::max(extent, std::min(want * 2, kMaxModuleBytes)));
  }
}

void CloseDevice() {
  if (device) SDL_CloseAudioDevice(device);
  device = 0;
  if (audioSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  audioSubsystem = false;
}

}  // namespace

CardFormat CurrentCardFormat() { return card; }

size_t CardFrameBytes(const CardFormat& format) {
  return static_cast<size_t>(std::max(format.channels, 1)) * (format.sixteenBit ? 2 : 1);
}

void RenderCard(uint8_t* out, size_t frames) {
  const int channels = std::max(card.channels, 1);
  const int gain = volume.load();
  constexpr size_t kChunkFrames = 1024;
  int16_t mix[kChunkFrames * 2];
  while (frames > 0) {
    const size_t n = std::min(frames, kChunkFrames);
    size_t got = 0;
    if (playing && module && card.channels > 0) {
      got = channels == 2 ? openmpt_module_read_interleaved_stereo(module.get(), card.rate, n, mix)
                          : openmpt_module_read_mono(module.get(), card.rate, n, mix);
    }
    std::fill(mix + got * static_cast<size_t>(channels), mix + n * static_cast<size_t>(channels), 0);
    const size_t samples = n * static_cast<size_t>(channels);
    for (size_t i = 0; i < samples; ++i) {
      const int s = mix[i] * gain / 255;
      if (card.sixteenBit) {
        const auto v = static_cast<int16_t>(s);
        std::memcpy(out + 2 * i, &v, 2);
      } else {
        out[i] = static_cast<uint8_t>((s + 32768) >> 8);  // 8-bit cards take unsigned samples
      }
    }
    out += samples * (card.sixteenBit ? 2 : 1);
    frames -= n;
  }
}

// Port, IRQ and DMA select nothing here; libopenmpt mixes every track of a
// module (DMF has at most 32) at its own level, so voices and amplification
// need no mapping either.
void PlayerInit(const PlayerConfig& config) {
  if (initialised) PlayerDone();
  initialised = true;
  errorCode = kPlayerOk;
  playState = kStateNoModule;
  card = {};
  if (config.device >= std::size(kCards)) {
    errorCode = kPlayerDeviceError;
    return;
  }
  const CardKind& kind = kCards[config.device];
  if (kind.channels == 0) return;  // no output: everything runs, nothing is heard
  if (kind.rate == 0 && (config.rateKHz < kMinRateKHz || config.rateKHz > kMaxRateKHz)) {
    errorCode = kPlayerDeviceError;
    return;
  }
  card = {kind.rate ? kind.rate : config.rateKHz * 1000, kind.channels, kind.sixteenBit};
  if (VirtualTime()) {
    RecordCardStarted();
    return;
  }
  if (!OpenDevice(config)) {
    CloseDevice();
    card = {};
    errorCode = kPlayerDeviceError;
  }
}

void PlayerStatus(uint8_t& error, uint8_t& state) {
  error = errorCode;
  state = playState;
}

void PlayerSetVolume(uint8_t newVolume) { volume.store(newVolume); }

uint8_t PlayerLoad(const std::string& fileName) {
  PlayerFreeModule();
  DosFile file;
  if (OpenFile(fileName, file) != 0) return kLoadCannotOpen;
  std::string bytes;
  uint64_t extent = 0;
  const uint8_t code = ReadModule(file, bytes, extent);
  CloseFile(file);
  if (code != kLoadOk) return code;

  // Only the module goes to the library, not whatever follows its end.
  const openmpt_module_initial_ctl noDither[] = {{"dither", "0"}, {nullptr, nullptr}};
  int error = OPENMPT_ERROR_OK;
  openmpt_module* loaded =
      openmpt_module_create_from_memory2(bytes.data(), static_cast<size_t>(extent), openmpt_log_func_silent, nullptr,
                                         openmpt_error_func_ignore, nullptr, &error, nullptr, noDither);
  if (!loaded) return error == OPENMPT_ERROR_OUT_OF_MEMORY ? kLoadNoModuleMemory : kLoadUnsupported;
  // At the end of its order list the module goes on from the beginning.
  openmpt_module_set_repeat_count(loaded, -1);
  AudioLock lock(device);
  module.reset(loaded);
  playState = kStateLoaded;
  return kLoadOk;
}

void PlayerStart() {
  if (!module) return;
  {
    AudioLock lock(device);
    openmpt_module_set_position_seconds(module.get(), 0.0);
    playing = true;
  }
  playState = kStatePlaying;
  if (device) SDL_PauseAudioDevice(device, 0);
}

void PlayerStop() {
  // Pausing waits for a running callback, so the card falls silent at once.
  if (device) SDL_PauseAudioDevice(device, 1);
  {
    AudioLock lock(device);
    playing = false;
  }
  playState = module ? kStateLoaded : kStateNoModule;
}

void PlayerFreeModule() {
  PlayerStop();
  {
    AudioLock lock(device);
    module.reset();
  }
  playState = kStateNoModule;
}

void PlayerDone() {
  PlayerFreeModule();
  CloseDevice();
  if (card.channels > 0) RecordCardStopped();
  card = {};
  errorCode = kPlayerOk;
  initialised = false;
}

}  // namespace machine
