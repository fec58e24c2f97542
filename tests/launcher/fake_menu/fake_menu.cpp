// A stand-in program for the launcher's and the tools' tests: in the menu
// program's place (copied as ZOLT_EXE.EXE), as DELDRV.EXE, or as a host
// program that records its arguments.
//
// ZOLT_FAKE_MENU names a control folder. Every start appends one line to its
// file "log":
//   NAME args=[A1][A2] cwd=HOSTCWD bat=0|1 dev=0|1
// NAME is the program's file name, the arguments are as received (host
// form), bat and dev tell whether the current drive's root holds
// ZOLT_BAT.BAT and ZOLT_DEV.CFG right now.
// Started as ZOLT_EXE.EXE (any case), start number n (0, 1, ...) copies
// cycleN.bat to X:\ZOLT_BAT.BAT and cycleN.dev to X:\ZOLT_DEV.CFG (X is the
// first argument) when those files exist, and sets the attributes written in
// hexadecimal in cycleN.attr on the batch.
// When ZOL_DRIVE is set (started as ZOL_BOOT), the line also holds
// " zol=ZOL_DRIVE|ZOL_AUTOEXEC|ZOL_CONFIG|ZOL_TARGET|ZOL_SYSEXT|ZOL_PARAMS".
// The exit status is the number in ZOLT_FAKE_STATUS (default 0); with
// ZOLT_FAKE_SIGNAL set, the menu ends by that signal after its hand-over.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "platform/dos.h"
#include "platform/drives.h"
#include "platform/sjis.h"

namespace {

bool read_host(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool exists_dos(const zolt::Dos& dos, const std::string& path) {
  std::uint8_t attributes = 0;
  return dos.get_attributes(path, attributes) == zolt::dos_error::none;
}

}  // namespace

int main(int argc, char** argv) {
  const char* control = std::getenv("ZOLT_FAKE_MENU");
  if (control == nullptr) return 2;
  std::string name = argv[0];
  if (auto slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);

  std::string error;
  char cwd[4096] = {};
  if (::getcwd(cwd, sizeof cwd) == nullptr) return 2;
  auto drives = zolt::DriveMap::from_environment(cwd, error);
  if (!drives) return 2;
  zolt::Dos dos(*drives);
  std::string root(1, static_cast<char>('A' + dos.current_drive()));
  root += ":\\";

  std::ostringstream line;
  line << name << " args=";
  for (int i = 1; i < argc; ++i) line << '[' << argv[i] << ']';
  line << " cwd=" << cwd << " bat=" << exists_dos(dos, root + "ZOLT_BAT.BAT")
       << " dev=" << exists_dos(dos, root + "ZOLT_DEV.CFG");
  if (const char* drive = std::getenv("ZOL_DRIVE")) {
    line << " zol=" << drive;
    for (const char* v : {"ZOL_AUTOEXEC", "ZOL_CONFIG", "ZOL_TARGET", "ZOL_SYSEXT", "ZOL_PARAMS"}) {
      const char* value = std::getenv(v);
      line << '|' << (value != nullptr ? value : "");
    }
  }
  line << "\n";
  const char* status_text = std::getenv("ZOLT_FAKE_STATUS");
  const int status = status_text != nullptr ? std::atoi(status_text) : 0;
  const std::string dir = control;
  {
    std::ofstream log(dir + "/log", std::ios::app | std::ios::binary);
    log << line.str();
  }

  if (zolt::sjis::upper_ascii(name) != "ZOLT_EXE.EXE" || argc < 2) return status;
  int cycle = 0;
  std::string count;
  if (read_host(dir + "/count", count)) cycle = std::atoi(count.c_str());
  {
    std::ofstream out(dir + "/count", std::ios::trunc);
    out << cycle + 1;
  }
  const std::string letter = argv[1];
  const std::string prefix = dir + "/cycle" + std::to_string(cycle);
  std::string bytes;
  if (read_host(prefix + ".bat", bytes)) dos.write_file(letter + ":\\ZOLT_BAT.BAT", bytes);
  if (read_host(prefix + ".dev", bytes)) dos.write_file(letter + ":\\ZOLT_DEV.CFG", bytes);
  if (read_host(prefix + ".attr", bytes)) {
    dos.set_attributes(letter + ":\\ZOLT_BAT.BAT",
                       static_cast<std::uint8_t>(std::strtoul(bytes.c_str(), nullptr, 16)));
  }
  if (const char* sig = std::getenv("ZOLT_FAKE_SIGNAL")) {
    ::signal(std::atoi(sig), SIG_DFL);
    ::raise(std::atoi(sig));
  }
  return status;
}
