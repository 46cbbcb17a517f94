// SPDX-License-Identifier: MIT
#include "formats/tracker_import.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string_view>

namespace tools {

namespace {

constexpr int kRowsPerBeat = 4;
constexpr int kMinBpm = 32, kMaxBpm = 255;

class Bytes {
 public:
  explicit Bytes(std::string_view data) : data_(data) {}
  size_t size() const { return data_.size(); }
  uint8_t U8(size_t at) const {
    Need(at, 1);
    return static_cast<uint8_t>(data_[at]);
  }
  uint16_t Le16(size_t at) const { return static_cast<uint16_t>(U8(at) | U8(at + 1) << 8); }
  uint32_t Le32(size_t at) const { return Le16(at) | static_cast<uint32_t>(Le16(at + 2)) << 16; }
  uint16_t Be16(size_t at) const { return static_cast<uint16_t>(U8(at) << 8 | U8(at + 1)); }
  std::string Text(size_t at, size_t length) const {
    Need(at, length);
    std::string s(data_.substr(at, length));
    s = s.substr(0, s.find('\0'));
    for (char& c : s) {
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = ' ';
    }
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  // At most length bytes from at (a sample cut off by the end of the file is kept as far as it goes).
  std::string_view Slice(size_t at, size_t length) const {
    if (at >= data_.size()) return {};
    return data_.substr(at, std::min(length, data_.size() - at));
  }
  void Need(size_t at, size_t length) const {
    if (at + length > data_.size()) throw std::invalid_argument("the module is cut off at byte " + std::to_string(data_.size()));
  }

 private:
  std::string_view data_;
};

// Row timing: a row lasts speed ticks of 2.5/tempo seconds; DMF counts beats
// of kRowsPerBeat rows a minute.
int Bpm(int speed, int tempo) {
  return static_cast<int>(std::lround(24.0 * tempo / (std::max(1, speed) * kRowsPerBeat)));
}

uint8_t Volume64(int volume) { return static_cast<uint8_t>(std::clamp(volume, 0, 64) * 255 / 64); }

// Builds patterns from cells the format readers hand over, applying the
// effects DMF has and counting the others.
class Converter {
 public:
  Converter(TrackerImport& out, int speed, int tempo) : out_(out), speed_(speed), tempo_(tempo) {}

  void StartPattern(int tracks, int rows) {
    DmfPattern p;
    p.tracks = static_cast<uint8_t>(std::clamp(tracks, 1, 32));
    p.rowsPerBeat = kRowsPerBeat;
    p.rows = static_cast<uint16_t>(rows);
    p.cells.assign(static_cast<size_t>(rows) * p.tracks, DmfCell{});
    p.global.assign(static_cast<size_t>(rows), DmfGlobal{});
    out_.module.patterns.push_back(p);
    breakRow_ = rows;
  }
  DmfCell& Cell(int row, int track) {
    DmfPattern& p = out_.module.patterns.back();
    return p.cells[static_cast<size_t>(row) * p.tracks + track];
  }
  void Speed(int row, int speed) {
    if (speed > 0) speed_ = speed;
    Tempo(row);
  }
  void TempoChange(int row, int tempo) {
    tempo_ = tempo;
    Tempo(row);
  }
  void Break(int row, int target) {
    breakRow_ = std::min(breakRow_, row + 1);
    if (target != 0) Drop("a pattern break to a row other than the first (played as a break to the first row)");
  }
  void EndPattern() {
    DmfPattern& p = out_.module.patterns.back();
    if (breakRow_ < p.rows) {
      p.rows = static_cast<uint16_t>(breakRow_);
      p.cells.resize(static_cast<size_t>(p.rows) * p.tracks);
      p.global.resize(p.rows);
    }
  }
  void Drop(const std::string& what) { ++dropped_[what]; }
  // The tempo in force at the start, on the first pattern played.
  void Finish(int firstPattern, int speed, int tempo) {
    if (firstPattern >= 0 && firstPattern < static_cast<int>(out_.module.patterns.size())) {
      DmfGlobal& g = out_.module.patterns[firstPattern].global[0];
      if (g.effect == 0) g = {2, ClampedBpm(speed, tempo)};
    }
    for (const auto& [what, count] : dropped_) {
      out_.dropped.push_back(what + ": " + std::to_string(count) + (count == 1 ? " time" : " times"));
    }
  }

