// SPDX-License-Identifier: MIT
#include "export/published_files.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "export/magazine_files.h"
#include "export/output_folder.h"
#include "library/sha256.h"

namespace tools {

namespace {

namespace fs = std::filesystem;

// Size of the heap buffer used both for copies and for zip members: 256 KiB.
constexpr size_t kChunk = 256 * 1024;

// A descriptor that is closed however its scope is left.
struct Descriptor {
  // Takes ownership of fd; a negative value means there is nothing to close.
  explicit Descriptor(int fd_) : fd(fd_) {}
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int fd;
};

[[noreturn]] void CannotWrite(const fs::path& path, int error) {
  // An error of 0 comes from a write that accepted no bytes and is reported as ENOSPC.
  throw OutputError("cannot write " + path.string() + ": " + std::strerror(error ? error : ENOSPC));
}

// A new file in the site, 0666 less the umask.
int CreateOutput(const fs::path& path) {
  // O_TRUNC empties a file already at that path instead of failing.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) CannotWrite(path, errno);
  return fd;
}

void WriteAll(int fd, const char* bytes, size_t count, const fs::path& path) {
  // write may accept fewer bytes than asked: the loop continues from where it stopped, retries on
  // EINTR, and treats a write of 0 bytes as a lack of space.
  while (count > 0) {
    const ssize_t n = write(fd, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) CannotWrite(path, n < 0 ? errno : 0);
    bytes += n;
    count -= static_cast<size_t>(n);
  }
}

// The zip's bytes go to the file and through the digest on their way.
struct ZipOutput {
  fs::path path;
  int fd = -1;
  library::Sha256 digest;
  uint64_t size = 0;
};

// libarchive's write callback. It returns count only once every byte is in the file; on failure it
// records errno for ArchiveProblem and returns -1.
la_ssize_t WriteZipBytes(archive* zip, void* data, const void* bytes, size_t count) {
  auto* out = static_cast<ZipOutput*>(data);
  const auto* text = static_cast<const char*>(bytes);
  for (size_t done = 0; done < count;) {
    const ssize_t n = write(out->fd, text + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : ENOSPC;
      archive_set_error(zip, error, "%s", std::strerror(error));
      return -1;
    }
    done += static_cast<size_t>(n);
  }
  // The digest and size are updated only after the bytes are written, so they always describe the
  // bytes in the file.
  out->digest.Update(text, count);
  out->size += count;
  return static_cast<la_ssize_t>(count);
}

// What libarchive says went wrong.
std::string ArchiveProblem(archive* zip) {
  const char* text = archive_error_string(zip);
  // libarchive may have no message to give, so a generic one is used.
  return text != nullptr ? text : "libarchive failed";
}

}  // namespace

std::time_t ModifiedTime(const fs::path& path) {
  struct stat info {};
  // stat follows links; a file that cannot be examined gives 0.
  return stat(path.c_str(), &info) == 0 ? info.st_mtime : 0;
}

PublishedFile PublishBytes(std::string_view bytes, const fs::path& site, const std::string& path) {
  const Descriptor out(CreateOutput(site / path));
  WriteAll(out.fd, bytes.data(), bytes.size(), site / path);
  // The digest is taken over the bytes in memory, which match the file, because WriteAll either
  // writes them all or throws.
  return {path, bytes.size(), library::Sha256Hex(bytes)};
}

PublishedFile PublishCopy(const fs::path& source, const fs::path& site, const std::string& path) {
  // The source is opened before the output is created, so a source that cannot be read throws
  // before anything is made at site/path.
  const Descriptor in(OpenMagazineFile(source));
  const Descriptor out(CreateOutput(site / path));
  library::Sha256 digest;
  uint64_t size = 0;
  std::unique_ptr<char[]> buffer(new char[kChunk]);
  // The loop ends when ReadSome gives 0; each chunk goes through the digest before it is written.
  while (const size_t n = ReadSome(in.fd, buffer.get(), kChunk)) {
    digest.Update(buffer.get(), n);
    WriteAll(out.fd, buffer.get(), n, site / path);
    size += n;
  }
  // size counts the bytes actually copied, not a size taken from the file system.
  return {path, size, digest.Hex()};
}

PublishedFile PublishZip(const std::vector<ZipMember>& members, const fs::path& site, const std::string& path) {
  ZipOutput out;
  out.path = site / path;
  // The file is declared before zip, so archive_write_free runs first, while the descriptor its
  // callback writes to is still open.
  const Descriptor file(CreateOutput(out.path));
  out.fd = file.fd;
  std::unique_ptr<archive, int (*)(archive*)> zip(archive_write_new(), archive_write_free);
  // The message comes from libarchive, which WriteZipBytes fills with errno's text when writing
  // fails.
  const auto fail = [&] { throw OutputError("cannot write " + out.path.string() + ": " + ArchiveProblem(zip.get())); };
  if (zip == nullptr) throw OutputError("cannot write " + out.path.string() + ": out of memory");
  // Blocks of the default 10 KiB would pad the file's end with zeros.
  if (archive_write_set_format_zip(zip.get()) != ARCHIVE_OK ||
      archive_write_zip_set_compression_deflate(zip.get()) != ARCHIVE_OK ||
      archive_write_set_bytes_in_last_block(zip.get(), 1) != ARCHIVE_OK ||
      archive_write_open2(zip.get(), &out, nullptr, WriteZipBytes, nullptr, nullptr) != ARCHIVE_OK) {
    fail();
  }
  std::unique_ptr<char[]> buffer(new char[kChunk]);
  for (const ZipMember& member : members) {
    // The member is opened before its header is written, so a source that cannot be read throws
    // before the zip has an entry for it.
    const Descriptor in(OpenMagazineFile(member.source));
    // A member's size goes into its header first: it is taken from the open
    // file, and a file that shrinks while it is read is an error.
    struct stat info {};
    // fstat on the open descriptor gives the size of the file actually being read, even if the
    // path is replaced meanwhile; a failure here is an input error, not an OutputError.
    if (fstat(in.fd, &info) != 0) throw std::runtime_error(std::string("cannot be read: ") + std::strerror(errno));
    std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(), archive_entry_free);
    archive_entry_set_pathname(entry.get(), member.name.c_str());
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    // Fixed permissions and the given time, with 0 nanoseconds, so the same members give the same
    // entries.
    archive_entry_set_perm(entry.get(), 0644);
    archive_entry_set_mtime(entry.get(), member.modified, 0);
    archive_entry_set_size(entry.get(), info.st_size);
    if (archive_write_header(zip.get(), entry.get()) != ARCHIVE_OK) fail();
    // Exactly st_size bytes are read, in pieces of at most kChunk: 600 KiB is read as 256, 256 and
    // 88 KiB. Bytes added to the file meanwhile are left out.
    for (int64_t left = info.st_size; left > 0;) {
      const size_t n = ReadSome(in.fd, buffer.get(), static_cast<size_t>(std::min<int64_t>(left, kChunk)));
      if (n == 0) throw std::runtime_error("cannot be read: it became shorter while it was read");
      if (archive_write_data(zip.get(), buffer.get(), n) < 0) fail();
      left -= static_cast<int64_t>(n);
    }
  }
  // Closing writes the zip's trailing directory through the callback; only after that are out.size
  // and out.digest those of the whole file.
  if (archive_write_close(zip.get()) != ARCHIVE_OK) fail();
  return {path, out.size, out.digest.Hex()};
}

}  // namespace tools
