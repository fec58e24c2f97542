// ZOLT306 [SETTINGS-FOLDER]: the launcher loop (see launcher.h).
//
// The size of the menu program that was built with this launcher comes from
// zolt_exe_size.h, which the build writes after ZOLT_EXE.EXE is linked
// (ZOLT_EXE_SIZE, -1 when the build has no menu program; then no size check
// is made). Console text follows the rule of platform/console_io.h; the
// answers to --help and --version are host text (launcher_options.h).
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "generated/zolt_exe_size.h"
#include "launcher/launcher.h"
#include "launcher/launcher_options.h"
#include "platform/console_io.h"
#include "platform/dos.h"
#include "platform/drives.h"
#include "platform/processes.h"
#include "platform/sjis.h"
#include "platform/write_all.h"
#include "platform/window_link/window_session.h"

namespace {

class StandardConsole final : public zolt::LauncherConsole {
 public:
  void write(const std::string& sjis) override { zolt::console_write(1, sjis); }
  void wait_key() override { zolt::console_read_key(0); }
};

int run(int argc, char** argv) {
  // The host's options come first: they need no drive map.
  if (argc > 1) {
    if (const auto answer = zolt::launcher_option(argv[1])) {
      // An answer that cannot be written ("--help > /dev/full") fails.
      if (zolt::write_all(1, answer->out) != 0) return 1;
      zolt::write_all(2, answer->err);
      return answer->status;
    }
  }
  zolt::DriveMap drives = zolt::DriveMap::from_environment_or_exit();
  // ZOLT_DISPLAY=window: one window for the whole session, started here
  // once (and, without a terminal, the session on its console).
  const auto session = zolt::window::WindowSession::begin();
  // Everything started from here sees the same drives, also when
  // ZOLT_DRIVES was not set and drive C is the folder we were started in.
  ::setenv("ZOLT_DRIVES", drives.to_string().c_str(), 1);
  zolt::Dos dos(drives);
  zolt::HostProcesses processes(dos, nullptr);
  StandardConsole console;

  zolt::LauncherSetup setup;
  setup.own_path = zolt::own_program_path();
  for (int i = 1; i < argc; ++i) setup.args.push_back(zolt::sjis::from_host(argv[i]));
  if (ZOLT_EXE_SIZE >= 0) setup.expected_menu_size = static_cast<std::uint64_t>(ZOLT_EXE_SIZE);
  if (session) setup.window_closed = [&session] { return session->closed(); };
  return zolt::run_launcher(dos, processes, console, setup);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    zolt::console_write(2, std::string("ZOLT306: ") + e.what() + "\r\n");
  } catch (...) {
    zolt::console_write(2, "ZOLT306: internal error\r\n");
  }
  return 1;
}
