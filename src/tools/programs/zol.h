// ZOL, the fast-reboot tool, on the host.
//
//   ZOL DIR\EXT[,SYSEXT] [EXT=TMP] [PARAMS...]   an application's set-up:
//       DIR\AUTOEXEC.EXT and DIR\CONFIG.EXT are copied to the current
//       drive's root as AUTOEXEC.TMP and CONFIG.TMP (TMP as given by EXT=)
//   ZOL X:\                                      drive X's AUTOEXEC.BAT and CONFIG.SYS
//   ZOL F                                        the first floppy drive's (fd or fd640)
//
// Then it "restarts into that set-up":
//  - when ZOL_BOOT is set, that host command line is split into words
//    (blanks separate, double quotes group; no shell) and run with the
//    set-up in its environment: ZOL_AUTOEXEC and ZOL_CONFIG (host paths of
//    the two files, empty when the drive has none), ZOL_DRIVE (the letter of
//    the drive booted from), ZOL_TARGET (the first argument), ZOL_SYSEXT
//    and ZOL_PARAMS (UTF-8). ZOL returns its status.
//  - otherwise the DEVICE= lines of the CONFIG file are loaded as ADDDRV
//    does, the AUTOEXEC file is run by the command interpreter, and the
//    driver records are put back as they were before (the drivers are
//    unloaded); ZOL returns 0.
// The menu runs ZOL with ">Nul": that hides ZOL's own messages, but the
// booted set-up gets the terminal (/dev/tty) when there is one, as a
// restarted machine owns the screen.
//
// Exit status: 0 done (or ZOL_BOOT's status), 1 bad arguments or a drive
// that cannot be used, 2 a start-up file missing, 3 the copies cannot be
// written, 4 ZOL_BOOT cannot be started.
#pragma once

#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/program_start.h"

namespace zolt {

struct ZolRequest {
  enum class Form { application, drive, floppy };
  Form form = Form::application;
  std::string target;            // the first argument as given
  std::string directory;         // application form
  std::string extension;         // application form
  std::string system_extension;  // after the comma, may be empty
  int drive = -1;                // drive form: 0 = A
  std::string temp_extension = "TMP";
  std::vector<std::string> params;
};

inline constexpr const char* ZOL_USAGE =
    "Usage: ZOL DIR\\EXT[,SYSEXT] [EXT=TMP] [PARAMS]  |  ZOL X:\\  |  ZOL F";

// Parses ZOL's arguments (Shift-JIS). False with a message for bad ones.
bool parse_zol_arguments(const std::vector<std::string>& args, ZolRequest& request,
                         std::string& error);

// Carries the request out. io is where ZOL's own messages go (out, err) and
// where the booted set-up runs unless it gets the terminal back.
int run_zol(Dos& dos, const ZolRequest& request, SpawnIo io);

}  // namespace zolt
