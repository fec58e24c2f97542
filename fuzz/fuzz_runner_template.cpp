// Fuzz target: a ZOLT_DOS_RUNNER template, split into words and filled in
// with the placeholders (the first line of the input is the template, the
// rest the program's arguments, one a line).
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/dos.h"
#include "platform/drives.h"
#include "tools/dos_runner/dos_runner.h"

namespace {

using namespace zolt;

struct World {
  World() {
    std::string error;
    auto drives = DriveMap::parse("C=/nonexistent-zolt-fuzz;D=/nonexistent-zolt-fuzz-d", "/", error);
    if (!drives) std::abort();
    dos = std::make_unique<Dos>(std::move(*drives));
    plan.work_folder = "/nonexistent-zolt-fuzz-work";
    plan.program_dos = "C:\\HELLO.COM";
    plan.folder_dos = "C:\\";
    plan.mounts = {{'C', "/nonexistent-zolt-fuzz", false}, {'D', "/nonexistent-zolt-fuzz-d", false}};
  }
  std::unique_ptr<Dos> dos;
  DosRunPlan plan;
};

World& world() {
  static World w;
  return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t nl = input.find('\n');
  std::string templ = input.substr(0, nl);
  if (templ.find('\0') != std::string::npos) return 0;
  DosProgram program{"/nonexistent-zolt-fuzz/HELLO.COM", "HELLO", {}, {}};
  for (std::size_t at = nl; at != std::string::npos && at < input.size();) {
    const std::size_t next = input.find('\n', at + 1);
    const std::string arg = input.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
    program.raw_args.push_back(arg);
    program.args.push_back(arg);
    at = next;
  }
  ::setenv("ZOLT_DOS_RUNNER", templ.c_str(), 1);
  std::vector<std::string> messages;
  DosRunnerSettings settings = DosRunnerSettings::from_environment(messages);
  std::string error;
  ::unsetenv("ZOLT_DOS_RUNNER");
  if (settings.engine != DosRunnerSettings::Engine::command_template) return 0;
  auto words = expand_runner_template(settings.template_words, world().plan, *world().dos, program, error);
  if (words && words->empty()) std::abort();   // a template always has its program word
  return 0;
}
