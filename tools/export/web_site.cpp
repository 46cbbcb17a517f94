// SPDX-License-Identifier: MIT
#include "export/web_site.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "common/arguments.h"
#include "common/output_file.h"
#include "export/issue_json.h"
#include "export/magazine_files.h"
#include "machine/dos_file.h"

namespace tools {

namespace {

namespace fs = std::filesystem;

constexpr const char* kReaderFiles[] = {"index.html", "torvex.js", "torvex.wasm"};

struct File {
  std::string name;
  std::string bytes;
};

struct Magazine {
  std::string folder;
  std::vector<File> files;
};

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
  Magazine magazine{std::move(folder), {}};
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
  return magazine;
}

std::string Manifest(const Magazine& magazine) {
  std::ostringstream json;
  json << "{\"files\": [";
  for (size_t i = 0; i < magazine.files.size(); ++i) {
    json << (i ? ",\n  " : "\n  ") << "{\"name\": " << JsonString(magazine.files[i].name)
         << ", \"size\": " << magazine.files[i].bytes.size() << "}";
  }
  json << "\n]}\n";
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

}  // namespace

WebSite WriteWebSite(const fs::path& readerDir, const fs::path& source, const fs::path& outDir) {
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
  for (const File& file : reader) WriteFileAtomically(outDir / file.name, file.bytes);
  for (const Magazine& magazine : magazines) {
    const fs::path dir = outDir / magazine.folder;
    fs::create_directories(dir, ec);
    if (ec) throw std::runtime_error("cannot make " + dir.string() + ": " + ec.message());
    for (const File& file : magazine.files) {
      WriteFileAtomically(dir / file.name, file.bytes);
      site.files += 1;
      site.bytes += file.bytes.size();
    }
    WriteFileAtomically(dir / "magazine.json", Manifest(magazine));
    site.magazines.push_back(magazine.folder);
  }
  WriteFileAtomically(outDir / "magazines.json", FolderList(magazines));
  return site;
}

int WebCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Arguments a = Split(args, {}, {"--reader"});
  Expect(a, 2, "web [--reader DIR] MAGAZINE OUTDIR");
  const std::string reader = a.Has("--reader") ? a.options.at("--reader") : std::string("build-web");
  const WebSite site = WriteWebSite(reader, a.operands[0], a.operands[1]);
  for (const std::string& note : site.leftOut) err << "torvex-tool web: " << note << "\n";
  out << a.operands[1] << ": web site of " << site.magazines.size() << " magazine(s) (";
  for (size_t i = 0; i < site.magazines.size(); ++i) out << (i ? ", " : "") << site.magazines[i];
  out << "), " << site.files << " files, " << site.bytes << " bytes\n";
  return 0;
}

}  // namespace tools
