// One launcher cycle against the two process starts it needs.
//
// BM_TwoProcessStarts starts the two programs of a cycle and lets them do
// nothing: the menu program (which exits at once) and the command
// interpreter with an empty line. BM_LauncherCycle runs the real launcher
// loop (in this process, with real processes) for CYCLES cycles in which the
// menu program leaves an empty hand-over batch, and one more menu start that
// ends the loop; its "cycle" counter is the wall time of one cycle (with a
// twentieth of that last start). The cost of the launcher itself is the
// difference: cycle - BM_TwoProcessStarts, to be at most 5 ms.
//
// The menu program is this benchmark binary itself, started under the name
// ZOLT_EXE.EXE: it counts down ZOLT_BENCH_COUNTER and writes the empty batch
// while the count is above zero.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "launcher/launcher.h"
#include "platform/dos.h"
#include "platform/drives.h"
#include "platform/processes.h"
#include "platform/program_start.h"

namespace {

constexpr int CYCLES = 20;

int act_as_menu() {
  const char* counter = std::getenv("ZOLT_BENCH_COUNTER");
  const char* batch = std::getenv("ZOLT_BENCH_BATCH");
  if (counter == nullptr || batch == nullptr) return 0;
  int left = 0;
  if (std::FILE* f = std::fopen(counter, "r")) {
    if (std::fscanf(f, "%d", &left) != 1) left = 0;
    std::fclose(f);
  }
  if (left <= 0) return 0;
  if (std::FILE* f = std::fopen(counter, "w")) {
    std::fprintf(f, "%d", left - 1);
    std::fclose(f);
  }
  if (std::FILE* f = std::fopen(batch, "w")) std::fclose(f);
  return 0;
}

class Quiet final : public zolt::LauncherConsole {
 public:
  void write(const std::string&) override {}
  void wait_key() override {}
};

struct Place {
  Place() {
    char pattern[] = "/tmp/zolt-bench-XXXXXX";
    root = ::mkdtemp(pattern);
    std::filesystem::create_directories(root + "/c");
    std::filesystem::create_directories(root + "/bin");
    std::filesystem::create_symlink(zolt::own_program_path(), root + "/bin/ZOLT_EXE.EXE");
    ::setenv("ZOLT_BENCH_COUNTER", (root + "/counter").c_str(), 1);
    ::setenv("ZOLT_BENCH_BATCH", (root + "/c/ZOLT_BAT.BAT").c_str(), 1);
    ::setenv("COMSPEC", (std::string(ZOLT_BIN_DIR) + "/COMMAND").c_str(), 1);
    const std::string drives = "C=" + root + "/c";
    ::setenv("ZOLT_DRIVES", drives.c_str(), 1);
    if (::chdir((root + "/c").c_str()) != 0) std::perror("chdir");
  }
  ~Place() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  void set_counter(int n) const { std::ofstream(root + "/counter") << n; }
  std::string root;
};

void BM_TwoProcessStarts(benchmark::State& state) {
  Place place;
  place.set_counter(0);
  const std::string menu = place.root + "/bin/ZOLT_EXE.EXE";
  const std::string command = std::string(ZOLT_BIN_DIR) + "/COMMAND";
  for (auto _ : state) {
    zolt::start_and_wait({menu, {menu, "C"}, {}, zolt::SpawnIo{}});
    zolt::start_and_wait({command, {command, "/C", ""}, {}, zolt::SpawnIo{}});
  }
}
BENCHMARK(BM_TwoProcessStarts)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LauncherCycle(benchmark::State& state) {
  Place place;
  std::string error;
  auto drives = zolt::DriveMap::from_environment(place.root + "/c", error);
  if (!drives) {
    state.SkipWithError(error.c_str());
    return;
  }
  zolt::Dos dos(*drives);
  zolt::HostProcesses processes(dos, nullptr);
  Quiet console;
  zolt::LauncherSetup setup;
  setup.own_path = place.root + "/bin/ZOLT306";
  for (auto _ : state) {
    state.PauseTiming();
    place.set_counter(CYCLES);
    state.ResumeTiming();
    // CYCLES cycles with a batch, then one more menu start that ends it.
    zolt::run_launcher(dos, processes, console, setup);
  }
  state.counters["cycle"] = benchmark::Counter(static_cast<double>(state.iterations()) * CYCLES,
                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LauncherCycle)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  std::string name = argv[0];
  if (auto slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
  if (name == "ZOLT_EXE.EXE") return act_as_menu();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
