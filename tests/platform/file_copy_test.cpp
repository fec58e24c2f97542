// Copying one open file to another: every byte, at the positions the two
// descriptors stand at, whichever way the host moves them (through a pipe
// of ours for big files on the file systems that only move bytes, the
// kernel's copy_file_range, a buffer), and the errno of a write that fails.
#include "platform/file_copy.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace zolt {
namespace {

namespace fs = std::filesystem;

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string random_bytes(std::mt19937& random, std::size_t size) {
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// A fresh folder in the temporary folder, or in /dev/shm (a tmpfs) where
// there is one.
class Folder {
 public:
  explicit Folder(const fs::path& base) {
    std::string pattern = (base / "zolt_copy_XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~Folder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::vector<fs::path> folders_to_try() {
  std::vector<fs::path> bases = {fs::temp_directory_path()};
  std::error_code ec;
  if (fs::is_directory("/dev/shm", ec)) bases.emplace_back("/dev/shm");
  return bases;
}

TEST(FileCopy, EveryByteArrivesFromEachPositionOntoEachPosition) {
  constexpr std::size_t MiB = 1 << 20;
  struct Case {
    std::size_t size;        // of the source
    std::size_t in_at;       // where the source is read from
    std::size_t out_has;     // bytes the target holds already; written after out_at
    std::size_t out_at;
    long long hint;          // the size hint given (-1: none)
  };
  std::mt19937 random(26);
  std::vector<Case> cases = {
      {0, 0, 0, 0, 0},
      {1, 0, 0, 0, 1},
      {4 * MiB - 1, 0, 0, 0, 4 * MiB - 1},
      {4 * MiB, 0, 0, 0, 4 * MiB},
      {4 * MiB + 1, 0, 0, 0, 4 * MiB + 1},
      {5 * MiB + 12345, 0, 0, 0, -1},
      {5 * MiB + 12345, 777, 3 * MiB, 1000, 5 * MiB + 12345},   // over part of what the target held
      {9 * MiB, 0, 0, 0, 5 * MiB},                              // the file grew after its size was taken
      {6 * MiB + 3, 0, 0, 0, 7 * MiB},                          // or shrank
  };
  for (int i = 0; i < 3; ++i) {
    const std::size_t size = 4 * MiB + random() % (4 * MiB);
    cases.push_back({size, random() % 5000, random() % 2 ? random() % MiB : 0, 0, static_cast<long long>(size)});
    cases.back().out_at = cases.back().out_has == 0 ? 0 : random() % cases.back().out_has;
  }
  for (const fs::path& base : folders_to_try()) {
    Folder folder(base);
    ASSERT_FALSE(folder.path().empty());
    for (const Case& c : cases) {
      SCOPED_TRACE(base.string() + ": " + std::to_string(c.size) + " bytes from " + std::to_string(c.in_at) +
                   " onto " + std::to_string(c.out_at) + " of " + std::to_string(c.out_has) + ", hint " +
                   std::to_string(c.hint));
      const std::string source = random_bytes(random, c.size);
      const std::string held = random_bytes(random, c.out_has);
      write_file(folder.path() + "/in", source);
      write_file(folder.path() + "/out", held);
      const int in = ::open((folder.path() + "/in").c_str(), O_RDONLY | O_CLOEXEC);
      const int out = ::open((folder.path() + "/out").c_str(), O_WRONLY | O_CLOEXEC);
      ASSERT_GE(in, 0);
      ASSERT_GE(out, 0);
      ASSERT_EQ(::lseek(in, static_cast<off_t>(c.in_at), SEEK_SET), static_cast<off_t>(c.in_at));
      ASSERT_EQ(::lseek(out, static_cast<off_t>(c.out_at), SEEK_SET), static_cast<off_t>(c.out_at));
      const CopyOutcome done = copy_descriptor(in, out, false, c.hint);
      ::close(in);
      ::close(out);
      EXPECT_EQ(done.error, 0);
      EXPECT_EQ(done.bytes, c.size - c.in_at);
      std::string expected = held;
      expected.resize(std::max(held.size(), c.out_at + c.size - c.in_at));
      expected.replace(c.out_at, c.size - c.in_at, source, c.in_at, std::string::npos);
      EXPECT_TRUE(read_all(folder.path() + "/out") == expected);   // not printed: megabytes
    }
  }
}

TEST(FileCopy, OntoAFileOpenedToAppendEveryByteGoesAtItsEnd) {
  std::mt19937 random(6);
  for (const fs::path& base : folders_to_try()) {
    SCOPED_TRACE(base.string());
    Folder folder(base);
    const std::string source = random_bytes(random, (5 << 20) + 99);
    write_file(folder.path() + "/in", source);
    write_file(folder.path() + "/out", "already\r\n");
    const int in = ::open((folder.path() + "/in").c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open((folder.path() + "/out").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    const CopyOutcome done = copy_descriptor(in, out, false, static_cast<long long>(source.size()));
    ::close(in);
    ::close(out);
    EXPECT_EQ(done.error, 0);
    EXPECT_EQ(done.bytes, source.size());
    EXPECT_TRUE(read_all(folder.path() + "/out") == "already\r\n" + source);
  }
}

// A write that the file-size limit stops part way: its errno, as a write
// failure, with the bytes that did get written. Run in a child process,
// which takes the limit; its exit status says what went wrong.
constexpr long long kSizeLimit = (5 << 20) + 3;

int copy_under_a_size_limit(const std::string& folder) {
  ::signal(SIGXFSZ, SIG_IGN);
  rlimit size_limit{};
  size_limit.rlim_cur = size_limit.rlim_max = static_cast<rlim_t>(kSizeLimit);
  if (::setrlimit(RLIMIT_FSIZE, &size_limit) != 0) return 10;
  const int in = ::open((folder + "/in").c_str(), O_RDONLY | O_CLOEXEC);
  const int out = ::open((folder + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const CopyOutcome done = copy_descriptor(in, out, false, 8 << 20);
  if (done.error != EFBIG) return 1;
  if (done.reading) return 2;
  if (done.bytes != static_cast<std::uint64_t>(kSizeLimit)) return 3;
  if (fs::file_size(folder + "/out") != static_cast<std::uintmax_t>(kSizeLimit)) return 4;
  return 0;
}

TEST(FileCopy, AWriteStoppedPartWayGivesItsErrnoAndTheBytesWritten) {
  for (const fs::path& base : folders_to_try()) {
    SCOPED_TRACE(base.string());
    Folder folder(base);
    write_file(folder.path() + "/in", std::string(8 << 20, 'x'));
    EXPECT_EXIT(::_exit(copy_under_a_size_limit(folder.path())), testing::ExitedWithCode(0), "");
  }
}

}  // namespace
}  // namespace zolt