 private:
  uint8_t ClampedBpm(int speed, int tempo) {
    const int bpm = Bpm(speed, tempo);
    if (bpm < kMinBpm || bpm > kMaxBpm) Drop("a speed and tempo outside DMF's 32 to 255 beats a minute (clamped)");
    return static_cast<uint8_t>(std::clamp(bpm, kMinBpm, kMaxBpm));
  }
  void Tempo(int row) { out_.module.patterns.back().global[row] = {2, ClampedBpm(speed_, tempo_)}; }

  TrackerImport& out_;
  int speed_, tempo_;
  int breakRow_ = 64;
  std::map<std::string, int> dropped_;
};

// ---- ProTracker MOD ----

int ModChannels(Bytes b) {
  if (b.size() < 1084) return 0;
  const std::string tag = std::string(b.Text(1080, 4));
  if (tag == "M.K." || tag == "M!K!" || tag == "FLT4" || tag == "4CHN") return 4;
  if (tag.size() == 4 && tag.substr(1) == "CHN" && std::isdigit(static_cast<unsigned char>(tag[0]))) return tag[0] - '0';
  if (tag.size() == 4 && tag.substr(2) == "CH" && std::isdigit(static_cast<unsigned char>(tag[0])) &&
      std::isdigit(static_cast<unsigned char>(tag[1]))) {
    return (tag[0] - '0') * 10 + (tag[1] - '0');
  }
  return 0;
}

// The note of an Amiga period, C-3 in DMF for ProTracker's C-2 (period 428).
uint8_t PeriodNote(int period) {
  if (period <= 0) return 0;
  const int note = 37 + static_cast<int>(std::lround(12.0 * std::log2(428.0 / period)));
  return static_cast<uint8_t>(std::clamp(note, 1, 108));
}

const char* const kModEffects[16] = {"arpeggio (0xy)",       "portamento up (1xx)",
                                     "portamento down (2xx)", "tone portamento (3xx)",
                                     "vibrato (4xx)",        "tone portamento with volume slide (5xy)",
                                     "vibrato with volume slide (6xy)", "tremolo (7xx)",
                                     "panning (8xx)",        "sample offset (9xx)",
                                     "volume slide (Axy)",   "position jump (Bxx)",
                                     "", "", "extended effects (Exy)", ""};

TrackerImport ImportMod(Bytes b, int channels) {
  TrackerImport out;
  out.format = "ProTracker MOD";
  if (channels < 1 || channels > 32) throw std::invalid_argument("a MOD of " + std::to_string(channels) + " channels");
  out.module.songName = b.Text(0, 20).substr(0, 30);
  const int length = std::clamp<int>(b.U8(950), 1, 128);
  int patterns = 0;
  for (int i = 0; i < 128; ++i) patterns = std::max(patterns, b.U8(952 + i) + 1);
  for (int i = 0; i < length; ++i) out.module.orders.push_back(b.U8(952 + i));
  out.module.loopEnd = static_cast<uint16_t>(length - 1);
  const size_t patternBytes = static_cast<size_t>(64) * channels * 4;
  b.Need(1084, patternBytes * patterns);

  Converter convert(out, 6, 125);
  for (int p = 0; p < patterns; ++p) {
    convert.StartPattern(channels, 64);
    for (int row = 0; row < 64; ++row) {
      for (int ch = 0; ch < channels; ++ch) {
        const size_t at = 1084 + p * patternBytes + (static_cast<size_t>(row) * channels + ch) * 4;
        const uint8_t b0 = b.U8(at), b1 = b.U8(at + 1), b2 = b.U8(at + 2), param = b.U8(at + 3);
        const int sample = (b0 & 0xF0) | b2 >> 4, period = (b0 & 0x0F) << 8 | b1, effect = b2 & 0x0F;
        DmfCell& cell = convert.Cell(row, ch);
        cell.note = PeriodNote(period);
        cell.instrument = static_cast<uint8_t>(sample);
        if (effect == 0xC) {
          if (param == 0 && cell.note == 0) {
            cell.note = 255;
          } else {
            cell.volume = std::max<uint8_t>(1, Volume64(param));
          }
        } else if (effect == 0xF) {
          if (param == 0) continue;
          if (param < 0x20) {
            convert.Speed(row, param);
          } else {
            convert.TempoChange(row, param);
          }
        } else if (effect == 0xD) {
          convert.Break(row, (param >> 4) * 10 + (param & 0x0F));
        } else if (effect != 0 || param != 0) {
          convert.Drop(kModEffects[effect]);
        }
      }
    }
    convert.EndPattern();
  }

  size_t data = 1084 + patternBytes * patterns;
  for (int s = 0; s < 31; ++s) {
    const size_t h = 20 + s * 30;
    DmfSample sample;
    sample.name = b.Text(h, 22);
    const size_t bytes = static_cast<size_t>(b.Be16(h + 22)) * 2;
    const int finetune = (b.U8(h + 24) & 0x0F) >= 8 ? (b.U8(h + 24) & 0x0F) - 16 : (b.U8(h + 24) & 0x0F);
    sample.c3Frequency = static_cast<uint16_t>(std::lround(8363.0 * std::pow(2.0, finetune / 96.0)));
    sample.volume = std::max<uint8_t>(1, Volume64(b.U8(h + 25)));
    const size_t loopStart = static_cast<size_t>(b.Be16(h + 26)) * 2, loopLength = static_cast<size_t>(b.Be16(h + 28)) * 2;
    sample.data = std::string(b.Slice(data, bytes));
    data += bytes;
    if (loopLength > 2 && loopStart < sample.data.size()) {
      sample.loop = true;
      sample.loopStart = static_cast<uint32_t>(loopStart);
      sample.loopEnd = static_cast<uint32_t>(std::min(loopStart + loopLength, sample.data.size()));
    }
    out.module.samples.push_back(sample);
  }
  convert.Finish(out.module.orders.front(), 6, 125);
  return out;
}

// ---- Scream Tracker 3 S3M ----

std::string S3mEffect(int command) {
  static const char* const kNames[] = {
      "",  "", "position jump (Bxx)", "", "volume slide (Dxy)", "portamento down (Exx)", "portamento up (Fxx)",
      "tone portamento (Gxx)", "vibrato (Hxy)", "tremor (Ixy)", "arpeggio (Jxy)", "vibrato with volume slide (Kxy)",
      "tone portamento with volume slide (Lxy)", "channel volume (Mxx)", "channel volume slide (Nxy)",
      "sample offset (Oxx)", "panning slide (Pxy)", "retrigger (Qxy)", "tremolo (Rxy)", "special effects (Sxy)",
      "", "fine vibrato (Uxy)", "global volume (Vxx)", "global volume slide (Wxy)", "panning (Xxx)",
      "panbrello (Yxy)", "MIDI macro (Zxx)"};
  return command >= 1 && command <= 26 && kNames[command][0] ? kNames[command]
                                                             : "command " + std::to_string(command);
}

TrackerImport ImportS3m(Bytes b) {
  TrackerImport out;
  out.format = "Scream Tracker 3 S3M";
  out.module.songName = b.Text(0, 28);
  const int orders = b.Le16(32), instruments = b.Le16(34), patterns = b.Le16(36);
  const bool signedSamples = b.Le16(42) == 1;
  const int speed = b.U8(49) ? b.U8(49) : 6, tempo = b.U8(50) >= 32 ? b.U8(50) : 125;
  if (instruments > 255) throw std::invalid_argument("an S3M of " + std::to_string(instruments) + " instruments");
  if (patterns > 1024) throw std::invalid_argument("an S3M of " + std::to_string(patterns) + " patterns; DMF holds 1024");
  const size_t pointers = 96 + orders;
  for (int i = 0; i < orders; ++i) {
    const uint8_t order = b.U8(96 + i);
    if (order == 255) break;
    if (order < patterns) out.module.orders.push_back(order);
  }
  if (out.module.orders.empty()) throw std::invalid_argument("the S3M plays no pattern");
  out.module.loopEnd = static_cast<uint16_t>(out.module.orders.size() - 1);

  // Channels used in the patterns become the tracks, in order.
  std::vector<int> trackOf(32, -1);
  int tracks = 0;
  for (int ch = 0; ch < 32; ++ch) {
    if (b.U8(64 + ch) < 16) trackOf[ch] = tracks++;
  }
  if (tracks == 0) throw std::invalid_argument("the S3M has no channel switched on");

  Converter convert(out, speed, tempo);
  for (int p = 0; p < patterns; ++p) {
    convert.StartPattern(tracks, 64);
    const size_t pointer = static_cast<size_t>(b.Le16(pointers + instruments * 2 + p * 2)) * 16;
    if (pointer == 0) {
      convert.EndPattern();
      continue;
    }
    size_t at = pointer + 2;
    for (int row = 0; row < 64;) {
      const uint8_t what = b.U8(at++);
      if (what == 0) {
        ++row;
        continue;
      }
      const int track = trackOf[what & 31];
      DmfCell ignored;
      DmfCell& cell = track >= 0 ? convert.Cell(row, track) : ignored;
      if (what & 0x20) {
        const uint8_t note = b.U8(at), instrument = b.U8(at + 1);
        at += 2;
        if (note == 254) {
          cell.note = 255;
        } else if (note < 254) {
          cell.note = static_cast<uint8_t>(std::clamp((note >> 4) * 12 + (note & 0x0F) + 1 - 12, 1, 108));
        }
        cell.instrument = instrument;
      }
      if (what & 0x40) {
        cell.volume = std::max<uint8_t>(1, Volume64(b.U8(at++)));
      }
      if (what & 0x80) {
        const uint8_t command = b.U8(at), info = b.U8(at + 1);
        at += 2;
        if (track < 0 || command == 0) continue;
        if (command == 1) {
          convert.Speed(row, info);
        } else if (command == 20) {
          if (info >= 0x20) {
            convert.TempoChange(row, info);
          } else {
            convert.Drop("tempo slide (Txx below 20h)");
          }
        } else if (command == 3) {
          convert.Break(row, (info >> 4) * 10 + (info & 0x0F));
        } else {
          convert.Drop(S3mEffect(command));
        }
      }
    }
    convert.EndPattern();
  }

  for (int i = 0; i < instruments; ++i) {
    const size_t h = static_cast<size_t>(b.Le16(pointers + i * 2)) * 16;
    DmfSample sample;
    sample.volume = 1;
    if (h == 0 || b.U8(h) != 1) {  // an empty slot or an AdLib instrument
      if (h != 0 && b.U8(h) >= 2) convert.Drop("AdLib instruments");
      out.module.samples.push_back(sample);
      continue;
    }
    sample.name = b.Text(h + 48, 28).substr(0, 30);
    const size_t data = (static_cast<size_t>(b.U8(h + 13)) << 16 | b.Le16(h + 14)) * 16;
    const uint8_t flags = b.U8(h + 31);
    const size_t width = flags & 4 ? 2 : 1, frames = b.Le32(h + 16);
    if (flags & 2) convert.Drop("stereo samples (the left channel kept)");
    std::string pcm(b.Slice(data, frames * width * (flags & 2 ? 2 : 1)));
    pcm.resize(std::min(pcm.size(), frames * width));
    if (!signedSamples) {  // unsigned PCM to signed: flip the top bit of each sample
      for (size_t k = width - 1; k < pcm.size(); k += width) pcm[k] = static_cast<char>(pcm[k] ^ 0x80);
    }
    sample.data = pcm;
    sample.sixteenBit = width == 2;
    sample.volume = std::max<uint8_t>(1, Volume64(b.U8(h + 28)));
    sample.c3Frequency = static_cast<uint16_t>(std::clamp<uint32_t>(b.Le32(h + 32), 1000, 45000));
    const size_t loopStart = b.Le32(h + 20) * width, loopEnd = b.Le32(h + 24) * width;
    if ((flags & 1) && loopStart < loopEnd && loopEnd <= pcm.size()) {
      sample.loop = true;
      sample.loopStart = static_cast<uint32_t>(loopStart);
      sample.loopEnd = static_cast<uint32_t>(loopEnd);
    }
    out.module.samples.push_back(sample);
  }
  convert.Finish(out.module.orders.front(), speed, tempo);
  return out;
}

// ---- FastTracker 2 XM ----

constexpr std::string_view kXmMagic = "Extended Module: ";

TrackerImport ImportXm(Bytes b) {
  TrackerImport out;
  out.format = "FastTracker 2 XM";
  out.module.songName = b.Text(17, 20);
  const size_t header = 60 + static_cast<size_t>(b.Le32(60));
  const int length = b.Le16(64), channels = b.Le16(68), patterns = b.Le16(70), instruments = b.Le16(72);
  const int speed = b.Le16(76) ? b.Le16(76) : 6, tempo = b.Le16(78) >= 32 ? b.Le16(78) : 125;
  if (channels < 1 || channels > 32) throw std::invalid_argument("an XM of " + std::to_string(channels) + " channels; DMF holds 32");
  if (patterns > 256 || instruments > 128) throw std::invalid_argument("an XM header with broken counts");
  for (int i = 0; i < std::min(length, 256); ++i) {
    const uint8_t order = b.U8(80 + i);
    if (order < patterns) out.module.orders.push_back(order);
  }
  if (out.module.orders.empty()) throw std::invalid_argument("the XM plays no pattern");
  out.module.loopEnd = static_cast<uint16_t>(out.module.orders.size() - 1);

  Converter convert(out, speed, tempo);
  size_t at = header;
  for (int p = 0; p < patterns; ++p) {
    const size_t patternHeader = b.Le32(at);
    const int rows = b.Le16(at + 5);
    const size_t packed = b.Le16(at + 7);
    if (rows < 1 || rows > 256) throw std::invalid_argument("an XM pattern of " + std::to_string(rows) + " rows");
    convert.StartPattern(channels, rows);
    size_t data = at + patternHeader;
    const size_t end = data + packed;
    for (int row = 0; row < rows && packed > 0; ++row) {
      for (int ch = 0; ch < channels; ++ch) {
        uint8_t note = 0, instrument = 0, volume = 0, effect = 0, param = 0;
        const uint8_t first = b.U8(data++);
        const uint8_t present = first & 0x80 ? first : 0x1F;
        if (!(first & 0x80)) --data;
        if (present & 1) note = b.U8(data++);
        if (present & 2) instrument = b.U8(data++);
        if (present & 4) volume = b.U8(data++);
        if (present & 8) effect = b.U8(data++);
        if (present & 16) param = b.U8(data++);
        if (data > end) throw std::invalid_argument("an XM pattern's data run past its length");
        DmfCell& cell = convert.Cell(row, ch);
        if (note == 97) {
          cell.note = 255;
        } else if (note >= 1 && note <= 96) {
          cell.note = static_cast<uint8_t>(std::clamp(note - 12, 1, 108));  // XM's C-4 is DMF's C-3
        }
        cell.instrument = instrument;
        if (volume >= 0x10 && volume <= 0x50) {
          cell.volume = std::max<uint8_t>(1, Volume64(volume - 0x10));
        } else if (volume > 0x50) {
          convert.Drop("volume column effects");
        }
        if (effect == 0xC) {
          cell.volume = std::max<uint8_t>(1, Volume64(param));
        } else if (effect == 0xF) {
          if (param > 0 && param < 0x20) convert.Speed(row, param);
          if (param >= 0x20) convert.TempoChange(row, param);
        } else if (effect == 0xD) {
          convert.Break(row, (param >> 4) * 10 + (param & 0x0F));
        } else if (effect < 16 && (effect != 0 || param != 0)) {
          convert.Drop(kModEffects[effect]);
        } else if (effect >= 16) {
          convert.Drop("XM effects G to Z");
        }
      }
    }
    convert.EndPattern();
    at += patternHeader + packed;
  }

  // Instruments: DMF plays samples, so each instrument becomes its first sample.
  for (int i = 0; i < instruments; ++i) {
    const size_t size = b.Le32(at);
    const int samples = b.Le16(at + 27);
    DmfSample sample;
    sample.volume = 1;
    sample.name = b.Text(at + 4, 22);
    if (samples == 0) {
      at += size;
      out.module.samples.push_back(sample);
      continue;
    }
    const size_t sampleHeader = b.Le32(at + 29);
    if (samples > 1) convert.Drop("instruments' further samples (each plays its first)");
    if (b.U8(at + 233) & 1) convert.Drop("volume envelopes");
    size_t headers = at + size, data = headers + sampleHeader * samples;
    for (int k = 0; k < samples; ++k) {
      const size_t h = headers + sampleHeader * k;
      const size_t bytes = b.Le32(h), loopStart = b.Le32(h + 4), loopLength = b.Le32(h + 8);
      const uint8_t type = b.U8(h + 14);
      if (k == 0) {
        std::string pcm(b.Slice(data, bytes));
        // Deltas to sample values, 8 or 16 bits.
        if (type & 0x10) {
          int16_t value = 0;
          for (size_t n = 0; n + 1 < pcm.size(); n += 2) {
            value = static_cast<int16_t>(value + (static_cast<uint8_t>(pcm[n]) | static_cast<uint8_t>(pcm[n + 1]) << 8));
            pcm[n] = static_cast<char>(value & 0xFF), pcm[n + 1] = static_cast<char>(value >> 8 & 0xFF);
          }
        } else {
          int8_t value = 0;
          for (char& c : pcm) c = static_cast<char>(value = static_cast<int8_t>(value + c));
        }
        sample.data = pcm;
        sample.sixteenBit = (type & 0x10) != 0;
        sample.volume = std::max<uint8_t>(1, Volume64(b.U8(h + 12)));
        const double semitones = static_cast<int8_t>(b.U8(h + 16)) + static_cast<int8_t>(b.U8(h + 13)) / 128.0;
        sample.c3Frequency = static_cast<uint16_t>(std::clamp(std::lround(8363.0 * std::pow(2.0, semitones / 12.0)), 1000L, 45000L));
        if ((type & 3) == 2) convert.Drop("ping-pong loops (played as forward loops)");
        if ((type & 3) != 0 && loopLength > 0 && loopStart + loopLength <= pcm.size()) {
          sample.loop = true;
          sample.loopStart = static_cast<uint32_t>(loopStart);
          sample.loopEnd = static_cast<uint32_t>(loopStart + loopLength);
        }
      }
      data += bytes;
    }
    at = data;
    out.module.samples.push_back(sample);
  }
  convert.Finish(out.module.orders.front(), speed, tempo);
  return out;
}

}  // namespace

bool IsTrackerModule(std::string_view bytes) {
  Bytes b(bytes);
  return (bytes.size() >= 48 && bytes.substr(44, 4) == "SCRM") || bytes.starts_with(kXmMagic) || ModChannels(b) > 0;
}

TrackerImport ImportTrackerModule(std::string_view bytes) {
  Bytes b(bytes);
  if (bytes.size() >= 48 && bytes.substr(44, 4) == "SCRM") return ImportS3m(b);
  if (bytes.starts_with(kXmMagic)) return ImportXm(b);
  if (const int channels = ModChannels(b)) return ImportMod(b, channels);
  throw std::invalid_argument("neither a ProTracker MOD, a Scream Tracker 3 S3M nor a FastTracker 2 XM");
}

}  // namespace tools
