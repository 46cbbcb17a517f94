// SPDX-License-Identifier: MIT
// The issue datafile QX????.003: an article index in one of two forms, then
// 4000-byte text pages (title page, article pages, end page).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace content {

constexpr uint32_t kTextPageBytes = 4000;
constexpr uint32_t kTextRowBytes = 160;
using TextPage = std::array<uint8_t, kTextPageBytes>;

constexpr uint32_t kTitleCapacity = 30;
constexpr uint32_t kTitleFieldBytes = 31;  // length byte and 30 characters

// The two stored forms of the index, told apart by the file size alone.
struct IndexForm {
  uint32_t entries;  // entries of each array
  uint32_t bytes;    // size of the stored index
};
inline constexpr IndexForm kLargeIndex{100, 3601};
inline constexpr IndexForm kSmallIndex{15, 541};

// The in-memory index of the current issue; article a is entry a - 1.
struct ArticleIndex {
  std::array<std::string, 100> titles{};  // at most 30 characters each
  std::array<int32_t, 100> startOffsets{};
  std::array<uint8_t, 100> pageCounts{};
  uint8_t articleCount = 0;  // never more than the entries of the form read
};
const ArticleIndex& CurrentArticleIndex();

// The form whose size rule fileSize fits (size = index + 4000 * N), or nullptr.
const IndexForm* IndexFormForSize(uint64_t fileSize);
// Reads the index of fileName into the current index. A size that fits
// neither form reads nothing; the small form keeps entries 16..100 as they were.
void ReadArticleIndex(const std::string& fileName);
// Where the title page lies: right behind the index of the last form read.
uint32_t TitlePageOffset();

// The all-zero index of program start; for tests.
void ResetArticleIndex();

}  // namespace content
