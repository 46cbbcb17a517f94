// SPDX-License-Identifier: MIT
// An issue file read in place: opened without following links, its size
// looked at before anything is read, then only its index and the pages asked
// for. A file of any size costs no more memory than those.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "content/issue_file.h"

namespace tools {

class IssueReader {
 public:
  // Throws std::runtime_error with the reason when path is no regular file
  // that can be opened for reading, or its index cannot be read.
  explicit IssueReader(const std::filesystem::path& path);
  ~IssueReader();
  IssueReader(const IssueReader&) = delete;
  IssueReader& operator=(const IssueReader&) = delete;

  uint64_t Size() const { return size_; }
  // The index form the size fits, or nullptr (then no index is read).
  const content::IndexForm* Form() const { return form_; }
  const content::ArticleIndex& Index() const { return index_; }
  // The stored index, as many bytes as the form has.
  const std::string& IndexBytes() const { return indexBytes_; }

  // The page at offset; false when it lies beyond the end of the file.
  // Throws std::runtime_error when the file cannot be read.
  bool Page(uint64_t offset, content::TextPage& page) const;

 private:
  void Read(uint64_t offset, void* into, size_t count) const;

  std::string path_;
  int fd_ = -1;
  uint64_t size_ = 0;
  const content::IndexForm* form_ = nullptr;
  content::ArticleIndex index_;
  std::string indexBytes_;
};

}  // namespace tools
