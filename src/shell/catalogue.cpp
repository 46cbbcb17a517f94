// SPDX-License-Identifier: MIT
#include "shell/catalogue.h"

#include "machine/dos_file.h"
#include "shell/startup.h"

namespace shell {

namespace {

// Both lists start empty, with count 0; each fills at most once, until ResetCatalogue empties both
// again.
LabelList musicLabels{};
LabelList issueLabels{};

// Only names of the form NNNNNN.EXT count: ten characters whose third to
// sixth read as a number. The first two characters are not examined.
constexpr size_t kListedNameLength = 10;

void FillList(LabelList& list, std::string_view dir, std::string_view pattern) {
  // A list that already holds labels keeps them, even when a later scan names another directory.
  if (list.count != 0) return;
  for (const auto& name : machine::FindFiles(dir, pattern)) {
    if (list.count >= kMaxLabels) break;
    if (name.size() != kListedNameLength || !IsIssueNumber(std::string_view(name).substr(2, 4))) continue;
    // The pre-increment stores the first label at index 1 and leaves labels[0] unused; the check
    // above stops at index 400, the array's last slot.
    list.labels[++list.count] = MakeIssueLabel(name);
  }
}

}  // namespace

IssueLabel MakeIssueLabel(std::string_view fileName) {
  const auto chars = [fileName](size_t first) {
    return first < fileName.size() ? fileName.substr(first, 2) : std::string_view();
  };
  // For "QX0195.003", chars(2) gives "01" and chars(4) gives "95", so the label is "01/95".
  IssueLabel label = std::string(chars(2)) + "/" + std::string(chars(4));
  return label.substr(0, kIssueLabelCapacity);
}

void ScanIssueFiles(std::string_view dir) {
  FillList(musicLabels, dir, "*.002");
  FillList(issueLabels, dir, "*.003");
}

void GetIssueLabel(uint16_t kind, uint16_t index, IssueLabel& label) {
  // Any other kind leaves label unchanged.
  const LabelList* list = kind == kMusicList ? &musicLabels : kind == kIssueList ? &issueLabels : nullptr;
  if (list == nullptr || index < 1 || index > list->count) return;
  label = list->labels[index];
}

const LabelList& MusicLabels() { return musicLabels; }
const LabelList& IssueLabels() { return issueLabels; }

void ResetCatalogue() {
  musicLabels = LabelList{};
  issueLabels = LabelList{};
}

}  // namespace shell
