// Writing every byte to a descriptor.
#pragma once

#include <sys/types.h>

#include <string_view>

namespace zolt {

// Writes all of bytes to fd, at offset when it is not negative (pwrite),
// else at the descriptor's position. An interrupted or partial write goes
// on; a descriptor that would block is waited for. 0 when everything was
// written, else the errno of the write that failed. Safe in a signal
// handler: it only calls write, pwrite and poll.
int write_all(int fd, std::string_view bytes, off_t offset = -1);

}  // namespace zolt
