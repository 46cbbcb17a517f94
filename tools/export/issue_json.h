// SPDX-License-Identifier: MIT
// issue.json: what an issue holds and which files its export wrote.
#pragma once

#include <filesystem>
#include <string>

#include "export/export_model.h"

namespace tools {

// The JSON text for issue, whose files lie under outdir; file names in it
// are relative to the issue's folder, and each output file has its size.
std::string IssueJson(const ExportedIssue& issue, const std::filesystem::path& outdir);

// text as a JSON string, quotes included.
std::string JsonString(const std::string& text);

}  // namespace tools
