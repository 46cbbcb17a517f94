// SPDX-License-Identifier: MIT
// The catalogue of the issues and music files in the program's directory,
// each known by its label NN/YY.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace shell {

// "NN/YY": characters 3 and 4 of a file name, a slash, characters 5 and 6.
using IssueLabel = std::string;
constexpr size_t kIssueLabelCapacity = 5;

constexpr uint16_t kMaxLabels = 400;
// Labels are indexed from 1; labels[0] is not used.
struct LabelList {
  std::array<IssueLabel, kMaxLabels + 1> labels;
  uint16_t count;
};

// List kinds.
constexpr uint16_t kMusicList = 1;  // *.002
constexpr uint16_t kIssueList = 2;  // *.003

IssueLabel MakeIssueLabel(std::string_view fileName);
// Fills each list that is still empty from dir (a path ending in '/', or ""
// for the current directory); a filled list keeps its labels.
void ScanIssueFiles(std::string_view dir);
// Sets label to entry index (1..count) of the list of that kind; leaves it
// unchanged for an index out of range.
void GetIssueLabel(uint16_t kind, uint16_t index, IssueLabel& label);

const LabelList& MusicLabels();
const LabelList& IssueLabels();

// Both lists empty again, for tests.
void ResetCatalogue();

}  // namespace shell
