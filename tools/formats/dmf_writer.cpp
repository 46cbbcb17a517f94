// SPDX-License-Identifier: MIT
#include "formats/dmf_writer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tools {

namespace {

// Put16 and Put32 build on Put8 and write the low byte first, so Put32 with 12345678h appends the
// bytes 78 56 34 12; Put8 keeps only the low eight bits of its argument.
void Put8(std::string& out, uint32_t v) { out.push_back(static_cast<char>(v & 0xFF)); }
void Put16(std::string& out, uint32_t v) {
  Put8(out, v);
  Put8(out, v >> 8);
}
void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// A text in a zero-filled field of fixed size.
void PutField(std::string& out, const std::string& text, size_t size, const char* what) {
  // A text exactly as long as the field is accepted and gets no terminating zero; the default
  // tracker name "XTRACKER" fills its 8-byte field completely.
  if (text.size() > size) throw std::invalid_argument(std::string("DMF ") + what + " too long");
  out += text;
  out.append(size - text.size(), '\0');
}

// Only the effect numbers are tested, so an effect whose number is 0 counts as absent and its data
// byte is never written.
bool Empty(const DmfCell& c) {
  return c.instrument == 0 && c.note == 0 && c.volume == 0 && c.instrumentEffect.number == 0 &&
         c.noteEffect.number == 0 && c.volumeEffect.number == 0;
}

// Cells are stored row by row, so with 4 tracks row 2, track 1 is index 9; an index past the end
// of the vector yields an empty cell, so a short cells vector packs as empty rows.
DmfCell CellAt(const DmfPattern& p, int row, int track) {
  const size_t i = static_cast<size_t>(row) * p.tracks + static_cast<size_t>(track);
  return i < p.cells.size() ? p.cells[i] : DmfCell{};
}

DmfGlobal GlobalAt(const DmfPattern& p, int row) {
  return static_cast<size_t>(row) < p.global.size() ? p.global[static_cast<size_t>(row)] : DmfGlobal{};
}

// Track -1 is the global track.
bool RowEmpty(const DmfPattern& p, int row, int track) {
  // A global row is empty when its effect is 0; its data byte is not looked at.
  return track < 0 ? GlobalAt(p, row).effect == 0 : Empty(CellAt(p, row, track));
}

// Bit 7 of the first byte says a counter byte follows, and the low bits hold the effect, so
// effects must stay below 40h. Effect 2 with data 125 and counter 3 is written as 82 03 7D.
void PutGlobalEntry(std::string& out, const DmfGlobal& g, uint8_t counter) {
  if (g.effect > 0x3F) throw std::invalid_argument("DMF global effect out of range");
  Put8(out, (counter ? 0x80 : 0) | g.effect);
  if (counter) Put8(out, counter);
  if (g.effect) Put8(out, g.data);
}

// The info byte flags what follows, and the fields follow in the order of the flags. For
// instrument 1, note 37, volume 200 and counter 3 the bytes are F0 03 01 25 C8.
void PutTrackEntry(std::string& out, const DmfCell& c, uint8_t counter) {
  uint8_t info = 0;
  if (counter) info |= 0x80;
  if (c.instrument) info |= 0x40;
  if (c.note) info |= 0x20;
  if (c.volume) info |= 0x10;
  if (c.instrumentEffect.number) info |= 0x08;
  if (c.noteEffect.number) info |= 0x04;
  if (c.volumeEffect.number) info |= 0x02;
  Put8(out, info);
  if (counter) Put8(out, counter);
  if (c.instrument) Put8(out, c.instrument);
  if (c.note) Put8(out, c.note);
  if (c.volume) Put8(out, c.volume);
  // Effects are written as number then data, in the order of flag bits 3, 2 and 1.
  for (const DmfEffect& e : {c.instrumentEffect, c.noteEffect, c.volumeEffect}) {
    if (!e.number) continue;
    Put8(out, e.number);
    Put8(out, e.data);
  }
}

// Loop start, loop end and then every order as 16-bit words; the chunk has no separate order
// count.
std::string SequenceChunk(const DmfModule& m) {
  std::string s;
  Put16(s, m.loopStart);
  Put16(s, m.loopEnd);
  for (uint16_t o : m.orders) Put16(s, o);
  return DmfChunkBytes("SEQU", s);
}

std::string PatternChunk(const DmfModule& m) {
  if (m.patterns.empty() || m.patterns.size() > 1024) throw std::invalid_argument("DMF needs 1-1024 patterns");
  // The largest track count of any pattern, at least 1, is written as the chunk's track field.
  uint8_t maxTracks = 1;
  for (const DmfPattern& p : m.patterns) maxTracks = std::max(maxTracks, p.tracks);
  std::string s;
  Put16(s, static_cast<uint32_t>(m.patterns.size()));
  Put8(s, maxTracks);
  // Each pattern gets an 8-byte header: its tracks, the beat byte, its rows and the 32-bit length
  // of the packed data that follows.
  for (const DmfPattern& p : m.patterns) {
    const std::string data = PackDmfPattern(p);
    Put8(s, p.tracks);
    // Only four bits of rowsPerBeat fit: 4 gives 40h, and 17 is cut to 1 and gives 10h.
    Put8(s, static_cast<uint32_t>(p.rowsPerBeat & 0x0F) << 4);
    Put16(s, p.rows);
    Put32(s, static_cast<uint32_t>(data.size()));
    s += data;
  }
  return DmfChunkBytes("PATT", s);
}

std::string SampleInfoChunk(const DmfModule& m) {
  if (m.samples.size() > 255) throw std::invalid_argument("DMF holds at most 255 samples");
  std::string s;
  Put8(s, static_cast<uint32_t>(m.samples.size()));
  for (const DmfSample& smp : m.samples) {
    // Names are written with a length byte and no padding. At version 8 the entry for "organ" is
    // 23 fixed bytes plus 5 name bytes plus the 8-byte library name, 36 in all.
    if (smp.name.size() > 30) throw std::invalid_argument("DMF sample name too long");
    Put8(s, static_cast<uint32_t>(smp.name.size()));
    s += smp.name;
    // With no unpackedLength given, the stored size is written in its place.
    Put32(s, smp.unpackedLength.value_or(static_cast<uint32_t>(smp.data.size())));
    Put32(s, smp.loopStart);
    Put32(s, smp.loopEnd);
    Put16(s, smp.c3Frequency);
    Put8(s, smp.volume);
    Put8(s, (smp.loop ? 0x01 : 0) | (smp.sixteenBit ? 0x02 : 0) | (smp.packed ? 0x04 : 0) |
                (smp.library ? 0x80 : 0));
    // Versions below 8 have no library name field, so their entries are 8 bytes shorter.
    if (m.version >= 8) PutField(s, smp.libraryName, 8, "library name");
    Put16(s, 0);  // reserved
    Put32(s, 0);  // CRC-32 of the data: players do not check it
  }
  return DmfChunkBytes("SMPI", s);
}

// Each sample's stored bytes follow their 32-bit length, in the same order as the SMPI entries.
std::string SampleDataChunk(const DmfModule& m) {
  std::string s;
  for (const DmfSample& smp : m.samples) {
    Put32(s, static_cast<uint32_t>(smp.data.size()));
    s += smp.data;
  }
  return DmfChunkBytes("SMPD", s);
}

}  // namespace

