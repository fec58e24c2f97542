// Drives for the tools' tests: C: and D: (with D:\WORK) as fixed disks and A:
// as a floppy drive without a medium, a host folder on the host PATH with a
// recording program "recargs", and a control folder for it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/process_runner.h"

namespace zolt::test {

class ToolDrives {
 public:
  ToolDrives() {
    tree.mkdir("c");
    tree.mkdir("d/WORK");
    tree.mkdir("hostbin");
    tree.mkdir("control");
    tree.copy_program(ZOLT_FAKE_MENU, "hostbin/recargs");
  }

  std::vector<std::pair<std::string, std::string>> env() const {
    std::vector<std::pair<std::string, std::string>> e = {
        {"ZOLT_DRIVES", "C=" + tree.path("c") + ";D=" + tree.path("d") + ";A=" + tree.path("floppy") + ",fd"},
        {"PATH", tree.path("hostbin") + ":/usr/bin:/bin"},
        {"ZOLT_FAKE_MENU", tree.path("control")},
        {"ZOLT_DRIVER_STATE", tree.path("state/drivers")},
        {"COMSPEC", bin_program("COMMAND")}};
    e.insert(e.end(), extra.begin(), extra.end());
    return e;
  }

  Outcome command(const std::string& line, const std::string& input = {}) const {
    return run_process(bin_program("COMMAND"), {"/C", line}, env(), tree.path(cwd), input);
  }
  Outcome program(const std::string& name, const std::vector<std::string>& args) const {
    return run_process(bin_program(name), args, env(), tree.path(cwd));
  }
  // What the recording program logged, one line per start.
  std::string log() const { return tree.read("control/log"); }

  TempTree tree;
  std::string cwd = "c";
  std::vector<std::pair<std::string, std::string>> extra;
};

}  // namespace zolt::test
