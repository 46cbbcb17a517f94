// SPDX-License-Identifier: MIT
// The site search's index, written as small script files so that a query
// loads only what it needs, from a server or from a folder on disk (where
// browsers load scripts but refuse to fetch files):
//   search/index.js        the shards' first terms and the word characters
//   search/s/N.js          shard N: its terms in order, each with its postings
//   search/p/K/ID.js       page ID's name, link and lines (K = ID / 1000)
// A term is a word of a page folded to lower case; its postings are the
// (page, line) pairs it stands on, encoded as printable variable-length
// numbers (see AppendPostingNumber).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "export/search_text.h"

namespace tools {

// A page as the search shows it in its results.
struct SearchPage {
  std::string issue;  // how results name the issue: "Issue 01/26" (in a collection after its magazine's name)
  std::string label;  // e.g. "01/26"
  std::string item;   // e.g. `article 1 "Title"`, `title page`
  int page = 0;       // the page's number in its article
  std::string url;    // relative to the site's folder
  std::array<std::u32string, kPageRows> lines;
};

// The words of a line: runs of letters and digits, folded to lower case.
std::vector<std::u32string> SearchWords(std::u32string_view line);

// Appends a number in the postings' digits: '#' to '~' without '\' (91
// characters, none of them needing an escape in a JSON string); a digit below
// 64 ends the number, one from 64 on carries 27 values and more digits
// follow, least significant first.
void AppendPostingNumber(std::string& out, uint32_t value);

class SearchIndexWriter {
 public:
  // The shard size aimed at, in bytes; a term with more postings has a
  // shard of its own.
  static constexpr size_t kShardBytes = 16 * 1024;

  // Writes under outdir/search as pages are added.
  explicit SearchIndexWriter(std::filesystem::path outdir);

  // Indexes the page and writes its text file. Throws std::runtime_error
  // when a file cannot be written.
  void Add(const SearchPage& page);
  // Writes the shards and the index file.
  void Finish();

 private:
  std::filesystem::path dir_;
  uint32_t pages_ = 0;
  // Per term (UTF-8) its postings, page * 32 + line, ascending.
  std::unordered_map<std::string, std::vector<uint32_t>> postings_;
};

}  // namespace tools
