// The directory browser's walk over a drive: collect_directory_tree on
// generated trees, each in three spellings of its host names (upper case as
// DOS writes them, lower case as is usual on Linux, and mixed):
//   1024         32 folders of 31 subfolders each: the whole tree is listed;
//   10000 flat   10,000 folders in one folder: the list is full after 1,024;
//   20000        100 folders of 199 each: the list is full after 1,024 and
//                the walk ends there.
// Each run builds the list afresh, as the registration dialog does on the
// first ROLL key for a drive. Limits, whatever the case: 1024 at most 50 ms
// a run, 10000 flat at most 150 ms. The figures are printed with PASS or
// FAIL for each limit; the exit status is 1 when one is missed.
//
// The "folders" counter is the number of folders listed. The walk searches
// the drive's root and each listed folder once, and no folder after the list
// is full.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "menu/screens/settings/directory_tree.h"
#include "platform/dos.h"
#include "platform/drives.h"

namespace {

namespace fs = std::filesystem;

enum class Spelling { upper, lower, mixed };
const char* spelling_name(Spelling s) { return s == Spelling::upper ? "upper" : s == Spelling::lower ? "lower" : "mixed"; }

// A folder name in the spelling: DIR0007, dir0007, or Dir0007 (and sub0007 for
// the subfolders of a mixed tree, so both cases meet on one path).
std::string folder_name(Spelling s, const char* stem, int n, bool sub) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%04d", n);
  std::string name = std::string(stem) + digits;   // "DIR007"
  for (std::size_t i = 0; i < name.size(); ++i) {
    const bool lower = s == Spelling::lower || (s == Spelling::mixed && (sub || i > 0));
    if (lower && name[i] >= 'A' && name[i] <= 'Z') name[i] = static_cast<char>(name[i] - 'A' + 'a');
  }
  return name;
}

// Drive C on a fresh host folder with top folders of sub subfolders each
// (sub 0: top folders only); every folder holds one file besides, as an
// application folder would.
struct Tree {
  Tree(int top, int sub, Spelling spelling) {
    char pattern[] = "/tmp/zolt-bench-tree-XXXXXX";
    root = mkdtemp(pattern);
    const fs::path c = fs::path(root) / "c";
    for (int t = 0; t < top; ++t) {
      const fs::path folder = c / folder_name(spelling, "DIR", t, false);
      fs::create_directories(folder);
      for (int s = 0; s < sub; ++s) {
        const fs::path below = folder / folder_name(spelling, "SUB", s, true);
        fs::create_directories(below);
        std::ofstream(below / "AUTOEXEC.BAT") << "ECHO\r\n";
      }
      std::ofstream(folder / "README.TXT") << "x\r\n";
    }
    std::string error;
    std::optional<zolt::DriveMap> map = zolt::DriveMap::parse("C=" + c.string(), root, error);
    dos = std::make_unique<zolt::Dos>(std::move(*map));
  }
  ~Tree() {
    dos.reset();
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  std::string root;
  std::unique_ptr<zolt::Dos> dos;
};

void walk(benchmark::State& state, int top, int sub, Spelling spelling) {
  Tree tree(top, sub, spelling);
  std::vector<std::string> list;
  int count = 0;
  for (auto _ : state) {
    count = 0;
    zolt::collect_directory_tree(*tree.dos, "C:", list, count);
    benchmark::DoNotOptimize(list.data());
  }
  state.counters["folders"] = count;
}

struct Shape {
  const char* name;
  int top, sub;
  double limit_ms;   // 0: no limit
};
const Shape SHAPES[] = {{"1024", 32, 31, 50}, {"10000flat", 10000, 0, 150}, {"20000", 100, 199, 0}};

// Keeps the real time of each run (ms) while the console shows them.
class LimitReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const double ms = run.GetAdjustedRealTime() * benchmark::GetTimeUnitMultiplier(benchmark::kMillisecond) /
                        benchmark::GetTimeUnitMultiplier(run.time_unit);
      ms_[run.benchmark_name()] = ms;
    }
  }
  const std::map<std::string, double>& times() const { return ms_; }

 private:
  std::map<std::string, double> ms_;
};

}  // namespace

int main(int argc, char** argv) {
  for (const Shape& shape : SHAPES) {
    for (Spelling spelling : {Spelling::upper, Spelling::lower, Spelling::mixed}) {
      const std::string name = std::string("BM_DirectoryTree/") + shape.name + "/" + spelling_name(spelling);
      benchmark::RegisterBenchmark(name.c_str(), [shape, spelling](benchmark::State& s) {
        walk(s, shape.top, shape.sub, spelling);
      })->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  LimitReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  bool all_hold = true;
  std::printf("\n%-36s %10s %10s  %s\n", "walk", "ms a run", "limit", "result");
  for (const Shape& shape : SHAPES) {
    for (Spelling spelling : {Spelling::upper, Spelling::lower, Spelling::mixed}) {
      const std::string name = std::string("BM_DirectoryTree/") + shape.name + "/" + spelling_name(spelling);
      const auto found = reporter.times().find(name);
      if (found == reporter.times().end()) continue;
      if (shape.limit_ms <= 0) {
        std::printf("%-36s %10.1f %10s  %s\n", name.c_str(), found->second, "-", "-");
        continue;
      }
      const bool holds = found->second <= shape.limit_ms;
      all_hold = all_hold && holds;
      std::printf("%-36s %10.1f %10.0f  %s\n", name.c_str(), found->second, shape.limit_ms, holds ? "PASS" : "FAIL");
    }
  }
  return all_hold ? 0 : 1;
}
