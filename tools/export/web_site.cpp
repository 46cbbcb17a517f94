// SPDX-License-Identifier: MIT
#include "export/web_site.h"

#include <brotli/encode.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "authoring/build_commands.h"
#include "common/arguments.h"
#include "common/output_file.h"
#include "export/indexed_image.h"
#include "export/issue_json.h"
#include "export/magazine_collection.h"
#include "export/magazine_files.h"
#include "export/reader_views.h"
#include "export/site_markup.h"
#include "machine/dos_file.h"
#include "shell/catalogue.h"
#include "shell/startup.h"

namespace tools {

namespace {

namespace fs = std::filesystem;

// The page, the reader, and the music engine the page brings after the reader's first picture.
constexpr const char* kReaderFiles[] = {"index.html", "torvex.js", "torvex.wasm", "torvex-music.js",
                                        "torvex-music.wasm"};

struct File {
  std::string name;
  std::string bytes;
};

struct Magazine {
  std::string folder;
  std::vector<File> files;
  std::vector<std::string> issues;  // the issue files, in name order
  std::string titlePicture;         // PNG of the first issue's title page, or none
  std::string text;                 // its exported text's address from its folder, or none
};

// The list page shows each magazine by its first issue's title page, drawn
// as the reader's article window draws it; the name is no DOS name, so it
// never stands for a magazine file.
constexpr const char* kTitlePicture = "title-page.png";

// A DOS name: up to eight characters, a dot and up to three more, of the
// characters DOS allows in names. Build leftovers beside a magazine are not
// such names and stay out of the site.
bool IsDosName(const std::string& name) {
  static const std::string kAllowed = "_$~!#%&'(){}^@`-";
  const size_t dot = name.find('.');
  const std::string stem = name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  const auto allowed = [](const std::string& part) {
    return std::all_of(part.begin(), part.end(), [](unsigned char c) {
      return std::isalnum(c) != 0 || kAllowed.find(static_cast<char>(c)) != std::string::npos;
    });
  };
  return !stem.empty() && stem.size() <= 8 && ext.size() <= 3 && (dot == std::string::npos || !ext.empty()) &&
         allowed(stem) && allowed(ext);
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// A magazine is a folder holding the reader's headline font file, TORVEX.002.
bool IsMagazine(const fs::path& dir) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (entry.symlink_status(ec).type() == fs::file_type::regular &&
        Upper(entry.path().filename().string()) == "TORVEX.002") {
      return true;
    }
  }
  return false;
}

// The magazine's plain files; a link (which could publish any file of the
// user's), a FIFO, a socket or a device is left out and named in leftOut.
Magazine ReadMagazine(const fs::path& dir, std::string folder, std::vector<std::string>& leftOut) {
  Magazine magazine{std::move(folder), {}, {}, {}, {}};
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    if (!IsDosName(name)) continue;
    if (const char* kind = SpecialKind(entry.path()); kind != nullptr) {
      leftOut.push_back(dir.string() + ": left out " + machine::QuoteName(name) + ", " + kind);
      continue;
    }
    if (entry.symlink_status(ec).type() != fs::file_type::regular) continue;
    try {
      magazine.files.push_back({name, ReadMagazineFile(entry.path())});
    } catch (const std::runtime_error& e) {
      throw std::runtime_error(entry.path().string() + " " + e.what());
    }
  }
  if (ec) throw std::runtime_error("cannot list " + dir.string() + ": " + ec.message());
  std::sort(magazine.files.begin(), magazine.files.end(),
            [](const File& a, const File& b) { return a.name < b.name; });
  for (const File& file : magazine.files) {
    const std::string name = Upper(file.name);
    if (name.size() == 10 && name.starts_with("QX") && name.ends_with(".003") &&
        shell::IsIssueNumber(std::string_view(name).substr(2, 4))) {
      magazine.issues.push_back(file.name);
    }
  }
  // A title page that cannot be drawn (an issue of no size the reader knows)
  // leaves the magazine without a picture.
  const auto first = std::find_if(magazine.files.begin(), magazine.files.end(), [&](const File& file) {
    return !magazine.issues.empty() && file.name == magazine.issues.front();
  });
  const content::IndexForm* form = first == magazine.files.end() ? nullptr : content::IndexFormForSize(first->bytes.size());
  if (form != nullptr && first->bytes.size() >= form->bytes + content::kTextPageBytes) {
    try {
      ReadIndex(dir, magazine.issues.front());
      const IndexedImage page = WindowImage(dir, magazine.issues.front(), content::TitlePageOffset());
      magazine.titlePicture = EncodeIndexedPng(StretchRows(page, 9, 8));  // shown at 4:3, as on the screen
    } catch (const std::exception&) {
      magazine.titlePicture.clear();
    }
  }
  return magazine;
}

