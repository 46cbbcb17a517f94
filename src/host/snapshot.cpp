// SPDX-License-Identifier: MIT
// Screenshots as PNG files through libpng.
#include "host/snapshot.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace host {

namespace {

// The eight bytes a PNG file starts with, compared against the file's start by
// ReplaceableBySnapshot.
constexpr std::array<uint8_t, 8> kPngSignature{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// Together with the lines below, the only size and format that count as an earlier snapshot: 720
// wide, 480 or 400 high, 8-bit depth, colour type 2 (RGB).
constexpr uint32_t kSnapshotWidth = 720;
constexpr uint32_t kSnapshotHeights[] = {480, 400};
constexpr uint8_t kBitDepth = 8, kColourTypeRgb = 2;

// Reads four bytes most significant first, as PNG stores its numbers, so 00 00 00 0D gives 13.
uint32_t BigEndian32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         p[3];
}

// Keeps the low three bytes of each word in R, G, B order, so 0xFF102030 becomes 0x10, 0x20, 0x30.
std::vector<uint8_t> Rgb(const uint32_t* pixels, int width, int height) {
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
    rgb[3 * i] = static_cast<uint8_t>(pixels[i] >> 16);
    rgb[3 * i + 1] = static_cast<uint8_t>(pixels[i] >> 8);
    rgb[3 * i + 2] = static_cast<uint8_t>(pixels[i]);
  }
  return rgb;
}

// The zeroed struct with its version set is what libpng's simplified writer takes; RGB matches the
// three-byte pixels from Rgb.
png_image Header(int width, int height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  return image;
}

}  // namespace

bool ReplaceableBySnapshot(const std::string& path) {
  struct stat info;
  // lstat judges a symbolic link itself, not what it points to; a missing path is replaceable, and
  // any other failure is not.
  if (lstat(path.c_str(), &info) != 0) return errno == ENOENT;
  if (!S_ISREG(info.st_mode)) return false;
  // The signature, then the IHDR chunk: length 13, width, height, depth, colour type.
  uint8_t head[8 + 8 + 13];
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  // A file shorter than the 29 bytes of signature and header is kept.
  const bool read = std::fread(head, 1, sizeof head, f) == sizeof head;
  std::fclose(f);
  if (!read || std::memcmp(head, kPngSignature.data(), kPngSignature.size()) != 0) return false;
  // The header's fields lie at 8 (length), 12 (type), 16 (width), 20 (height), 24 (bit depth) and
  // 25 (colour type).
  if (BigEndian32(head + 8) != 13 || std::memcmp(head + 12, "IHDR", 4) != 0) return false;
  const uint32_t height = BigEndian32(head + 20);
  return BigEndian32(head + 16) == kSnapshotWidth &&
         (height == kSnapshotHeights[0] || height == kSnapshotHeights[1]) && head[24] == kBitDepth &&
         head[25] == kColourTypeRgb;
}

namespace {

// Why libpng could not write: for a stream that failed (a full disk) the
// system's reason, where libpng says only "Write Error".
std::string WriteFault(const png_image& image, std::FILE* file) {
  // Taken first, before any later call can change errno.
  const int error = errno;
  // libpng's own message is used when the stream shows no error or errno is zero.
  return std::ferror(file) != 0 && error != 0 ? std::strerror(error) : image.message;
}

}  // namespace

bool WritePng(const std::string& path, const uint32_t* pixels, int width, int height, std::string& error) {
  const std::vector<uint8_t> rgb = Rgb(pixels, width, height);
  // Written beside the target and renamed over it: a full disk leaves the
  // old file whole, and a link in the target's place is replaced, not followed.
  std::string temporary = path + ".XXXXXX";
  // mkstemp fills in the XXXXXX in place and creates the file exclusively.
  const int fd = mkstemp(temporary.data());
  std::FILE* file = fd >= 0 ? fdopen(fd, "wb") : nullptr;
  if (file == nullptr) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    return false;
  }
  // Widens mkstemp's owner-only mode to the 0644 that WriteNewPng uses.
  fchmod(fd, 0644);
  png_image image = Header(width, height);
  const bool encoded = png_image_write_to_stdio(&image, file, 0, rgb.data(), width * 3, nullptr) != 0;
  const std::string message = encoded ? "" : WriteFault(image, file);
  png_image_free(&image);
  // Data stdio still buffers could fail to reach the disk, so flush and close are both checked
  // before the rename.
  const bool flushed = std::fflush(file) == 0;
  // fclose may overwrite errno, so the flush's reason is kept.
  const int flushError = errno;
  const bool closed = std::fclose(file) == 0;
  // The target is replaced only by a complete, flushed and closed file; on any failure the
  // temporary file is removed, and the old file stays.
  if (!encoded || !flushed || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
    error = "cannot write " + path + ": " + (!encoded ? message : std::strerror(flushed ? errno : flushError));
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

bool WriteNewPng(const std::string& path, const uint32_t* pixels, int width, int height, bool& existed,
                 std::string& error) {
  // O_EXCL fails with EEXIST for anything already at the path, a symbolic link included.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  // Set on every call, and true only when the name was taken.
  existed = fd < 0 && errno == EEXIST;
  if (fd < 0) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    close(fd);
    // The file was created by this call, so removing it removes nothing older.
    unlink(path.c_str());
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  const std::vector<uint8_t> rgb = Rgb(pixels, width, height);
  png_image image = Header(width, height);
  const bool written = png_image_write_to_stdio(&image, file, 0, rgb.data(), width * 3, nullptr) != 0;
  const std::string message = written ? "" : WriteFault(image, file);
  const bool closed = std::fclose(file) == 0;
  // On failure the partial file is removed, so the name is not left taken.
  if (!written || !closed) {
    error = "cannot write " + path + ": " + (written ? std::strerror(errno) : message);
    png_image_free(&image);
    unlink(path.c_str());
    return false;
  }
  return true;
}

}  // namespace host
