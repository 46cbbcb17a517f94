// SPDX-License-Identifier: MIT
// The settings record at the end of the program file: recognition, reading,
// overwriting in place, appending, and silence on every failure.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "setup/settings_record.h"
#include "support/test_support.h"

namespace {

using setup::kInitialSettings;
using setup::SoundSettings;
using testing_support::ReadFileBytes;
using testing_support::TempDir;

bool operator==(const SoundSettings& a, const SoundSettings& b) {
  return a.deviceIndex == b.deviceIndex && a.portIndex == b.portIndex && a.irqIndex == b.irqIndex &&
         a.dmaIndex == b.dmaIndex && a.frequency == b.frequency && a.volume == b.volume;
}

std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

// Stands in for the executable part and the picture in front of the record.
std::string ProgramBody() {
  std::string body(40000, '\0');
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7 + 3);
  return body;
}

// The example of the record's description: no device, port row 2, IRQ row 3,
// DMA row 2, 44 kHz, volume 128.
const std::string kExampleRecord = Bytes({0x0C, 'S', 'E', 'T', 'U', 'P', '!', 1, 2, 3, 2, 0x2C, 0x80});
const SoundSettings kExampleSettings{1, 2, 3, 2, 44000, 128};

// Makes a file unwritable: without write permission, and, for a user whose
// privileges ignore permissions, also immutable for as long as the object lives.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::string& path) : path_(path) {
    using std::filesystem::perms;
    std::filesystem::permissions(path, perms::owner_read | perms::group_read | perms::others_read);
    int fd = open(path.c_str(), O_RDWR);
    if (fd < 0) {
      readOnly_ = true;
      return;
    }
    close(fd);
    fd = open(path.c_str(), O_RDONLY);
    int flags = 0;
    if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags |= FS_IMMUTABLE_FL;
      immutable_ = readOnly_ = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
  }
  ~ReadOnlyFile() {
    if (!immutable_) return;
    const int fd = open(path_.c_str(), O_RDONLY);
    int flags = 0;
    if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags &= ~FS_IMMUTABLE_FL;
      ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    close(fd);
  }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  bool readOnly() const { return readOnly_; }

 private:
  std::string path_;
  bool readOnly_ = false;
  bool immutable_ = false;
};

class SettingsRecord : public ::testing::Test {
 protected:
  void SetUp() override { setup::ResetSettings(); }
  std::string Program(const std::string& tail) { return dir.Write("TORVEX.EXE", ProgramBody() + tail).string(); }
  TempDir dir;
};

TEST_F(SettingsRecord, NoRecordThenFirstWriteAppendsAndSecondOverwrites) {
  const std::string path = Program("");
  setup::ReadSetupRecord(path);
  EXPECT_TRUE(setup::Settings() == kInitialSettings);

  setup::WriteSetupRecord(path);
  std::string bytes = ReadFileBytes(path);
  ASSERT_EQ(bytes.size(), ProgramBody().size() + 13);
  EXPECT_EQ(bytes.substr(0, ProgramBody().size()), ProgramBody());
  EXPECT_EQ(bytes.substr(ProgramBody().size()), Bytes({12, 'S', 'E', 'T', 'U', 'P', '!', 1, 1, 1, 1, 22, 255}));

  setup::Settings() = SoundSettings{5, 6, 7, 6, 44000, 1};
  setup::WriteSetupRecord(path);
  bytes = ReadFileBytes(path);
  ASSERT_EQ(bytes.size(), ProgramBody().size() + 13);
  EXPECT_EQ(bytes.substr(0, ProgramBody().size()), ProgramBody());
  EXPECT_EQ(bytes.substr(ProgramBody().size()), Bytes({12, 'S', 'E', 'T', 'U', 'P', '!', 5, 6, 7, 6, 44, 1}));

  setup::ResetSettings();
  setup::ReadSetupRecord(path);
  EXPECT_TRUE((setup::Settings() == SoundSettings{5, 6, 7, 6, 44000, 1}));
}