// The length counts only the content, so a chunk with empty content is 8 bytes long.
std::string DmfChunkBytes(const std::string& id, const std::string& content) {
  if (id.size() != 4) throw std::invalid_argument("DMF chunk id must have 4 bytes");
  std::string s = id;
  Put32(s, static_cast<uint32_t>(content.size()));
  s += content;
  return s;
}

// Packing walks row by row and, within a row, the global track first. A track whose counter is
// nonzero writes nothing and counts down. For a track with a note on every fourth row, row 0 is
// written with counter 3, and rows 1 to 3 are skipped. An all-empty global track over 32 rows
// becomes the single entry 80 1F.
std::string PackDmfPattern(const DmfPattern& p) {
  if (p.tracks < 1 || p.tracks > 32) throw std::invalid_argument("DMF pattern needs 1-32 tracks");
  // Each track (the global one first) reads an entry when its counter is 0;
  // the entry's counter covers the empty rows that follow, at most 255.
  std::vector<int> counter(static_cast<size_t>(p.tracks) + 1, 0);
  std::string out;
  for (int row = 0; row < p.rows; ++row) {
    for (int track = -1; track < p.tracks; ++track) {
      int& c = counter[static_cast<size_t>(track + 1)];
      if (c > 0) {
        --c;
        continue;
      }
      int skip = 0;
      while (skip < 255 && row + skip + 1 < p.rows && RowEmpty(p, row + skip + 1, track)) ++skip;
      c = skip;
      // An entry is written even for an empty row that no counter covers, as a bare info byte and
      // its counter.
      if (track < 0)
        PutGlobalEntry(out, GlobalAt(p, row), static_cast<uint8_t>(skip));
      else
        PutTrackEntry(out, CellAt(p, row, track), static_cast<uint8_t>(skip));
    }
  }
  return out;
}