// Puts a settings record at the end of the magazine's program file: over the
// record found there, as the reader itself writes it, or behind the file.
void PresetSettings(Magazine& magazine, const std::string& record) {
  constexpr size_t kRecord = 13;
  for (File& file : magazine.files) {
    if (Upper(file.name) != "TORVEX.EXE") continue;
    std::string& bytes = file.bytes;
    const bool recognised = bytes.size() >= kRecord && bytes.compare(bytes.size() - kRecord + 1, 6, "SETUP!") == 0 &&
                            static_cast<unsigned char>(bytes[bytes.size() - kRecord]) >= 6;
    if (recognised) bytes.resize(bytes.size() - kRecord);
    bytes += record;
    return;
  }
  throw std::runtime_error(magazine.folder + " has no TORVEX.EXE to hold the sound settings");
}

// Each file of the site also compressed beside it (NAME.br, NAME.gz), for
// servers that send those to browsers that take them.
std::string Brotli(const std::string& bytes) {
  std::string out(BrotliEncoderMaxCompressedSize(bytes.size()), '\0');
  size_t size = out.size();
  // The smallest brotli makes: what a browser fetches before the first picture
  // is compressed once, when the site is written.
  if (out.empty() || !BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_MAX_WINDOW_BITS, BROTLI_MODE_GENERIC, bytes.size(),
                                            reinterpret_cast<const uint8_t*>(bytes.data()), &size,
                                            reinterpret_cast<uint8_t*>(out.data()))) {
    throw std::runtime_error("brotli cannot compress a file of " + std::to_string(bytes.size()) + " bytes");
  }
  out.resize(size);
  return out;
}

std::string Gzip(const std::string& bytes) {
  z_stream stream{};
  // 16 over the window bits: a gzip header and trailer around the deflate stream.
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("zlib cannot start compressing");
  }
  std::string out(deflateBound(&stream, bytes.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) throw std::runtime_error("zlib cannot compress a file of " + std::to_string(bytes.size()) + " bytes");
  return out;
}

void WriteServed(const fs::path& path, const std::string& bytes) {
  WriteFileAtomically(path, bytes);
  WriteFileAtomically(path.string() + ".br", Brotli(bytes));
  WriteFileAtomically(path.string() + ".gz", Gzip(bytes));
}

std::string Manifest(const Magazine& magazine) {
  std::ostringstream json;
  json << "{\"files\": [";
  for (size_t i = 0; i < magazine.files.size(); ++i) {
    json << (i ? ",\n  " : "\n  ") << "{\"name\": " << JsonString(magazine.files[i].name)
         << ", \"size\": " << magazine.files[i].bytes.size() << "}";
  }
  json << "\n], \"issues\": [";
  for (size_t i = 0; i < magazine.issues.size(); ++i) {
    json << (i ? ",\n  " : "\n  ") << "{\"file\": " << JsonString(magazine.issues[i])
         << ", \"label\": " << JsonString(shell::MakeIssueLabel(magazine.issues[i])) << "}";
  }
  json << "\n]";
  if (!magazine.titlePicture.empty()) json << ", \"picture\": " << JsonString(kTitlePicture);
  if (!magazine.text.empty()) json << ", \"text\": " << JsonString(magazine.text);
  json << "}\n";
  return json.str();
}

std::string FolderList(const std::vector<Magazine>& magazines) {
  std::string json = "[";
  for (size_t i = 0; i < magazines.size(); ++i) json += (i ? ", " : "") + JsonString(magazines[i].folder);
  return json + "]\n";
}

// The name a folder goes by, also when given as "dir/" or "dir/.".
std::string FolderName(const fs::path& dir) {
  std::error_code ec;
  const fs::path absolute = fs::weakly_canonical(fs::absolute(dir, ec), ec);
  return absolute.filename().string();
}

