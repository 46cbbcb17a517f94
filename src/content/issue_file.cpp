// SPDX-License-Identifier: MIT
#include "content/issue_file.h"

#include <algorithm>
#include <vector>

#include "machine/dos_file.h"

namespace content {

namespace {

ArticleIndex articleIndex;
uint32_t titlePageOffset = kLargeIndex.bytes;

int32_t LittleEndian32(const uint8_t* p) {
  // A top bit of 1 in the last byte gives a negative offset.
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// Fills entries 1..form.entries and the count from the stored index. The
// stored count and length bytes are cut to what the record can hold.
void StoreIndex(const IndexForm& form, const std::vector<uint8_t>& stored) {
  const uint8_t* titles = stored.data();
  // The stored layout is all titles, then all offsets, then one page count per entry, then the
  // article count: 100 * 31 + 400 + 100 + 1 = 3601 bytes for the large form, and 15 * 31 + 60 + 15
  // + 1 = 541 for the small one.
  const uint8_t* offsets = titles + form.entries * kTitleFieldBytes;
  const uint8_t* counts = offsets + form.entries * 4;
  for (uint32_t e = 0; e < form.entries; ++e) {
    const uint8_t* field = titles + e * kTitleFieldBytes;
    // Clamped to 30, so the copy never reads past its 31-byte field.
    const uint8_t length = std::min<uint8_t>(field[0], kTitleCapacity);
    articleIndex.titles[e].assign(reinterpret_cast<const char*>(field + 1), length);
    articleIndex.startOffsets[e] = LittleEndian32(offsets + 4 * e);
    articleIndex.pageCounts[e] = counts[e];
  }
  // This is the byte after the page counts, capped at the form's entries.
  articleIndex.articleCount = static_cast<uint8_t>(std::min<uint32_t>(counts[form.entries], form.entries));
}

}  // namespace

const ArticleIndex& CurrentArticleIndex() { return articleIndex; }

const IndexForm* IndexFormForSize(uint64_t fileSize) {
  for (const IndexForm* form : {&kLargeIndex, &kSmallIndex}) {
    // Because 3601 - 541 = 3060 is no multiple of 4000, no size fits both forms: 15601 is large
    // and 4541 is small.
    if (fileSize >= form->bytes && (fileSize - form->bytes) % kTextPageBytes == 0) return form;
  }
  return nullptr;
}

void ReadArticleIndex(const std::string& fileName) {
  constexpr std::string_view kPlace = "ReadArticleIndex";
  machine::DosFile file;
  machine::OpenOrStop(fileName, file, kPlace);
  const IndexForm* form = IndexFormForSize(machine::SizeOrStop(file, kPlace));
  if (form != nullptr) {
    std::vector<uint8_t> stored(form->bytes);
    machine::SeekOrStop(file, 0, kPlace);
    machine::ReadOrStop(file, stored.data(), form->bytes, kPlace);
    StoreIndex(*form, stored);
  }
  // A size that matches neither form leaves the index as it was, but still puts the title page at
  // 3601.
  titlePageOffset = form != nullptr ? form->bytes : kLargeIndex.bytes;
  machine::CloseOrStop(file, kPlace);
}

uint32_t TitlePageOffset() { return titlePageOffset; }

void ResetArticleIndex() {
  articleIndex = ArticleIndex{};
  titlePageOffset = kLargeIndex.bytes;
}

}  // namespace content