// The header holds "DDMF", the version, the 8-, 30- and 20-byte name fields and three date bytes,
// 66 bytes in all. Extra chunks go between SEQU and PATT, and "ENDE" closes the file without a
// length.
std::string WriteDmf(const DmfModule& m) {
  std::string out = "DDMF";
  Put8(out, m.version);
  PutField(out, m.trackerName, 8, "tracker name");
  PutField(out, m.songName, 30, "song name");
  PutField(out, m.composer, 20, "composer");
  Put8(out, m.day);
  Put8(out, m.month);
  Put8(out, m.year);
  out += SequenceChunk(m);
  for (const DmfChunk& c : m.extraChunks) out += DmfChunkBytes(c.id, c.content);
  out += PatternChunk(m);
  out += SampleInfoChunk(m);
  out += SampleDataChunk(m);
  out += "ENDE";
  return out;
}

DmfModule DemoTune(uint8_t version, uint8_t tracks) {
  DmfModule m;
  m.version = version;
  m.songName = "demo tune";
  m.composer = "torvex";

  // One period of a square-ish wave with a soft edge, looped: a plain organ tone.
  DmfSample tone;
  tone.name = "organ";
  constexpr int kPeriod = 64;
  // The sample holds 16 periods of 64 bytes, 1024 in all. Since |v| is at most 1, the rounded
  // values lie within -100..100 and fit a signed byte.
  for (int i = 0; i < kPeriod * 16; ++i) {
    const double phase = 2.0 * M_PI * (i % kPeriod) / kPeriod;
    const double v = 0.7 * std::sin(phase) + 0.3 * std::sin(3 * phase);
    tone.data.push_back(static_cast<char>(static_cast<int8_t>(std::lround(v * 100))));
  }
  tone.loop = true;
  tone.loopStart = 0;
  // The loop spans the whole 1024 bytes, a whole number of periods, so the wave repeats without a
  // jump.
  tone.loopEnd = static_cast<uint32_t>(tone.data.size());
  // At 16744 samples per second the 64-byte period repeats about 261.6 times a second.
  tone.c3Frequency = 16744;  // C-3 plays the period at a musical pitch
  m.samples.push_back(tone);

  static constexpr uint8_t kMelody[] = {37, 41, 44, 49, 44, 41, 39, 42, 46, 51, 46, 42};
  for (int n = 0; n < 2; ++n) {
    DmfPattern p;
    p.tracks = tracks;
    p.rows = 32;
    // Cells and global rows are sized fully, so every row and track is indexed directly.
    p.cells.resize(static_cast<size_t>(p.rows) * tracks);
    p.global.resize(p.rows);
    // Only the first pattern sets effect 2 (BPM speed in the header's list) to 125 on its first
    // row.
    if (n == 0) p.global[0] = {2, 125};
    for (int row = 0; row < p.rows; row += 4) {
      for (int t = 0; t < tracks; ++t) {
        DmfCell& c = p.cells[static_cast<size_t>(row) * tracks + static_cast<size_t>(t)];
        c.instrument = 1;
        // The melody index moves four steps per pattern and two per track. Odd tracks sound an
        // octave higher, and pattern 1 is 5 higher still; for row 8, n = 1, t = 1 the index is 8,
        // so the note is 46 + 12 + 5 = 63.
        c.note = static_cast<uint8_t>(kMelody[(row / 4 + static_cast<size_t>(n) * 4 + t * 2) % 12] +
                                      12 * (t % 2) + (n == 1 ? 5 : 0));
        c.volume = static_cast<uint8_t>(t == 0 ? 200 : 120);
      }
    }
    m.patterns.push_back(p);
  }
  m.orders = {0, 1, 0, 1};
  // loopStart stays 0 and loopEnd is 3, the last order index, so all four orders loop.
  m.loopEnd = static_cast<uint16_t>(m.orders.size() - 1);
  return m;
}

}  // namespace tools
