// SPDX-License-Identifier: MIT
#include "export/music_export.h"

#include <libopenmpt/libopenmpt.h>
#include <sndfile.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "common/output_file.h"
#include "music/music_playback.h"
#include "machine/sound_system_internal.h"
#include "machine/vga.h"

namespace tools {

namespace {

// Every rendering is 44100 Hz stereo; a chunk is kChunkFrames frames, so the buffer holds two
// samples per frame.
constexpr int kRate = 44100;
constexpr size_t kChunkFrames = 4096;

// FormatInfo indexes this by MusicFormat's numeric value, so the entries must follow the enum's
// order.
constexpr MusicFormatInfo kFormats[] = {
    {"flac", "flac", "audio/flac"},
    {"ogg", "ogg", "audio/ogg"},
};

// Deleters let unique_ptr free the module and close the sound file when an exception leaves
// RenderMusic early.
struct ModuleDeleter {
  void operator()(openmpt_module* m) const { openmpt_module_destroy(m); }
};
struct SoundFileCloser {
  void operator()(SNDFILE* f) const { sf_close(f); }
};

// CRC-32 of Ogg pages: polynomial 04C11DB7h, not reflected, initial value 0.
uint32_t OggCrc(const uint8_t* data, size_t size) {
  uint32_t crc = 0;
  for (size_t i = 0; i < size; ++i) {
    // Most significant bit first: each byte goes into the top eight bits, then eight shift-and-XOR
    // steps.
    crc ^= static_cast<uint32_t>(data[i]) << 24;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}

// libsndfile numbers the Ogg stream at random; a fixed number in every page
// (and the page checksums made anew) keeps the file the same on every run.
void FixOggSerial(const std::filesystem::path& path) {
  // A page has a 27-byte fixed header, then as many lacing bytes as the count at offset 26; their
  // sum is the body size, e.g. 2 segments of 255 and 10 give 27+2+265 = 294 bytes.
  constexpr size_t kHeader = 27, kSerialAt = 14, kCrcAt = 22, kSegmentsAt = 26;
  constexpr uint32_t kSerial = 0x54525658;  // "TRVX"
  std::string file = ReadWholeFile(path);
  auto* bytes = reinterpret_cast<uint8_t*>(file.data());
  for (size_t at = 0; at + kHeader <= file.size();) {
    if (file.compare(at, 4, "OggS") != 0) throw std::runtime_error("cannot read back " + path.string());
    const size_t segments = bytes[at + kSegmentsAt];
    if (at + kHeader + segments > file.size()) throw std::runtime_error("cannot read back " + path.string());
    size_t size = kHeader + segments;
    for (size_t i = 0; i < segments; ++i) size += bytes[at + kHeader + i];
    if (at + size > file.size()) throw std::runtime_error("cannot read back " + path.string());
    // The serial is written little-endian and the checksum field zeroed, since the page checksum
    // is computed with that field set to zero.
    for (size_t i = 0; i < 4; ++i) {
      bytes[at + kSerialAt + i] = static_cast<uint8_t>(kSerial >> (8 * i));
      bytes[at + kCrcAt + i] = 0;
    }
    const uint32_t crc = OggCrc(bytes + at, size);
    for (size_t i = 0; i < 4; ++i) bytes[at + kCrcAt + i] = static_cast<uint8_t>(crc >> (8 * i));
    at += size;
  }
  WriteStagedFile(path, file);
}

}  // namespace

const MusicFormatInfo& FormatInfo(MusicFormat format) { return kFormats[static_cast<int>(format)]; }

std::string ModuleProblem(std::string_view module) {
  const uint8_t code = machine::WalkDmf(module);
  // kLoadOk means the module walks cleanly, and the empty string tells the caller there is no
  // problem.
  if (code == machine::kLoadOk) return "";
  // The sound system's own words for the fault, as the reader would report it.
  return machine::Cp437ToUtf8(music::LoadErrorText(code));
}

std::string RenderMusic(std::string_view module, const std::filesystem::path& path, MusicFormat format,
                        std::optional<double> seconds, const std::string& album, const std::string& fallbackTitle) {
  int error = OPENMPT_ERROR_OK;
  std::unique_ptr<openmpt_module, ModuleDeleter> player(
      openmpt_module_create_from_memory2(module.data(), module.size(), openmpt_log_func_silent, nullptr,
                                         openmpt_error_func_ignore, nullptr, &error, nullptr, nullptr));
  if (!player) throw std::runtime_error("the music library cannot play it");
  openmpt_module_ctl_set_integer(player.get(), "dither", 0);
  // With a length given the module loops forever and the frame count stops it; otherwise frames is
  // SIZE_MAX and the loop ends when one pass is done and the read returns 0.
  openmpt_module_set_repeat_count(player.get(), seconds ? -1 : 0);

  std::string title;
  if (const char* text = openmpt_module_get_metadata(player.get(), "title")) {
    title = text;
    openmpt_free_string(text);
  }
  // An empty or all-space title is replaced by fallbackTitle; the title returned is the one
  // written into the file.
  if (title.find_first_not_of(' ') == std::string::npos) title = fallbackTitle;

  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 2;
  info.format = format == MusicFormat::Flac ? (SF_FORMAT_FLAC | SF_FORMAT_PCM_16) : (SF_FORMAT_OGG | SF_FORMAT_VORBIS);
  std::unique_ptr<SNDFILE, SoundFileCloser> file(sf_open(path.c_str(), SFM_WRITE, &info));
  if (!file) throw std::runtime_error("cannot write " + path.string() + ": " + sf_strerror(nullptr));
  // Tags go into the header, before any sound.
  sf_set_string(file.get(), SF_STR_TITLE, title.c_str());
  sf_set_string(file.get(), SF_STR_ALBUM, album.c_str());

  // Seconds are rounded to the nearest frame: 2.5 s gives 110250 frames, while 0.00001 s gives
  // 0.941 and so 0 frames, and nothing is read.
  size_t frames = seconds ? static_cast<size_t>(*seconds * kRate + 0.5) : SIZE_MAX;
  std::vector<int16_t> buffer(kChunkFrames * 2);
  while (frames > 0) {
    const size_t want = std::min(frames, kChunkFrames);
    const size_t got = openmpt_module_read_interleaved_stereo(player.get(), kRate, want, buffer.data());
    if (got == 0) break;
    // A short write counts as a failure.
    if (sf_writef_short(file.get(), buffer.data(), static_cast<sf_count_t>(got)) != static_cast<sf_count_t>(got)) {
      throw std::runtime_error("cannot write " + path.string() + ": " + sf_strerror(file.get()));
    }
    frames -= got;
  }
  // release hands the handle to sf_close so the deleter does not close it a second time.
  if (sf_close(file.release()) != 0) throw std::runtime_error("cannot write " + path.string());
  // The serial is rewritten only after the file is closed, since FixOggSerial reads the whole
  // finished file back.
  if (format == MusicFormat::OggVorbis) FixOggSerial(path);
  return title;
}

}  // namespace tools
