// Starting programs for the launcher and the menu, through the one starter
// of program_start.h (its signal, environment and status rules), with the
// front end's full screen left around every start.
#include "platform/processes.h"

#include "platform/dos.h"
#include "platform/frontend.h"
#include "platform/program_start.h"

namespace zolt {

HostProcesses::HostProcesses(Dos& dos, FrontEnd* front) : dos_(dos), front_(front) {}

// What the launcher and the menu start is this system's own (the menu
// program, DELDRV, the command interpreter, wherever the settings put
// them): the arguments go over as text in UTF-8, never turned into host
// paths.
int HostProcesses::run_program(const std::string& host_path, const std::vector<std::string>& args) {
  return run(host_path, args, false);
}

int HostProcesses::run_menu(const std::string& host_path, const std::vector<std::string>& args) {
  return run(host_path, args, true);
}

int HostProcesses::run(const std::string& host_path, const std::vector<std::string>& args, bool here) {
  ProgramStart start;
  start.start_here = here;
  start.host_path = host_path;
  start.argv.push_back(host_path);
  for (std::string& a : host_arguments(dos_, true, args).args) start.argv.push_back(std::move(a));
  start.env_set.push_back(drive_map_variable(dos_));

  if (front_) front_->leave_full_screen();
  const int result = start_and_wait(start).status;
  if (front_) front_->enter_full_screen();
  return result;
}

// An empty line starts the interpreter alone (interactive); anything else
// is handed over as "/C LINE".
int HostProcesses::run_command_line(const std::string& line) {
  const std::string interpreter = dos_.command_interpreter();
  if (line.empty()) return run_program(interpreter, {});
  return run_program(interpreter, {"/C", line});
}

int RecordingProcesses::run_program(const std::string& host_path, const std::vector<std::string>& args) {
  calls.push_back({host_path, args, ""});
  const Call call = calls.back();   // the callback may run more commands
  return on_call ? on_call(call) : status;
}

int RecordingProcesses::run_command_line(const std::string& line) {
  calls.push_back({"", {}, line});
  const Call call = calls.back();
  return on_call ? on_call(call) : status;
}

}  // namespace zolt
