// zolt's checked output (see zolt_output.h).
#include "tools/zolt/zolt_output.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string_view>

#include "platform/write_all.h"
#include "tools/zolt/zolt_tool.h"

namespace zolt {

namespace {

FdOutput* g_standard_output = nullptr;

}  // namespace

bool FdOutput::drain() {
  const std::size_t size = static_cast<std::size_t>(pptr() - pbase());
  setp(buffer_, buffer_ + sizeof buffer_);
  if (error_ != 0 || size == 0) return error_ == 0;
  error_ = write_all(fd_, std::string_view(buffer_, size));
  return error_ == 0;
}

FdOutput::int_type FdOutput::overflow(int_type c) {
  if (!drain()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int FdOutput::sync() { return drain() ? 0 : -1; }

int FdOutput::finish() {
  drain();
  return error_;
}

std::string write_error_text(int error) {
  switch (error) {
    case ENOSPC: return "the disk is full";
    case EDQUOT: return "the disk quota is used up";
    case EFBIG: return "the file-size limit is reached";
    case EROFS: return "the file system is read-only";
    case EPIPE: return "the reading end was closed";
    case EIO: return "the device reports an input/output error";
    case EACCES:
    case EPERM: return "permission to write is denied";
    default: return std::string("the host refused the write (") + std::strerror(error) + ")";
  }
}

std::string open_error_text(int error) {
  switch (error) {
    case ENOENT: return "the folder it would be in does not exist";
    case EISDIR: return "it is a folder";
    case ENOTDIR: return "a part of its path is not a folder";
    case EACCES:
    case EPERM: return "permission to write it is denied";
    case EROFS: return "the file system is read-only";
    case ENOSPC: return "the disk is full";
    default: return std::string("the host refused to open it (") + std::strerror(error) + ")";
  }
}

void use_checked_standard_output() {
  // Never destroyed: std::cout is flushed after every static object is gone.
  g_standard_output = new FdOutput(1);
  std::cout.rdbuf(g_standard_output);
}

int finish_standard_output(int status) {
  std::cout.flush();
  const int error = g_standard_output != nullptr ? g_standard_output->finish() : 0;
  if (error == 0 && std::cout.good()) return status;
  std::cerr << "zolt: cannot write standard output: " << (error != 0 ? write_error_text(error) : "it failed") << "\n";
  return ZOLT_PROBLEMS;
}

}  // namespace zolt
