// SPDX-License-Identifier: MIT
#include "export/search_index.h"

#include <algorithm>
#include <map>

#include "common/output_file.h"
#include "export/issue_json.h"
#include "machine/vga.h"

namespace tools {

namespace {

// A posting entry is the page id shifted left by kLineBits, OR the line number; a page's 25 lines
// fit in 0 to 31.
constexpr uint32_t kLineBits = 5;  // a page's 25 lines
static_assert(kPageRows <= (1 << kLineBits));

// Digit values 0 to 63 end a number and 64 to 90 carry on, 91 digits in all.
constexpr uint32_t kEndDigits = 64;    // digits that end a number
constexpr uint32_t kCarryDigits = 27;  // digits that carry on

bool IsWordCharacter(char32_t c) {
  // ASCII letters and digits are tested directly, so an underscore is not a word character; other
  // characters are tested by FoldingLocale's wide-character classes.
  if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return std::use_facet<std::ctype<wchar_t>>(FoldingLocale()).is(std::ctype_base::alnum, static_cast<wchar_t>(c));
}

char32_t Fold(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
  return static_cast<char32_t>(std::use_facet<std::ctype<wchar_t>>(FoldingLocale()).tolower(static_cast<wchar_t>(c)));
}

// The word characters beyond ASCII that a page can show, each with its
// folded form (and that form with itself, so that a query typed in lower
// case finds it): the search script splits and folds queries by this table,
// so that it sees the same words as the index.
std::map<char32_t, char32_t> FoldTable() {
  std::map<char32_t, char32_t> table;
  for (int b = 0x80; b < 0x100; ++b) {
    std::u32string one;
    // Each upper code page byte is kept only if it becomes exactly one code point above ASCII that
    // counts as a word character.
    if (!FromUtf8(machine::Cp437ToUtf8(std::string(1, static_cast<char>(b))), one) || one.size() != 1) continue;
    const char32_t c = one[0];
    if (c < 0x80 || !IsWordCharacter(c)) continue;
    table[c] = Fold(c);
    // emplace leaves any entry already set by the assignment above for a character whose folded
    // form is itself a key.
    table.emplace(Fold(c), Fold(c));
  }
  return table;
}

std::string Utf8(char32_t c) { return ToUtf8(std::u32string_view(&c, 1)); }

std::string PageFile(uint32_t id) {
  // Pages are kept in folders of 1000: id 12345 is "p/12/12345.js".
  return "p/" + std::to_string(id / 1000) + "/" + std::to_string(id) + ".js";
}

std::string Postings(const std::vector<uint32_t>& entries) {
  std::string out;
  int64_t previous = -1;
  for (size_t i = 0; i < entries.size(); ++i) {
    const uint32_t page = entries[i] >> kLineBits;
    if (page != previous) {
      AppendPostingNumber(out, static_cast<uint32_t>(page - previous - 1));
      previous = page;
    }
    const bool more = i + 1 < entries.size() && (entries[i + 1] >> kLineBits) == page;
    AppendPostingNumber(out, (entries[i] & ((1u << kLineBits) - 1)) * 2 + (more ? 1 : 0));
  }
  return out;
}

}  // namespace

// Any character that is not a word character ends a word; an empty line gives no words.
std::vector<std::u32string> SearchWords(std::u32string_view line) {
  std::vector<std::u32string> words;
  bool inWord = false;
  for (const char32_t c : line) {
    if (!IsWordCharacter(c)) {
      inWord = false;
      continue;
    }
    if (!inWord) words.emplace_back();
    inWord = true;
    words.back() += Fold(c);
  }
  return words;
}

void AppendPostingNumber(std::string& out, uint32_t value) {
  // Digit d is written as the character '#' + d, one higher from the backslash on, so digits run
  // from '#' to '~' with no backslash or quote and the text needs no escaping in a JSON string.
  const auto digit = [&out](uint32_t d) { out += static_cast<char>('#' + d + ('#' + d >= '\\' ? 1 : 0)); };
  // Base 27, lowest digit first, each carry digit shifted by 64: 100 is written as 83 (64 + 100 %
  // 27), then 3, and read back as 3 * 27 + 19.
  while (value >= kEndDigits) {
    digit(kEndDigits + value % kCarryDigits);
    value /= kCarryDigits;
  }
  digit(value);
}

// Only the shard folder is made here; the page folders are made by Add as their ids are reached.
SearchIndexWriter::SearchIndexWriter(std::filesystem::path outdir) : dir_(std::move(outdir) / "search") {
  std::filesystem::create_directories(dir_ / "s");
}

void SearchIndexWriter::Add(const SearchPage& page) {
  // Ids run from 0 in the order pages are added.
  const uint32_t id = pages_++;
  size_t count = page.lines.size();
  while (count > 0 && page.lines[count - 1].empty()) --count;
  std::string json = "torvexSearch.page(" + std::to_string(id) + ",{\"issue\":" + JsonString(page.issue) +
                     ",\"label\":" + JsonString(page.label) + ",\"item\":" + JsonString(page.item) +
                     ",\"page\":" + std::to_string(page.page) + ",\"url\":" + JsonString(page.url) + ",\"lines\":[";
  for (size_t l = 0; l < count; ++l) {
    json += (l > 0 ? "," : "") + JsonString(ToUtf8(page.lines[l]));
    for (const std::u32string& word : SearchWords(page.lines[l])) {
      std::vector<uint32_t>& entries = postings_[ToUtf8(word)];
      const uint32_t entry = id << kLineBits | static_cast<uint32_t>(l);
      // A word that occurs more than once on a line is recorded once.
      if (entries.empty() || entries.back() != entry) entries.push_back(entry);
    }
  }
  json += "]});\n";
  const std::filesystem::path file = dir_ / PageFile(id);
  // Ids start at 0, so each folder of 1000 pages is made by its first page before any file goes
  // into it.
  if (id % 1000 == 0) std::filesystem::create_directories(file.parent_path());
  WriteStagedFile(file, json);
}

void SearchIndexWriter::Finish() {
  std::vector<std::pair<std::string, std::vector<uint32_t>>> terms(std::make_move_iterator(postings_.begin()),
                                                                   std::make_move_iterator(postings_.end()));
  postings_.clear();
  // In code point order, as the search script compares strings (every
  // character a page can show is in the Basic Multilingual Plane).
  std::sort(terms.begin(), terms.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // The first term of each shard; a shard's number is its place in this list.
  std::vector<std::string> firsts;
  std::string shard;
  const auto flush = [&] {
    if (shard.empty()) return;
    // The current shard's first term was pushed when it began, so its number is the list's size
    // less one.
    const std::string number = std::to_string(firsts.size() - 1);
    WriteStagedFile(dir_ / "s" / (number + ".js"), "torvexSearch.shard(" + number + ",[" + shard + "]);\n");
    shard.clear();
  };
  for (auto& [term, entries] : terms) {
    std::string entry = JsonString(term) + ",\"" + Postings(entries) + "\"";
    // Swapping with an empty vector frees the entries as soon as they are encoded.
    std::vector<uint32_t>().swap(entries);
    // A new shard is started only when the current one already holds an entry, so a single entry
    // longer than kShardBytes still gets a shard of its own.
    if (!shard.empty() && shard.size() + entry.size() > kShardBytes) flush();
    if (shard.empty()) {
      firsts.push_back(term);
    } else {
      shard += ',';
    }
    shard += entry;
  }
  // With no terms at all, no shard file is written and the shard list stays empty.
  flush();

  std::string index = "torvexSearch.index({\"pages\":" + std::to_string(pages_) + ",\"fold\":{";
  bool first = true;
  // The map is ordered by code point, so the fold table is written in the same order on every run.
  for (const auto& [from, to] : FoldTable()) {
    index += (first ? "" : ",") + JsonString(Utf8(from)) + ":" + JsonString(Utf8(to));
    first = false;
  }
  index += "},\"shards\":[";
  // Shards hold consecutive sorted terms, so a term can only be in the last shard whose first term
  // is not greater than it.
  for (size_t i = 0; i < firsts.size(); ++i) index += (i > 0 ? "," : "") + JsonString(firsts[i]);
  index += "]});\n";
  WriteStagedFile(dir_ / "index.js", index);
}

}  // namespace tools
