// COMMAND: the command interpreter of this system.
//
//   COMMAND              interactive, with a prompt, until EXIT or the end of the input
//   COMMAND /C LINE      runs one command line (a batch file included) and ends
//   COMMAND /K LINE      runs the line, then goes on interactively
//
// The exit status of /C is the status of the line (see CommandInterpreter).
#include <csignal>
#include <exception>
#include <string>
#include <vector>

#include "platform/console_io.h"
#include "platform/dos.h"
#include "platform/drives.h"
#include "platform/interrupts.h"
#include "platform/sjis.h"
#include "tools/interpreter/command_interpreter.h"

namespace {

constexpr const char* USAGE =
    "Usage: COMMAND [/C line | /K line]\r\n"
    "  /C  runs the command line and ends\r\n"
    "  /K  runs the command line and stays\r\n";

int run(int argc, char** argv) {
  // A write past the file-size limit fails with EFBIG and is reported like a
  // full disk, instead of ending the interpreter.
  std::signal(SIGXFSZ, SIG_IGN);
  // Ctrl+C gives a new prompt or asks whether to end the batch.
  zolt::catch_interrupts();
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(zolt::sjis::from_host(argv[i]));

  char mode = 0;
  std::string line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string word = zolt::sjis::upper_ascii(args[i]);
    if (word == "/?") {
      zolt::console_write(1, USAGE);
      return 0;
    }
    if (word.rfind("/C", 0) == 0 || word.rfind("/K", 0) == 0) {
      mode = word[1];
      line = args[i].substr(2);
      for (std::size_t j = i + 1; j < args.size(); ++j) {
        if (!line.empty()) line += ' ';
        line += args[j];
      }
      break;
    }
    // Anything before /C or /K (a folder for COMSPEC, /E:size, /P) is
    // accepted and changes nothing on the host.
  }

  zolt::Dos dos(zolt::DriveMap::from_environment_or_exit());
  zolt::CommandInterpreter interpreter(dos);
  if (mode == 'C') {
    int status = interpreter.run_line(line);
    return status < 0 ? 1 : status & 0xFF;
  }
  if (mode == 'K') {
    interpreter.run_line(line);
    if (interpreter.exit_requested()) return 0;
  }
  return interpreter.interactive();
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    zolt::console_write(2, std::string("COMMAND: ") + e.what() + "\r\n");
  } catch (...) {
    zolt::console_write(2, "COMMAND: internal error\r\n");
  }
  return 1;
}