TEST_F(SettingsRecord, ReadsTheExampleAndStoresFrequenciesInKilohertz) {
  const std::string path = Program(kExampleRecord);
  setup::ReadSetupRecord(path);
  EXPECT_TRUE(setup::Settings() == kExampleSettings);

  setup::Settings().frequency = 22000;
  setup::WriteSetupRecord(path);
  const std::string bytes = ReadFileBytes(path);
  ASSERT_EQ(bytes.size(), ProgramBody().size() + 13);
  EXPECT_EQ(static_cast<uint8_t>(bytes[bytes.size() - 2]), 0x16);
  setup::ResetSettings();
  setup::Settings().frequency = 10000;
  setup::ReadSetupRecord(path);
  EXPECT_EQ(setup::Settings().frequency, 22000);
}

TEST_F(SettingsRecord, LengthByteFromSixUpIsRecognised) {
  for (int length : {0, 5, 6, 12, 13, 255}) {
    SCOPED_TRACE(length);
    const bool recognised = length >= 6;
    std::string record = kExampleRecord;
    record[0] = static_cast<char>(length);
    const std::string path = Program(record);

    setup::ResetSettings();
    setup::ReadSetupRecord(path);
    EXPECT_TRUE(setup::Settings() == (recognised ? kExampleSettings : kInitialSettings));

    setup::WriteSetupRecord(path);
    const std::string bytes = ReadFileBytes(path);
    const size_t body = ProgramBody().size();
    ASSERT_EQ(bytes.size(), body + (recognised ? 13 : 26));
    // An unrecognised tail stays in place and the new record follows it.
    if (!recognised) {
      EXPECT_EQ(bytes.substr(body, 13), record);
    }
    EXPECT_EQ(static_cast<uint8_t>(bytes[bytes.size() - 13]), 12);
  }
}

// Fields outside the option tables are rejected as a whole; the record is
// still recognised, so a write goes over it.
TEST_F(SettingsRecord, RecordWithFieldsOutsideTheTablesIsIgnoredAndOverwritten) {
  struct Case {
    int offset;
    int value;
  };
  const Case cases[] = {{7, 0}, {7, 6}, {8, 0}, {8, 7}, {9, 0}, {9, 8}, {10, 0}, {10, 7}, {11, 9}, {11, 45}, {11, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "byte " << c.offset << " = " << c.value);
    std::string record = kExampleRecord;
    record[c.offset] = static_cast<char>(c.value);
    const std::string path = Program(record);
    setup::ResetSettings();
    setup::ReadSetupRecord(path);
    EXPECT_TRUE(setup::Settings() == kInitialSettings);
    setup::WriteSetupRecord(path);
    const std::string bytes = ReadFileBytes(path);
    ASSERT_EQ(bytes.size(), ProgramBody().size() + 13);
    EXPECT_EQ(bytes.substr(ProgramBody().size()), Bytes({12, 'S', 'E', 'T', 'U', 'P', '!', 1, 1, 1, 1, 22, 255}));
  }
  // The edges of every table are accepted.
  const std::string path = Program(Bytes({12, 'S', 'E', 'T', 'U', 'P', '!', 5, 6, 7, 6, 10, 0}));
  setup::ReadSetupRecord(path);
  EXPECT_TRUE((setup::Settings() == SoundSettings{5, 6, 7, 6, 10000, 0}));
}

// A program file that may only be read is read, and silently not written.
TEST_F(SettingsRecord, ReadOnlyProgramFileIsReadButNotWritten) {
  const std::string path = Program(kExampleRecord);
  const ReadOnlyFile readOnly(path);
  if (!readOnly.readOnly()) GTEST_SKIP() << "this user can write to any file here";
  testing::internal::CaptureStdout();
  setup::ReadSetupRecord(path);
  EXPECT_TRUE(setup::Settings() == kExampleSettings);
  setup::Settings().volume = 99;
  setup::WriteSetupRecord(path);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(ReadFileBytes(path), ProgramBody() + kExampleRecord);
}

