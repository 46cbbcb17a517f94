// SPDX-License-Identifier: MIT
#include "export/issue_reading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace tools {

namespace {

// The four bytes are combined lowest first as unsigned values, e.g. 10 0F 00 00 gives 0x0F10 =
// 3856; a top byte of 0x80 or more makes the result negative after the cast.
int32_t LittleEndian32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// The index as the reader reads it: titles, start offsets and page counts of
// form.entries articles, then the count, cut to what the form holds.
content::ArticleIndex ParseIndex(const content::IndexForm& form, const uint8_t* stored) {
  content::ArticleIndex index;
  // The stored index holds form.entries title fields, then form.entries four-byte offsets, then
  // form.entries one-byte page counts, then one byte with the article count.
  const uint8_t* offsets = stored + form.entries * content::kTitleFieldBytes;
  const uint8_t* counts = offsets + form.entries * 4;
  for (uint32_t e = 0; e < form.entries; ++e) {
    const uint8_t* field = stored + e * content::kTitleFieldBytes;
    // A field's first byte is the title's length, capped at kTitleCapacity; the characters follow
    // it.
    index.titles[e].assign(reinterpret_cast<const char*>(field + 1), std::min<uint8_t>(field[0], content::kTitleCapacity));
    index.startOffsets[e] = LittleEndian32(offsets + 4 * e);
    index.pageCounts[e] = counts[e];
  }
  // A stored count above form.entries is cut to it, so callers looping up to articleCount stay
  // inside the parsed entries.
  index.articleCount = static_cast<uint8_t>(std::min<uint32_t>(counts[form.entries], form.entries));
  return index;
}

}  // namespace

IssueReader::IssueReader(const std::filesystem::path& path) : path_(path.string()) {
  // Not blocking on a FIFO, and not following a link out of the magazine.
  fd_ = open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  // With O_NOFOLLOW, open reports ELOOP when the path's last part is a symbolic link, so that case
  // gets its own message.
  if (fd_ < 0) {
    if (errno == ELOOP) throw std::runtime_error("a symbolic link, not an issue file; not read");
    throw std::runtime_error(std::string("cannot be read: ") + std::strerror(errno));
  }
  struct stat info {};
  // fstat on the open descriptor decides, so the file checked is the one that is read; a directory
  // or device opens with O_RDONLY but is refused here.
  if (fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd_);
    throw std::runtime_error("not a regular file; not read");
  }
  size_ = static_cast<uint64_t>(info.st_size);
  form_ = content::IndexFormForSize(size_);
  // A size that fits no form still gives a reader: Form() then returns nullptr and the index stays
  // empty.
  if (form_ == nullptr) return;
  indexBytes_.resize(form_->bytes);
  // The constructor closes fd_ itself before rethrowing, since a constructor that throws never
  // reaches the destructor.
  try {
    Read(0, indexBytes_.data(), indexBytes_.size());
  } catch (...) {
    close(fd_);
    throw;
  }
  index_ = ParseIndex(*form_, reinterpret_cast<const uint8_t*>(indexBytes_.data()));
}

IssueReader::~IssueReader() { close(fd_); }

void IssueReader::Read(uint64_t offset, void* into, size_t count) const {
  auto* bytes = static_cast<char*>(into);
  for (size_t done = 0; done < count;) {
    // pread names its offset, so reads need no seek and share no file position; a short read loops
    // for the rest and EINTR retries.
    const ssize_t got = pread(fd_, bytes + done, count - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw std::runtime_error(std::string("cannot be read: ") + std::strerror(errno));
    // A read of 0 bytes means the file now ends earlier than fstat said.
    if (got == 0) throw std::runtime_error("cannot be read: the file ends after " + std::to_string(offset + done) + " bytes");
    done += static_cast<size_t>(got);
  }
}

bool IssueReader::Page(uint64_t offset, content::TextPage& page) const {
  // Subtracting rather than adding cannot overflow; with 4000-byte pages, size 8601 and offset
  // 4601 leave 4000, exactly one page.
  if (offset > size_ || size_ - offset < content::kTextPageBytes) return false;
  Read(offset, page.data(), page.size());
  return true;
}

}  // namespace tools
