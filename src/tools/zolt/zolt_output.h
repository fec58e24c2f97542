// Where zolt's output goes: a host descriptor whose every write is checked,
// so that a full disk, a quota or a closed pipe is told in words instead of
// ending in a silent status.
#pragma once

#include <streambuf>
#include <string>

namespace zolt {

// A buffered stream buffer on a descriptor; after the first failed write it
// takes nothing more and keeps the failure's errno.
class FdOutput : public std::streambuf {
 public:
  explicit FdOutput(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }
  ~FdOutput() override { sync(); }
  FdOutput(const FdOutput&) = delete;
  FdOutput& operator=(const FdOutput&) = delete;

  // Writes what is buffered; the errno of the first failure, or 0.
  int finish();
  int error() const { return error_; }

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool drain();

  int fd_;
  int error_ = 0;
  char buffer_[65536];
};

// A write failure's errno in words: "the disk is full", ...
std::string write_error_text(int error);
// Why a file cannot be opened for writing, in words.
std::string open_error_text(int error);

// The end of the program: standard output (std::cout on an FdOutput)
// written out; when that fails, a message on standard error and status 1.
int finish_standard_output(int status);

// std::cout on descriptor 1 through an FdOutput (for finish_standard_output).
void use_checked_standard_output();

}  // namespace zolt