// A disk that fills up part way through the append: the file is put back as
// it was, so that no piece of a record stays in front of the next one.
TEST_F(SettingsRecord, FullDiskLeavesTheProgramFileAsItWas) {
  testing_support::SmallTmpfs disk(64 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  struct Case {
    const char* what;
    std::string tail;
  };
  const Case cases[] = {{"no record: the append fails after 6 bytes", ""},
                        {"an unrecognised tail: the same", Bytes({5, 'S', 'E', 'T', 'U', 'P', '!', 1, 1, 1, 1, 22, 9})}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(disk.path() / "filler");
    // Six bytes free in the program file's last block, none anywhere else.
    std::string program(2 * 4096 - 6 - c.tail.size(), 'P');
    program += c.tail;
    const auto path = disk.path() / "TORVEX.EXE";
    testing_support::TempDir scratch;
    std::filesystem::copy_file(scratch.Write("p", program), path, std::filesystem::copy_options::overwrite_existing);
    disk.Fill();
    setup::WriteSetupRecord(path.string());
    EXPECT_EQ(ReadFileBytes(path), program);
  }
  // With room again the record goes on in one piece.
  std::filesystem::remove(disk.path() / "filler");
  const auto path = (disk.path() / "TORVEX.EXE").string();
  const std::string before = ReadFileBytes(path);
  setup::WriteSetupRecord(path);
  EXPECT_EQ(ReadFileBytes(path), before + Bytes({12, 'S', 'E', 'T', 'U', 'P', '!', 1, 1, 1, 1, 22, 255}));
}

// Sizes are 64-bit: a file beyond the reach of 32-bit offsets has no record
// that could be found, and none is written, neither at its end nor at its
// size cut to 32 bits.
TEST_F(SettingsRecord, FileTooLargeForThirtyTwoBitOffsetsIsNeitherReadNorWritten) {
  const uint64_t size = (uint64_t{1} << 32) + 200;
  const std::string path = (dir.path() / "TORVEX.EXE").string();
  {
    std::ofstream out(path, std::ios::binary);
    out.seekp(static_cast<std::streamoff>(size - 13));
    out.write(kExampleRecord.data(), 13);
  }
  ASSERT_EQ(std::filesystem::file_size(path), size);
  setup::ReadSetupRecord(path);
  EXPECT_TRUE(setup::Settings() == kInitialSettings);
  setup::WriteSetupRecord(path);
  EXPECT_EQ(std::filesystem::file_size(path), size);
  std::ifstream in(path, std::ios::binary);
  std::string head(256, 'x');
  in.read(head.data(), 256);
  EXPECT_EQ(head, std::string(256, '\0'));
  std::string tail(13, 'x');
  in.seekg(static_cast<std::streamoff>(size - 13));
  in.read(tail.data(), 13);
  EXPECT_EQ(tail, kExampleRecord);
}

TEST_F(SettingsRecord, MissingOrTinyProgramFileIsHandledSilently) {
  const std::string missing = (dir.path() / "NOPE.EXE").string();
  testing::internal::CaptureStdout();
  setup::ReadSetupRecord(missing);
  setup::WriteSetupRecord(missing);
  EXPECT_FALSE(std::filesystem::exists(missing));

  // Shorter than a record: nothing to read, and a write appends.
  const std::string tiny = dir.Write("TINY.EXE", "MZ").string();
  setup::Settings().volume = 42;
  setup::ReadSetupRecord(tiny);
  EXPECT_EQ(setup::Settings().volume, 42);
  setup::WriteSetupRecord(tiny);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(ReadFileBytes(tiny), "MZ" + Bytes({12, 'S', 'E', 'T', 'U', 'P', '!', 1, 1, 1, 1, 22, 42}));
}

}  // namespace
