// SPDX-License-Identifier: MIT
// The site search's index built from an exported site's page texts (the .txt
// of every page under TORVEX_SITE), as export builds it from the pages: the
// time of one build; bench/search.sh runs it under /usr/bin/time -v for its
// peak memory. Skipped without TORVEX_SITE.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/output_file.h"
#include "export/search_index.h"

namespace {

namespace fs = std::filesystem;

void BM_SearchIndexOfSite(benchmark::State& state) {
  const char* site = std::getenv("TORVEX_SITE");
  if (site == nullptr) {
    state.SkipWithError("TORVEX_SITE names no exported site");
    return;
  }
  std::vector<fs::path> texts;
  for (const auto& entry : fs::recursive_directory_iterator(site))
    if (entry.path().extension() == ".txt") texts.push_back(entry.path());
  std::sort(texts.begin(), texts.end());
  const fs::path out = fs::temp_directory_path() / ("torvex-search-bench-" + std::to_string(getpid()));
  for (auto _ : state) {
    fs::remove_all(out);
    tools::SearchIndexWriter writer(out);
    for (const fs::path& file : texts) {
      tools::SearchPage page{"", "", "", 1, file.lexically_relative(site).replace_extension(".html").string(), {}};
      const std::string text = tools::ReadWholeFile(file);
      size_t row = 0;
      for (size_t at = 0; at < text.size() && row < page.lines.size(); ++row) {
        const size_t end = std::min(text.find('\n', at), text.size());
        tools::FromUtf8(std::string_view(text).substr(at, end - at), page.lines[row]);
        at = end + 1;
      }
      writer.Add(page);
    }
    writer.Finish();
  }
  state.counters["pages"] = static_cast<double>(texts.size());
  fs::remove_all(out);
}
BENCHMARK(BM_SearchIndexOfSite)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
