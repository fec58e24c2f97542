// The directory browser's walk over a drive: collect_directory_tree on a
// generated tree of 1,024 folders (32 folders of 31 subfolders each: the
// whole tree is listed) and on one of 20,000 (100 folders of 199 each), where
// the list is full after 1,024 folders and the walk ends. Each run builds the
// list afresh, as the registration dialog does on the first ROLL key for a
// drive; the target is at most 50 ms a run on the host's file system.
//
// The "folders" counter is the number of folders listed. The walk searches
// the drive's root and each listed folder once, and no folder after the list
// is full.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "menu/screens/settings/directory_tree.h"
#include "platform/dos.h"
#include "platform/drives.h"

namespace {

namespace fs = std::filesystem;

// Drive C on a fresh host folder with top folders of sub subfolders each;
// every folder holds one file besides, as an application folder would.
struct Tree {
  Tree(int top, int sub) {
    char pattern[] = "/tmp/zolt-bench-tree-XXXXXX";
    root = mkdtemp(pattern);
    const fs::path c = fs::path(root) / "c";
    for (int t = 0; t < top; ++t) {
      char name[16];
      std::snprintf(name, sizeof name, "DIR%03d", t);
      const fs::path folder = c / name;
      for (int s = 0; s < sub; ++s) {
        char subname[16];
        std::snprintf(subname, sizeof subname, "SUB%03d", s);
        fs::create_directories(folder / subname);
        std::ofstream(folder / subname / "AUTOEXEC.BAT") << "ECHO\r\n";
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

void walk(benchmark::State& state, int top, int sub) {
  Tree tree(top, sub);
  std::vector<std::string> list;
  int count = 0;
  for (auto _ : state) {
    count = 0;
    zolt::collect_directory_tree(*tree.dos, "C:", list, count);
    benchmark::DoNotOptimize(list.data());
  }
  state.counters["folders"] = count;
}

void BM_DirectoryTree1024(benchmark::State& state) { walk(state, 32, 31); }
void BM_DirectoryTree20000(benchmark::State& state) { walk(state, 100, 199); }

BENCHMARK(BM_DirectoryTree1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectoryTree20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
