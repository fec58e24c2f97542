// Starting a host program from the command interpreter and ZOL: an argument
// vector in host form (UTF-8), the three standard descriptors chosen by the
// caller (for redirection), and waiting. Nothing goes through /bin/sh: the
// file is executed directly (a script with a "#!" line runs its own
// interpreter, as the kernel does it).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zolt {

struct SpawnIo {
  int in = 0;
  int out = 1;
  int err = 2;
};

// argv[0] is the name the program sees. env_set is put into the child's
// environment (over the current one). SIGINT and SIGQUIT are ignored here
// while the child runs (the child gets the defaults), as system() does.
// Returns the exit status, 128 + the signal number when the child was killed,
// or -1 when it could not be started (start_errno then tells why).
int spawn_and_wait(const std::string& host_path, const std::vector<std::string>& argv,
                   const std::vector<std::pair<std::string, std::string>>& env_set, SpawnIo io,
                   int* start_errno = nullptr);

}  // namespace zolt
