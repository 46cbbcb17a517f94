// SPDX-License-Identifier: MIT
// Headless audio: the card's output is pulled in step with the virtual clock,
// and either discarded or appended, as the card made it, to a WAV file whose
// header is written when the recording ends (or the program is stopped).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "machine/sound_system.h"
#include "machine/sound_system_internal.h"

namespace machine {

namespace {

constexpr uint32_t kWavHeaderBytes = 44;
// The RIFF size field holds the data and 36 bytes of header.
constexpr uint64_t kMaxWavDataBytes = 0xFFFFFFFFull - 36;
// What is recorded while no card has ever played: the host device's format.
constexpr CardFormat kSilenceFormat{44100, 2, true};
constexpr size_t kSilenceChunkBytes = 64 * 1024;
constexpr int kFinishSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

uint64_t clockMs = 0;
bool cardActive = false;
uint64_t cardStartMs = 0;
uint64_t cardFrames = 0;
std::vector<uint8_t> cardBuffer;

struct Recording {
  int fd = -1;
  std::string path;
  uint64_t startMs = 0;
  CardFormat format{};     // rate 0 until the first card or the end sets it
  uint64_t frames = 0;     // frames appended
  uint64_t dataBytes = 0;  // bytes appended, a partial frame included
  bool cardRecorded = false;
};
Recording recording;
bool recordingFailed = false;

// The header as it stands, for the signal handler: two copies, so that the
// one it reads is never half written.
uint8_t headers[2][kWavHeaderBytes];
uint64_t headerDataBytes[2];
std::atomic<int> currentHeader{0};
std::atomic<int> signalFd{-1};

void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v & 0xFFFF);
  Put16(p + 2, v >> 16);
}

const CardFormat& HeaderFormat() { return recording.format.rate != 0 ? recording.format : kSilenceFormat; }

void PublishHeader() {
  const CardFormat& f = HeaderFormat();
  const auto frameBytes = static_cast<uint32_t>(CardFrameBytes(f));
  const auto dataBytes = static_cast<uint32_t>(recording.dataBytes);
  const int next = 1 - currentHeader.load();
  uint8_t* h = headers[next];
  std::memcpy(h, "RIFF", 4);
  Put32(h + 4, dataBytes + kWavHeaderBytes - 8);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  Put32(h + 16, 16);
  Put16(h + 20, 1);  // PCM
  Put16(h + 22, static_cast<uint32_t>(f.channels));
  Put32(h + 24, static_cast<uint32_t>(f.rate));
  Put32(h + 28, static_cast<uint32_t>(f.rate) * frameBytes);
  Put16(h + 32, frameBytes);
  Put16(h + 34, f.sixteenBit ? 16 : 8);
  std::memcpy(h + 36, "data", 4);
  Put32(h + 40, dataBytes);
  headerDataBytes[next] = recording.dataBytes;
  currentHeader.store(next);
}

bool WriteHeader() {
  PublishHeader();
  return pwrite(recording.fd, headers[currentHeader.load()], kWavHeaderBytes, 0) ==
         static_cast<ssize_t>(kWavHeaderBytes);
}

// Ends the file where its header says, writes the header, and lets the
// signal end the program.
void OnFinishSignal(int signal) {
  const int fd = signalFd.load();
  const int current = currentHeader.load();
  if (fd >= 0 && ftruncate(fd, static_cast<off_t>(kWavHeaderBytes + headerDataBytes[current])) == 0 &&
      pwrite(fd, headers[current], kWavHeaderBytes, 0) < 0) {
    // Nothing more can be done for the file while the program is being stopped.
  }
  std::raise(signal);  // the handler was reset on entry: the default action follows
}

void CatchFinishSignals(bool on) {
  struct sigaction action {};
  action.sa_handler = on ? OnFinishSignal : SIG_DFL;
  action.sa_flags = on ? SA_RESETHAND : 0;
  sigemptyset(&action.sa_mask);
  for (const int signal : kFinishSignals) sigaction(signal, &action, nullptr);
}

void CloseRecording() {
  signalFd.store(-1);
  CatchFinishSignals(false);
  close(recording.fd);
  recording.fd = -1;
}

// The recording stops where it could not go on; the file keeps the whole
// frames written so far under a header that matches them.
void Fail(const std::string& reason) {
  std::fprintf(stderr, "torvex: the recording %s could not be written: %s\n", recording.path.c_str(), reason.c_str());
  recordingFailed = true;
  const size_t frameBytes = CardFrameBytes(HeaderFormat());
  recording.dataBytes = recording.dataBytes / frameBytes * frameBytes;
  recording.frames = recording.dataBytes / frameBytes;
  if (ftruncate(recording.fd, static_cast<off_t>(kWavHeaderBytes + recording.dataBytes)) == 0) WriteHeader();
  CloseRecording();
}

