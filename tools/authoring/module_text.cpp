// SPDX-License-Identifier: MIT
#include "authoring/module_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <numbers>
#include <sstream>
#include <stdexcept>

namespace tools {

namespace {

// Samples are made at this rate and tuned so that note C-3 plays them at it:
// a tonal wave then repeats every kPeriod samples, 130.81 Hz.
constexpr int kSampleRate = 16744;
// With 16744 samples a second, one 128-sample period lasts 16744 / 128 = 130.8125 Hz.
constexpr int kPeriod = 128;
// 66976 bytes, four seconds at one byte a sample; it caps length= at 4000 ms.
constexpr int kMaxSampleBytes = 4 * kSampleRate;

// A non-empty line after comments are removed: its 1-based number in the text and its words.
struct Line {
  size_t number;
  std::vector<std::string> words;
};

// The "source:line:" prefix lets ParseModuleText recognise a message that already has its place
// and not add the place twice.
[[noreturn]] void Fail(const std::string& source, size_t line, const std::string& what) {
  throw std::invalid_argument(source + ":" + std::to_string(line) + ": " + what);
}

// The whole text must be a number. In "12a", stoi uses 2 of 3 characters, so it is rejected. A
// value stoi cannot read sets used to 0 and fails the same way. what names the value in the
// message.
int Number(const std::string& text, int low, int high, const std::string& what) {
  size_t used = 0;
  int value = 0;
  try {
    value = std::stoi(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != text.size() || value < low || value > high) {
    throw std::invalid_argument(what + " must be a number from " + std::to_string(low) + " to " + std::to_string(high) +
                                ", not \"" + text + "\"");
  }
  return value;
}

// Note name to DMF note number (C-0 = 1); 0 when text is not a note.
int NoteNumber(const std::string& text) {
  static const std::map<std::string, int> kNames{{"C-", 0}, {"C#", 1}, {"D-", 2}, {"D#", 3}, {"E-", 4},  {"F-", 5},
                                                 {"F#", 6}, {"G-", 7}, {"G#", 8}, {"A-", 9}, {"A#", 10}, {"B-", 11}};
  if (text.size() != 3 || text[2] < '0' || text[2] > '8') return 0;
  std::string name = text.substr(0, 2);
  name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  auto it = kNames.find(name);
  return it == kNames.end() ? 0 : 1 + it->second + 12 * (text[2] - '0');
}

// phase runs from 0 up to just below 1 once per kPeriod samples. For noise, the shared state takes
// one linear congruential step and is read as a signed 32-bit value over 2^31, giving values from
// -1 up to just below 1. Any other name, pluck and kick included, returns 0; Synthesise draws
// those two itself.
double Wave(const std::string& wave, int i, uint32_t& noise) {
  const double phase = static_cast<double>(i % kPeriod) / kPeriod;
  const double tau = 2 * std::numbers::pi;
  if (wave == "sine") return std::sin(tau * phase);
  if (wave == "square") return phase < 0.5 ? 0.8 : -0.8;
  if (wave == "pulse") return phase < 0.25 ? 0.8 : -0.8;
  if (wave == "saw") return 1.6 * phase - 0.8;
  if (wave == "triangle") return phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase;
  if (wave == "organ")
    return (std::sin(tau * phase) + 0.5 * std::sin(2 * tau * phase) + 0.25 * std::sin(3 * tau * phase)) / 1.5;
  if (wave == "noise") {
    noise = noise * 1664525u + 1013904223u;
    return static_cast<double>(static_cast<int32_t>(noise)) / 2147483648.0;
  }
  return 0;
}

DmfSample Synthesise(const std::string& name, const std::string& wave, const std::map<std::string, std::string>& opts,
                     bool loop) {
  auto option = [&](const char* key, int fallback, int low, int high) {
    auto it = opts.find(key);
    return it == opts.end() ? fallback : Number(it->second, low, high, key);
  };
  const int lengthMs = option("length", 500, 10, kMaxSampleBytes * 1000 / kSampleRate);
  const int decayMs = option("decay", 0, 0, 60000);
  const int attackMs = option("attack", 2, 0, 2000);
  DmfSample s;
  s.name = name;
  s.volume = static_cast<uint8_t>(option("volume", 255, 1, 255));
  s.c3Frequency = kSampleRate;
  // For 500 ms, count is 500 * 16744 / 1000 = 8372 samples. A looped sample is cut to whole
  // periods with at least one: 8372 / 128 = 65, giving 8320 samples, so the loop repeats with no
  // jump in the wave.
  int count = lengthMs * kSampleRate / 1000;
  if (loop) count = std::max(kPeriod, count / kPeriod * kPeriod);
  std::vector<double> v(static_cast<size_t>(count));
  // The fixed seed makes the same text always produce the same noise and pluck samples.
  uint32_t noise = 12345;
  if (wave == "pluck") {
    // A plucked string: a burst of noise fed round a delay line of one period.
    std::vector<double> line(kPeriod);
    for (double& x : line) x = Wave("noise", 0, noise);
    for (int i = 0; i < count; ++i) {
      int k = i % kPeriod;
      double next = line[static_cast<size_t>((k + 1) % kPeriod)];
      v[static_cast<size_t>(i)] = line[static_cast<size_t>(k)];
      // Averaging each value with its neighbour softens the high tones on every pass round the
      // line, and the 0.996 factor lets the note die away.
      line[static_cast<size_t>(k)] = 0.996 * 0.5 * (line[static_cast<size_t>(k)] + next);
    }
  } else if (wave == "kick") {
    // A sine whose pitch falls fast, as a bass drum's skin does.
    double phase = 0;
    for (int i = 0; i < count; ++i) {
      double t = static_cast<double>(i) / kSampleRate;
      // The phase accumulates, so the wave has no jumps while its pitch falls from 165 Hz at the
      // start toward 45 Hz. After 0.1 s it is about 45 + 120 * e^-3, roughly 51 Hz.
      phase += 2 * std::numbers::pi * (45 + 120 * std::exp(-t * 30)) / kSampleRate;
      v[static_cast<size_t>(i)] = std::sin(phase);
    }
  } else {
    for (int i = 0; i < count; ++i) v[static_cast<size_t>(i)] = Wave(wave, i, noise);
  }
  // The default 2 ms attack is 2 * 16744 / 1000 = 33 samples. With attack 0 the ramp below never
  // applies, so there is no division by zero.
  const int attack = attackMs * kSampleRate / 1000;
  std::string data(static_cast<size_t>(count), '\0');
  for (int i = 0; i < count; ++i) {
    double gain = 1;
    // Looped samples get no envelope, so every pass of the loop plays at full level.
    if (!loop) {
      if (i < attack) gain *= static_cast<double>(i) / attack;
      if (decayMs > 0) gain *= std::exp(-1000.0 * i / kSampleRate / decayMs);
      // A short fade at the end so that no note ends in a click.
      const int tail = std::min(count, kSampleRate / 100);
      if (i >= count - tail) gain *= static_cast<double>(count - i) / tail;
    }
    // Values are clamped to [-1, 1] and scaled by 110, so the bytes stay between -110 and 110.
    data[static_cast<size_t>(i)] = static_cast<char>(
        static_cast<int8_t>(std::lround(std::clamp(v[static_cast<size_t>(i)] * gain, -1.0, 1.0) * 110)));
  }
  s.data = data;
  s.loop = loop;
  if (loop) {
    s.loopStart = 0;
    s.loopEnd = static_cast<uint32_t>(count);
  }
  return s;
}

// Steps are collected as the text is read. They become cells only once every pattern is known,
// since all patterns share the highest track count. tracks is the highest track number seen in
// this pattern.
struct PatternText {
  std::string name;
  int rows = 64;
  struct Step {
    int track, row;
    DmfCell cell;
  };
  std::vector<Step> steps;
  int tracks = 1;
};

void ParseTrackLine(const Line& line, PatternText& p, int samples, std::map<int, int>& lastInstrument,
                    const std::string& source) {
  // The words are joined again and split at the first colon. For "2 step=2 at=4: C-4/1 . E-4", the
  // head is "2 step=2 at=4" and the rest holds the steps.
  std::string head, tokens;
  {
    std::string all;
    for (const std::string& w : line.words) all += w + " ";
    size_t colon = all.find(':');
    if (colon == std::string::npos)
      Fail(source, line.number, "a track line reads \"TRACK [step=N] [at=ROW] [repeat=N]: steps\"");
    head = all.substr(0, colon);
    tokens = all.substr(colon + 1);
  }
  std::istringstream h(head);
  std::string word;
  h >> word;
  int track = 0, step = 1, at = 0, repeat = 1;
  try {
    track = Number(word, 1, 32, "a track");
    while (h >> word) {
      size_t eq = word.find('=');
      std::string key = word.substr(0, eq), value = eq == std::string::npos ? "" : word.substr(eq + 1);
      if (key == "step")
        step = Number(value, 1, 256, "step");
      else if (key == "at")
        at = Number(value, 0, p.rows - 1, "at");
      else if (key == "repeat")
        repeat = Number(value, 1, 256, "repeat");
      else
        throw std::invalid_argument("unknown track setting \"" + word + "\"; use step=, at= or repeat=");
    }
  } catch (const std::invalid_argument& e) {
    Fail(source, line.number, e.what());
  }
  p.tracks = std::max(p.tracks, track);
  std::vector<std::string> list;
  std::istringstream t(tokens);
  while (t >> word) {
    // "|" only groups steps for the eye and takes no row.
    if (word != "|") list.push_back(word);
  }
  // With at=4, step=2, two steps and repeat=2, the steps land on rows 4, 6, 8 and 10. A "." takes
  // its row but stores nothing.
  int row = at;
  for (int r = 0; r < repeat; ++r) {
    for (const std::string& token : list) {
      if (row >= p.rows)
        Fail(source, line.number, "the steps run past the pattern's " + std::to_string(p.rows) + " rows");
      if (token != ".") {
        DmfCell cell;
        if (token == "^") {
          // "^" stores note 255 and, unlike a note, neither needs nor sets an instrument.
          cell.note = 255;
        } else {
          size_t slash = token.find('/'), atSign = token.find('@');
          // The note is the text before any '/' or '@'. For "A-3/2@200" that is note 46,
          // instrument 2 and volume 200.
          cell.note = static_cast<uint8_t>(NoteNumber(token.substr(0, std::min(slash, atSign))));
          if (cell.note == 0 || cell.note > 108) {
            Fail(source, line.number,
                 "\"" + token + "\" is not a step: write ., ^ or a note such as C-4, F#2/3 or A-3/2@200");
          }
          try {
            if (slash != std::string::npos) {
              // The instrument must lie between 1 and the number of samples defined so far, so a
              // pattern can use only samples declared above it.
              lastInstrument[track] =
                  Number(token.substr(slash + 1, atSign == std::string::npos ? std::string::npos : atSign - slash - 1),
                         1, samples, "an instrument");
            }
            if (atSign != std::string::npos)
              cell.volume = static_cast<uint8_t>(Number(token.substr(atSign + 1), 1, 255, "a volume"));
          } catch (const std::invalid_argument& e) {
            Fail(source, line.number, e.what());
          }
          // The instrument is remembered per track and forgotten at each pattern line, so a
          // track's first note in every pattern must name one.
          auto it = lastInstrument.find(track);
          if (it == lastInstrument.end()) {
            Fail(source, line.number,
                 "the first note of track " + std::to_string(track) + " needs an instrument, as in C-4/1");
          }
          // Without an instrument beside it a note would glide from the last one; every note strikes anew.
          cell.instrument = static_cast<uint8_t>(it->second);
        }
        p.steps.push_back({track, row, cell});
      }
      row += step;
    }
  }
}

}  // namespace

// Errors are collected from every line and reading goes on after them. The module is assembled
// only when the text has no errors at all.
ModuleText ParseModuleText(std::string_view text, const std::string& source) {
  std::vector<Line> lines;
  {
    std::istringstream in{std::string(text)};
    size_t number = 0;
    for (std::string raw; std::getline(in, raw);) {
      ++number;
      // A comment starts at a '#' that begins a word; C#4 is a note.
      for (size_t at = raw.find('#'); at != std::string::npos; at = raw.find('#', at + 1)) {
        if (at == 0 || std::isspace(static_cast<unsigned char>(raw[at - 1]))) {
          raw.resize(at);
          break;
        }
      }
      std::istringstream words(raw);
      Line l{number, {}};
      for (std::string w; words >> w;) l.words.push_back(w);
      if (!l.words.empty()) lines.push_back(l);
    }
  }
  ModuleText out;
  DmfModule& m = out.module;
  std::vector<std::string> errors;  // every problem of the text, one a line
  auto stopOnErrors = [&] {
    if (errors.empty()) return;
    std::string all;
    // The messages are joined one per line; when there is more than one, a line with the count
    // follows.
    for (const std::string& e : errors) all += (all.empty() ? "" : "\n") + e;
    if (errors.size() > 1) all += "\n" + std::to_string(errors.size()) + " errors; nothing was written";
    throw std::invalid_argument(all);
  };
  // Defaults used when the text has no tempo or beat line.
  int tempo = 125, beat = 4;
  std::vector<PatternText> patterns;
  std::vector<std::string> order;
  std::map<int, int> lastInstrument;
  for (const Line& line : lines) {
    const std::string& key = line.words[0];
    auto rest = [&] {
      std::string s;
      for (size_t i = 1; i < line.words.size(); ++i) s += (i > 1 ? " " : "") + line.words[i];
      return s;
    };
    try {
      if (key == "song") {
        m.songName = rest();
        if (m.songName.size() > 30) throw std::invalid_argument("the song's name holds at most 30 characters");
      } else if (key == "composer") {
        m.composer = rest();
        if (m.composer.size() > 20) throw std::invalid_argument("the composer's name holds at most 20 characters");
      } else if (key == "tempo" && line.words.size() == 2) {
        tempo = Number(line.words[1], 32, 255, "the tempo");
      } else if (key == "beat" && line.words.size() == 2) {
        beat = Number(line.words[1], 1, 15, "the beat");
      } else if (key == "sample") {
        if (line.words.size() < 4) throw std::invalid_argument("a sample reads \"sample NUMBER NAME WAVE [settings]\"");
        // Numbering samples in order keeps each number equal to the sample's place in the list,
        // which is what instrument numbers refer to.
        int number = Number(line.words[1], 1, 255, "a sample number");
        if (number != static_cast<int>(m.samples.size()) + 1) {
          throw std::invalid_argument("samples are numbered 1, 2, 3 ... in order; expected " +
                                      std::to_string(m.samples.size() + 1));
        }
        static const std::vector<std::string> kWaves{"sine",  "square", "pulse", "saw", "triangle",
                                                     "organ", "pluck",  "noise", "kick"};
        const std::string& wave = line.words[3];
        if (std::find(kWaves.begin(), kWaves.end(), wave) == kWaves.end()) {
          throw std::invalid_argument(
              "unknown wave \"" + wave +
              "\"; the waves are sine, square, pulse, saw, triangle, organ, pluck, noise and kick");
        }
        std::map<std::string, std::string> opts;
        bool loop = false;
        for (size_t i = 4; i < line.words.size(); ++i) {
          const std::string& w = line.words[i];
          size_t eq = w.find('=');
          if (w == "loop") {
            loop = true;
          } else if (eq != std::string::npos && (w.starts_with("length=") || w.starts_with("decay=") ||
                                                 w.starts_with("attack=") || w.starts_with("volume="))) {
            opts[w.substr(0, eq)] = w.substr(eq + 1);
          } else {
            throw std::invalid_argument("unknown sample setting \"" + w +
                                        "\"; use length=, decay=, attack=, volume= or loop");
          }
        }
        if (line.words[2].size() > 30) throw std::invalid_argument("a sample's name holds at most 30 characters");
        m.samples.push_back(Synthesise(line.words[2], wave, opts, loop));
      } else if (key == "pattern" && (line.words.size() == 2 || line.words.size() == 3)) {
        PatternText p;
        p.name = line.words[1];
        // 1 to 256 rows, or 64 when no count is given.
        if (line.words.size() == 3) p.rows = Number(line.words[2], 1, 256, "a pattern's rows");
        for (const PatternText& q : patterns) {
          if (q.name == p.name) throw std::invalid_argument("pattern \"" + p.name + "\" is defined twice");
        }
        patterns.push_back(p);
        lastInstrument.clear();
      } else if (key == "order") {
        order.insert(order.end(), line.words.begin() + 1, line.words.end());
      } else if (std::isdigit(static_cast<unsigned char>(key[0]))) {
        if (patterns.empty()) throw std::invalid_argument("a track line must follow a pattern line");
        ParseTrackLine(line, patterns.back(), static_cast<int>(m.samples.size()), lastInstrument, source);
      } else {
        throw std::invalid_argument(
            "cannot read \"" + key +
            "\"; the lines are song, composer, tempo, beat, sample, pattern, track lines and order");
      }
    } catch (const std::invalid_argument& e) {
      std::string what = e.what();
      // Messages from Fail already carry the place; the rest get this line's number put in front.
      errors.push_back(what.rfind(source + ":", 0) == 0 ? what
                                                         : source + ":" + std::to_string(line.number) + ": " + what);
    }
  }
  // These checks run after every line has been read and carry no line number.
  if (m.samples.empty()) errors.push_back(source + ": the module has no samples");
  if (patterns.empty()) errors.push_back(source + ": the module has no patterns");
  if (order.empty()) errors.push_back(source + ": the module has no order line");
  // Every name in the order must be a defined pattern. Together with the check on an empty order,
  // this means the find_if below always finds one and orders.size() - 1 cannot underflow.
  for (const std::string& name : order) {
    if (std::none_of(patterns.begin(), patterns.end(), [&](const PatternText& p) { return p.name == name; })) {
      errors.push_back(source + ": the order names pattern \"" + name + "\", which is not defined");
    }
  }
  stopOnErrors();

  // Every pattern gets the highest track count used anywhere. If pattern A uses tracks 1 and 2 and
  // B uses track 4, both get 4 tracks, and A's tracks 3 and 4 stay empty.
  int tracks = 1;
  for (const PatternText& p : patterns) tracks = std::max(tracks, p.tracks);
  for (const PatternText& p : patterns) {
    DmfPattern dp;
    dp.tracks = static_cast<uint8_t>(tracks);
    dp.rowsPerBeat = static_cast<uint8_t>(beat);
    dp.rows = static_cast<uint16_t>(p.rows);
    // Cells are stored row by row, at index row * tracks + (track - 1).
    dp.cells.assign(static_cast<size_t>(p.rows) * tracks, DmfCell{});
    dp.global.assign(static_cast<size_t>(p.rows), DmfGlobal{});
    // Every pattern states the tempo, so that playback may start anywhere.
    dp.global[0] = DmfGlobal{2, static_cast<uint8_t>(tempo)};
    for (const PatternText::Step& s : p.steps) {
      // A later step on the same row and track replaces an earlier one.
      dp.cells[static_cast<size_t>(s.row) * tracks + static_cast<size_t>(s.track - 1)] = s.cell;
    }
    m.patterns.push_back(dp);
  }
  for (const std::string& name : order) {
    auto it = std::find_if(patterns.begin(), patterns.end(), [&](const PatternText& p) { return p.name == name; });
    m.orders.push_back(static_cast<uint16_t>(it - patterns.begin()));
    // tempo * beat rows play per minute. For example, 64 rows at tempo 125 and beat 4 last 64 * 60
    // / 500 = 7.68 s.
    out.seconds += it->rows * 60.0 / (tempo * beat);
  }
  m.loopStart = 0;
  // The loop spans the whole order, first entry to last.
  m.loopEnd = static_cast<uint16_t>(m.orders.size() - 1);
  return out;
}

}  // namespace tools
