// SPDX-License-Identifier: MIT
// An issue datafile as the reader takes it: the index, the title page, the
// first pages of a few articles brought in, paged on and back, and the end page.
#include <algorithm>
#include <cstdint>

#include "content/article_viewer.h"
#include "content/issue_file.h"
#include "display/drawing.h"
#include "display/text_graphics.h"
#include "fuzz_support.h"
#include "host/host.h"
#include "machine/vga.h"
#include "shell/exit_screen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string name = "QX0199.003";
  fuzz::EnterScratch();
  fuzz::WriteFile(name, data, size);
  host::ResetHost();
  machine::ResetVga();
  display::ResetDrawing();
  display::ResetTextGraphics();
  content::ResetArticleIndex();
  content::ResetArticleViewer();
  fuzz::RunToStop([&] {
    content::OpenIssue(name);
    const content::ArticleIndex& index = content::CurrentArticleIndex();
    for (uint8_t article = 1; article <= std::min<uint8_t>(index.articleCount, 3); ++article) {
      content::ShowArticle(name, article);
      content::NextPage(name, article);
      content::PreviousPage(name, article);
    }
  });
  fuzz::RunToStop([&] { shell::LoadEndPage(name); });
  return 0;
}
