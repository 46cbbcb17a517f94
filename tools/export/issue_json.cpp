// SPDX-License-Identifier: MIT
#include "export/issue_json.h"

#include <cstdio>

namespace tools {

namespace {

// Builds the text with two-space indentation; values are written by the callers.
class JsonWriter {
 public:
  // Open writes the bracket at once and sets first_, so the first Next after it adds no comma;
  // depth_ rises so every member inside is indented two spaces further.
  void Open(char bracket) {
    out_ += bracket;
    first_ = true;
    ++depth_;
  }
  // depth_ drops before the line break so the closing bracket lines up with the line that opened
  // it; with nothing inside, first_ is still true and the result stays {} or [] on one line.
  // first_ then turns false so the enclosing container puts a comma before its next member.
  void Close(char bracket) {
    --depth_;
    if (!first_) NewLine();
    out_ += bracket;
    first_ = false;
  }
  // Starts the next member of an object (with its key) or element of an array.
  JsonWriter& Next(const char* key = nullptr) {
    if (!first_) out_ += ',';
    NewLine();
    first_ = false;
    // The key goes through JsonString, so quotes and control bytes in it are escaped; returning
    // *this lets the caller chain Value or Open onto the member just started.
    if (key) out_ += JsonString(key) + ": ";
    return *this;
  }
  // raw is written as given, so callers quote strings themselves with JsonString and pass numbers
  // and null as their text.
  void Value(const std::string& raw) { out_ += raw; }
  std::string Text() const { return out_ + "\n"; }

 private:
  // Each break is followed by two spaces for each open level: at depth 2 a member starts after
  // four spaces.
  void NewLine() { out_ += "\n" + std::string(2 * depth_, ' '); }
  std::string out_;
  bool first_ = true;
  int depth_ = 0;
};

// A file's name relative to the issue's folder, and its size.
void File(JsonWriter& json, const char* key, const std::string& name, const std::filesystem::path& outdir,
          const std::string& folder) {
  json.Next(key);
  // An empty name stands for a file that was never planned or whose job was left out (the
  // leave-out callbacks clear the names), and the key then holds null.
  if (name.empty()) {
    json.Value("null");
    return;
  }
  std::error_code ec;
  // The error_code form of file_size does not throw: a file that cannot be measured gets a null
  // size instead of stopping the whole JSON.
  const auto size = std::filesystem::file_size(outdir / name, ec);
  const std::string prefix = folder + "/";
  // rfind(prefix, 0) == 0 tests whether name starts with the folder: folder QX0190 and name
  // QX0190/title.png give title.png, while a name outside the folder, such as picture.png, becomes
  // ../picture.png.
  const std::string relative = name.rfind(prefix, 0) == 0 ? name.substr(prefix.size()) : "../" + name;
  json.Open('{');
  json.Next("name").Value(JsonString(relative));
  json.Next("size").Value(ec ? "null" : std::to_string(size));
  json.Close('}');
}

// Every page object has its number and the same five file keys in the same order, whether or not
// its files were written.
void Page(JsonWriter& json, const ExportedPage& page, const std::filesystem::path& outdir, const std::string& folder) {
  json.Open('{');
  json.Next("number").Value(std::to_string(page.number));
  File(json, "image", page.windowImage, outdir, folder);
  File(json, "textModeImage", page.textImage, outdir, folder);
  File(json, "text", page.text, outdir, folder);
  File(json, "ansi", page.ansi, outdir, folder);
  File(json, "bin", page.bin, outdir, folder);
  json.Close('}');
}

// A source's size comes from the model, not from file_size, so the source is listed even when no
// copy of it was published.
void Source(JsonWriter& json, const SourceFile& file) {
  json.Open('{');
  json.Next("name").Value(JsonString(file.name));
  json.Next("size").Value(std::to_string(file.size));
  json.Close('}');
}

}  // namespace

// Only the quote, the backslash and bytes below 0x20 are escaped; bytes from 0x80 up are copied
// unchanged, so UTF-8 text passes through as it is.
std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(c));
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string IssueJson(const ExportedIssue& issue, const std::filesystem::path& outdir) {
  JsonWriter json;
  json.Open('{');
  json.Next("label").Value(JsonString(issue.label));
  // Next writes only the key here; Source opens the object itself, so the brace follows the key on
  // the same line.
  json.Next("issueFile");
  Source(json, issue.issueFile);
  json.Next("indexForm").Value(JsonString(issue.indexForm));
  json.Next("titlePage");
  Page(json, issue.titlePage, outdir, issue.folder);
  json.Next("articles").Open('[');
  for (const ExportedArticle& article : issue.articles) {
    // Next without a key starts an array element, one object for each article in the model;
    // articles left out while reading never appear.
    json.Next().Open('{');
    json.Next("number").Value(std::to_string(article.number));
    json.Next("title").Value(JsonString(article.title));
    json.Next("firstPageOffset").Value(std::to_string(article.firstPageOffset));
    json.Next("pageCount").Value(std::to_string(article.pageCount));
    File(json, "titleImage", article.titleImage, outdir, issue.folder);
    json.Next("pages").Open('[');
    for (const ExportedPage& page : article.pages) {
      json.Next();
      Page(json, page, outdir, issue.folder);
    }
    json.Close(']');
    json.Close('}');
  }
  json.Close(']');
  json.Next("endPage");
  Page(json, issue.endPage, outdir, issue.folder);
  json.Next("music");
  // An issue without a module file gets "music": null, with none of the title, type or file
  // entries.
  if (issue.moduleFile.name.empty()) {
    json.Value("null");
  } else {
    json.Open('{');
    json.Next("moduleFile");
    Source(json, issue.moduleFile);
    json.Next("title").Value(JsonString(issue.musicTitle));
    json.Next("type").Value(JsonString(issue.musicType));
    File(json, "audio", issue.music, outdir, issue.folder);
    File(json, "module", issue.module, outdir, issue.folder);
    json.Close('}');
  }
  json.Close('}');
  // Text adds a final newline without changing the writer's own text.
  return json.Text();
}

}  // namespace tools
