// The drives of the fuzz targets that work on files: a temporary host
// folder holding drive C (a few folders, files, batch files, a program and
// a link that points out of the drive), a floppy drive B without a medium,
// and beside the drives a folder "outside" that no DOS path may reach.
// reset() puts the environment and the working directory back and makes a
// fresh Dos, and lays drive C out again when the last input may have
// written to it, so that no input leaves anything for the next one;
// contained() tells whether the outside folder is as it was.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos.h"
#include "platform/drives.h"

namespace zolt::fuzz {

class DriveFixture {
 public:
  // read_only: drive C is a write-protected floppy (nothing can be made).
  explicit DriveFixture(bool read_only) : read_only_(read_only) {
    std::string pattern = (std::filesystem::temp_directory_path() / "zolt_fuzz_XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    root_ = pattern;
    write(root_ + "/outside/SECRET.TXT", "secret");
    // No host program search and no variables of the host: the DOS
    // environment starts empty for every input.
    ::clearenv();
  }
  ~DriveFixture() {
    dos_.reset();
    std::error_code ec;
    if (::chdir("/") != 0) return;
    std::filesystem::permissions(drive_c(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(root_, ec);
  }
  DriveFixture(const DriveFixture&) = delete;
  DriveFixture& operator=(const DriveFixture&) = delete;

  const std::string& root() const { return root_; }
  std::string drive_c() const { return root_ + "/C"; }

  // written: whether the input about to run may write to drive C.
  Dos& reset(bool written) {
    dos_.reset();
    ::clearenv();
    if (!laid_out_) lay_out();
    laid_out_ = !written;
    if (::chdir(drive_c().c_str()) != 0) std::abort();
    std::string error;
    const std::string value = "C=" + drive_c() + (read_only_ ? ",fd" : "") + ";B=" + root_ + "/B,fd";
    auto map = DriveMap::parse(value, "/", error);
    if (!map) std::abort();
    dos_ = std::make_unique<Dos>(std::move(*map));
    return *dos_;
  }

 private:
  void lay_out() {
    std::error_code ec;
    std::filesystem::permissions(drive_c(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(drive_c(), ec);
    std::filesystem::create_directories(drive_c() + "/MENU/SUB");
    write(drive_c() + "/MENU/X.CFG", "line 1\r\nline 2\r\n\x1a");
    write(drive_c() + "/README.TXT", "text\r\n");
    write(drive_c() + "/\xe8\xa1\xa8.TXT", "named with a character whose second byte is 5Ch\r\n");
    write(drive_c() + "/SUB.BAT", "@ECHO SUB %1 %2\r\nCALL NEXT %0\r\nECHO back in SUB\r\n");
    write(drive_c() + "/NEXT.BAT", "ECHO next %1\r\nIF \"%1\"==\"SUB\" ECHO called\r\n");
    write(drive_c() + "/PROG.EXE", "program");
    ::chmod((drive_c() + "/PROG.EXE").c_str(), 0755);
    std::filesystem::create_symlink(root_ + "/outside", drive_c() + "/OUT", ec);
    if (read_only_) ::chmod(drive_c().c_str(), 0555);
  }

 public:
  // The outside folder still holds its one file, unchanged.
  bool contained() const {
    std::error_code ec;
    std::size_t entries = 0;
    for (auto it = std::filesystem::directory_iterator(root_ + "/outside", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
      ++entries;
    }
    std::ifstream in(root_ + "/outside/SECRET.TXT", std::ios::binary);
    std::string text;
    std::getline(in, text);
    return !ec && entries == 1 && text == "secret";
  }

  // The working directory lies inside drive C.
  bool inside_drive() const {
    std::error_code ec;
    const std::string cwd = std::filesystem::current_path(ec).string();
    return !ec && (cwd == drive_c() || cwd.rfind(drive_c() + "/", 0) == 0);
  }

 private:
  static void write(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
  }

  bool read_only_;
  bool laid_out_ = false;
  std::string root_;
  std::unique_ptr<Dos> dos_;
};

}  // namespace zolt::fuzz
