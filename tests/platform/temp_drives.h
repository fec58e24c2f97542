// Drives in a fresh temporary host folder for tests of the DOS services.
//
//   zolt::test::TempDrives drives;                 // nothing mapped yet
//   drives.map('C');                               // C = <tmp>/C, created
//   drives.map('A', "fd", false);                  // A = <tmp>/A, a floppy without a medium
//   drives.write("C/MENU/X.CFG", "bytes");         // host side (UTF-8 names)
//   zolt::Dos& dos = drives.dos();                 // working directory: C's root
//
// The working directory of the process and the variables that the DOS
// services touch are put back as they were when the fixture ends.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos.h"
#include "platform/drives.h"

namespace zolt::test {

// Restores the working directory and the named environment variables.
class SavedProcessState {
 public:
  explicit SavedProcessState(std::vector<std::string> names) {
    cwd_ = std::filesystem::current_path().string();
    for (std::string& name : names) {
      const char* value = std::getenv(name.c_str());
      saved_.emplace_back(std::move(name), value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  ~SavedProcessState() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    if (chdir(cwd_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << cwd_;
  }
  SavedProcessState(const SavedProcessState&) = delete;
  SavedProcessState& operator=(const SavedProcessState&) = delete;

 private:
  std::string cwd_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class TempDrives {
 public:
  TempDrives()
      : saved_({"ZOLT_DRIVES", "ZOLT_DOS_PATH", "COMSPEC", "PATH", "ZOLT_TEST_VALUE"}) {
    std::string pattern = (std::filesystem::temp_directory_path() / "zolt_drives_XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
  }
  ~TempDrives() {
    dos_.reset();
    std::error_code ec;
    // Folders made read-only by a test must open again to be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(root_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_directory(ec) && !it->is_symlink(ec)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
      }
    }
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(root_, ec);
  }
  TempDrives(const TempDrives&) = delete;
  TempDrives& operator=(const TempDrives&) = delete;

  const std::string& root() const { return root_; }
  // The host folder of a drive letter (whether mapped or not).
  std::string folder(char letter) const { return root_ + "/" + std::string(1, letter); }
  std::string host(const std::string& relative) const { return root_ + "/" + relative; }

  // Maps letter to <root>/<letter> with a kind ("" = the default).
  void map(char letter, const std::string& kind = "", bool create = true) {
    if (create) std::filesystem::create_directories(folder(letter));
    if (!value_.empty()) value_ += ';';
    value_ += std::string(1, letter) + "=" + folder(letter);
    if (!kind.empty()) value_ += "," + kind;
  }
  const std::string& value() const { return value_; }

  DriveMap drive_map() const {
    std::string error;
    std::optional<DriveMap> map = DriveMap::parse(value_, "/", error);
    if (!map) throw std::runtime_error(error);
    return *map;
  }

  // A fresh Dos over the drives, started with the working directory at the
  // given host folder (default: the first drive's folder).
  Dos& dos(const std::string& start_in = "") {
    const std::string where = start_in.empty() ? drive_map().entries().front().host_folder : start_in;
    if (chdir(where.c_str()) != 0) throw std::runtime_error("cannot enter " + where);
    dos_ = std::make_unique<Dos>(drive_map());
    return *dos_;
  }

  // Host-side files, by paths relative to the root (UTF-8).
  void write(const std::string& relative, const std::string& bytes) const {
    const std::filesystem::path path = host(relative);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
  }
  std::string read(const std::string& relative) const {
    std::ifstream in(host(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void make_folder(const std::string& relative) const { std::filesystem::create_directories(host(relative)); }
  bool exists(const std::string& relative) const {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(host(relative), ec));
  }

 private:
  SavedProcessState saved_;
  std::string root_;
  std::string value_;
  std::unique_ptr<Dos> dos_;
};

}  // namespace zolt::test