// Where each magazine's text is in the site torvex-tool export writes of the
// same source: the site's top for one magazine; in a collection the folder
// export gives it, found as export finds them.
void LinkText(std::vector<Magazine>& magazines, const fs::path& source, const std::string& textSite) {
  bool collection = false;
  const std::vector<MagazineSource> sources = MagazinesAt(source.string(), collection);
  std::vector<std::string> taken;
  std::vector<std::pair<std::string, std::string>> folders;  // magazine name, its folder in the export
  for (const MagazineSource& s : sources) folders.emplace_back(s.name, collection ? SiteFolderName(s.name, taken) : "");
  // The magazine's folder is one below the reader's site's top.
  const std::string top = SiteAddressFrom(textSite, 1);
  for (Magazine& magazine : magazines) {
    if (!collection) {
      magazine.text = top;
      continue;
    }
    const auto found = std::find_if(folders.begin(), folders.end(),
                                     [&](const auto& folder) { return folder.first == magazine.folder; });
    // Export names its folders with letters, digits, ".", "_" and "-" only.
    if (found != folders.end()) magazine.text = top + found->second + "/";
  }
}

}  // namespace

WebSite WriteWebSite(const fs::path& readerDir, const fs::path& source, const fs::path& outDir,
                     const std::string& settingsRecord, const std::string& textSite) {
  std::error_code ec;
  if (!fs::is_directory(source, ec)) throw std::runtime_error(source.string() + " is not a folder");
  std::vector<Magazine> magazines;
  WebSite site;
  if (IsMagazine(source)) {
    magazines.push_back(ReadMagazine(source, FolderName(source), site.leftOut));
  } else {
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(source, ec)) {
      if (entry.symlink_status(ec).type() == fs::file_type::directory && IsMagazine(entry.path())) {
        folders.push_back(entry.path());
      }
    }
    std::sort(folders.begin(), folders.end());
    for (const auto& folder : folders) {
      magazines.push_back(ReadMagazine(folder, folder.filename().string(), site.leftOut));
    }
  }
  if (magazines.empty()) {
    throw std::runtime_error(source.string() + " holds no magazine (no TORVEX.002 in it or in its folders)");
  }
  if (!settingsRecord.empty()) {
    for (Magazine& magazine : magazines) PresetSettings(magazine, settingsRecord);
  }
  if (!textSite.empty()) LinkText(magazines, source, textSite);
  std::vector<File> reader;
  for (const char* name : kReaderFiles) {
    if (!fs::is_regular_file(readerDir / name, ec)) {
      throw std::runtime_error("no web reader in " + readerDir.string() + " (" + name +
                               " is missing; scripts/build-web.sh builds it, --reader names its folder)");
    }
    reader.push_back({name, ReadWholeFile(readerDir / name)});
  }

  fs::create_directories(outDir, ec);
  if (ec) throw std::runtime_error("cannot make " + outDir.string() + ": " + ec.message());
  for (const File& file : reader) WriteServed(outDir / file.name, file.bytes);
  for (const Magazine& magazine : magazines) {
    const fs::path dir = outDir / magazine.folder;
    fs::create_directories(dir, ec);
    if (ec) throw std::runtime_error("cannot make " + dir.string() + ": " + ec.message());
    for (const File& file : magazine.files) {
      WriteServed(dir / file.name, file.bytes);
      site.files += 1;
      site.bytes += file.bytes.size();
    }
    if (!magazine.titlePicture.empty()) WriteFileAtomically(dir / kTitlePicture, magazine.titlePicture);
    WriteServed(dir / "magazine.json", Manifest(magazine));
    site.magazines.push_back(magazine.folder);
  }
  WriteServed(outDir / "magazines.json", FolderList(magazines));
  return site;
}

int WebCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Arguments a = Split(args, {}, {"--reader", "--settings", "--text"});
  Expect(a, 2, "web [--reader DIR] [--settings LIST] [--text URL] MAGAZINE OUTDIR");
  const std::string reader = a.Has("--reader") ? a.options.at("--reader") : std::string("build-web");
  const std::string record = a.Has("--settings") ? SettingsRecord(a.options.at("--settings")) : std::string();
  const std::string text = a.Has("--text") ? a.options.at("--text") : std::string();
  if (a.Has("--text") && !IsSiteAddress(text)) {
    throw UsageError("--text takes the address of the site torvex-tool export wrote (relative to OUTDIR, or "
                     "http(s)://...), not \"" + text + "\"");
  }
  const WebSite site = WriteWebSite(reader, a.operands[0], a.operands[1], record, text);
  for (const std::string& note : site.leftOut) err << "torvex-tool web: " << note << "\n";
  out << a.operands[1] << ": web site of " << site.magazines.size() << " magazine(s) (";
  for (size_t i = 0; i < site.magazines.size(); ++i) out << (i ? ", " : "") << site.magazines[i];
  out << "), " << site.files << " files, " << site.bytes << " bytes\n";
  return 0;
}

}  // namespace tools
