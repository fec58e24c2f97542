// Starting programs and the command interpreter, and waiting for them.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zolt {

class Dos;
class FrontEnd;

// The menu program's exit status when it could not save its data files at
// its end (the user has been told on screen): the launcher does not end
// with status 0 then, but with this one.
inline constexpr int MENU_STATUS_NOT_SAVED = 2;

class Processes {
 public:
  virtual ~Processes() = default;
  // Starts the program file at host_path with the given arguments (DOS text,
  // handed over in UTF-8) and waits. The exit status, or -1 when it could not
  // be started. Nothing goes through /bin/sh.
  virtual int run_program(const std::string& host_path, const std::vector<std::string>& args) = 0;
  // run_program for the menu program, which starts nothing before a key:
  // it may be started on this process's processor (ProgramStart::start_here).
  virtual int run_menu(const std::string& host_path, const std::vector<std::string>& args) {
    return run_program(host_path, args);
  }
  // Runs a DOS command line as "INTERPRETER /C LINE" and waits; an empty line
  // starts the interpreter interactively. The status, or -1.
  virtual int run_command_line(const std::string& line) = 0;
};

// The real thing: start_and_wait (program_start.h). The front end leaves its
// full screen around every start when one is given. The child gets the
// drive map and the environment of the Dos object.
class HostProcesses final : public Processes {
 public:
  HostProcesses(Dos& dos, FrontEnd* front);
  int run_program(const std::string& host_path, const std::vector<std::string>& args) override;
  int run_menu(const std::string& host_path, const std::vector<std::string>& args) override;
  int run_command_line(const std::string& line) override;

 private:
  int run(const std::string& host_path, const std::vector<std::string>& args, bool here);

  Dos& dos_;
  FrontEnd* front_;
};

// For tests: records what would have been run and answers with a status
// (or lets a callback act, for example write a file the command would make).
class RecordingProcesses final : public Processes {
 public:
  struct Call {
    std::string program;            // host path, or "" for a command line
    std::vector<std::string> args;  // for run_program
    std::string line;               // for run_command_line
  };
  int run_program(const std::string& host_path, const std::vector<std::string>& args) override;
  int run_command_line(const std::string& line) override;

  std::vector<Call> calls;
  int status = 0;
  std::function<int(const Call&)> on_call;   // when set, its result is returned
};

}  // namespace zolt
