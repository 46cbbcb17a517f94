// SPDX-License-Identifier: MIT
#include "authoring/diagnostics.h"

#include <stdexcept>

namespace tools {

std::string Place(const std::string& source, size_t line, size_t column) {
  std::string place = source;
  if (line > 0) place += ":" + std::to_string(line);
  if (line > 0 && column > 0) place += ":" + std::to_string(column);
  return place + ": ";
}

void Diagnostics::Error(const std::string& source, size_t line, size_t column, const std::string& what) {
  errors_.push_back(Place(source, line, column) + what);
}

void Diagnostics::Note(const std::string& source, size_t line, size_t column, const std::string& what) {
  notes_.push_back(Place(source, line, column) + "note: " + what);
}

void Diagnostics::ThrowIfErrors() const {
  if (errors_.empty()) return;
  std::string all;
  // Errors are joined in the order they were recorded, with no leading newline before the first
  // one.
  for (const std::string& e : errors_) all += (all.empty() ? "" : "\n") + e;
  // The count line is added only when there are two or more errors; a single error is thrown as it
  // stands.
  if (errors_.size() > 1) all += "\n" + std::to_string(errors_.size()) + " errors; nothing was written";
  throw std::invalid_argument(all);
}

}  // namespace tools