void Append(const uint8_t* bytes, size_t count) {
  if (recording.fd < 0 || count == 0) return;
  const bool tooLong = recording.dataBytes + count > kMaxWavDataBytes;
  if (tooLong) count = static_cast<size_t>(kMaxWavDataBytes - recording.dataBytes);
  while (count > 0) {
    const ssize_t n = write(recording.fd, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Fail(std::strerror(n < 0 ? errno : ENOSPC));
      return;
    }
    bytes += n;
    count -= static_cast<size_t>(n);
    recording.dataBytes += static_cast<uint64_t>(n);
  }
  recording.frames = recording.dataBytes / CardFrameBytes(HeaderFormat());
  PublishHeader();
  if (tooLong) Fail("a WAV file holds at most 4 GiB of sound");
}

// Silence up to the clock, in the recording's format.
void CatchUpWithSilence() {
  if (recording.fd < 0 || recording.format.rate == 0) return;
  const CardFormat& f = recording.format;
  const uint64_t due = (clockMs - recording.startMs) * static_cast<uint64_t>(f.rate) / 1000;
  if (due <= recording.frames) return;
  const size_t frameBytes = CardFrameBytes(f);
  // Unsigned 8-bit samples are silent at their middle value.
  const std::vector<uint8_t> silence(kSilenceChunkBytes / frameBytes * frameBytes, f.sixteenBit ? 0 : 0x80);
  for (uint64_t left = (due - recording.frames) * frameBytes; left > 0 && recording.fd >= 0;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(left, silence.size()));
    Append(silence.data(), n);
    left -= n;
  }
}

bool SameFormat(const CardFormat& a, const CardFormat& b) {
  return a.rate == b.rate && a.channels == b.channels && a.sixteenBit == b.sixteenBit;
}

void AdvanceCard() {
  const CardFormat card = CurrentCardFormat();
  const uint64_t due = (clockMs - cardStartMs) * static_cast<uint64_t>(card.rate) / 1000;
  if (due <= cardFrames) return;
  const auto frames = static_cast<size_t>(due - cardFrames);
  cardBuffer.resize(frames * CardFrameBytes(card));
  RenderCard(cardBuffer.data(), frames);
  cardFrames = due;
  if (recording.cardRecorded) Append(cardBuffer.data(), cardBuffer.size());
}

// Ends the recording at program exit too (a music error ends the program by exit()).
struct FinishAtExit {
  ~FinishAtExit() { FinishAudioRecording(); }
} finishAtExit;

}  // namespace

void RecordCardStarted() {
  cardActive = true;
  cardStartMs = clockMs;
  cardFrames = 0;
  if (recording.fd < 0) return;
  if (recording.format.rate == 0) recording.format = CurrentCardFormat();
  CatchUpWithSilence();
  // A card of another format than the recording's is not heard in it.
  recording.cardRecorded = SameFormat(recording.format, CurrentCardFormat());
}

void RecordCardStopped() {
  cardActive = false;
  recording.cardRecorded = false;
}

void SoundSystemAdvance(uint32_t milliseconds) {
  clockMs += milliseconds;
  if (cardActive) AdvanceCard();
  if (!recording.cardRecorded) CatchUpWithSilence();
}

bool SetAudioRecordPath(const std::string& path) {
  FinishAudioRecording();
  recording = Recording{};
  recordingFailed = false;
  if (path.empty()) return true;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  recording.fd = fd;
  recording.path = path;
  recording.startMs = clockMs;
  if (cardActive) {
    recording.format = CurrentCardFormat();
    recording.cardRecorded = true;
  }
  // The data starts behind the header's place; the header follows at the end.
  if (!WriteHeader() || lseek(fd, kWavHeaderBytes, SEEK_SET) < 0) {
    Fail(std::strerror(errno));
    return true;
  }
  signalFd.store(fd);
  CatchFinishSignals(true);
  return true;
}

void FinishAudioRecording() {
  if (recording.fd < 0) return;
  if (!recording.cardRecorded) {
    if (recording.format.rate == 0) {
      // No card ever played: say why the file is silent rather than leave it to be found out.
      std::fprintf(stderr, "torvex: the recording %s holds only silence: no sound card played (\"No Device\")\n",
                   recording.path.c_str());
      recording.format = kSilenceFormat;
    }
    CatchUpWithSilence();
  }
  if (recording.fd < 0) return;  // failed on the way, and already finished
  if (!WriteHeader()) {
    Fail(std::strerror(errno));
    return;
  }
  CloseRecording();
}

bool AudioRecordingFailed() { return recordingFailed; }

void ResetSoundSystem() {
  PlayerDone();
  PlayerSetVolume(255);
  SetAudioRecordPath("");
  recordingFailed = false;
  clockMs = 0;
}

}  // namespace machine
