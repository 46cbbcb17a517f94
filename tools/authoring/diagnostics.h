// SPDX-License-Identifier: MIT
// What reading a source found wrong (errors: nothing is written) or worth
// telling (notes), each with its place as "file:line:column: ". A command
// collects them over all of its sources so that a maker sees every error of
// a run at once.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tools {

class Diagnostics {
 public:
  // line or column 0 leaves that part of the place out.
  void Error(const std::string& source, size_t line, size_t column, const std::string& what);
  void Note(const std::string& source, size_t line, size_t column, const std::string& what);
  // An error whose message already starts with its place.
  void Error(const std::string& placed) { errors_.push_back(placed); }

  bool HasErrors() const { return !errors_.empty(); }
  const std::vector<std::string>& Errors() const { return errors_; }
  const std::vector<std::string>& Notes() const { return notes_; }
  // Throws std::invalid_argument holding every error, one a line.
  void ThrowIfErrors() const;

 private:
  std::vector<std::string> errors_;
  std::vector<std::string> notes_;
};

// "source:line:column: " with the parts that are known.
std::string Place(const std::string& source, size_t line, size_t column);

}  // namespace tools
