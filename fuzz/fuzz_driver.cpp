// A small driver for our fuzz targets (they are built with g++, which has no
// libFuzzer): it runs the seeds of the target's corpus folder, then random
// and mutated inputs until the time is up. A fault ends the program through
// the sanitizers (or abort); the input that caused it is written to
// ./crash-<target>.bin first, and can be run again by naming the file.
//
//   fuzz_load_tables -seconds=5          seeds, then 5 seconds of inputs
//   fuzz_load_tables crash-x.bin         just these inputs
//   options: -corpus=DIR -seed=N -max_len=N
#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// Seconds of the monotonic clock (<chrono> does not build with our Shift-JIS
// execution character set).
double now_seconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The input being run, for the crash report (the driver's only state shared
// with the signal handler).
const std::string* g_current = nullptr;
char g_crash_file[4096] = "crash-input.bin";

void write_current_input() {
  if (!g_current) return;
  const int fd = ::open(g_crash_file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  std::size_t done = 0;
  while (done < g_current->size()) {
    const ssize_t n = ::write(fd, g_current->data() + done, g_current->size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  static const char note[] = "fuzz: the failing input is in ";
  [[maybe_unused]] ssize_t ignored = ::write(2, note, sizeof note - 1);
  ignored = ::write(2, g_crash_file, std::strlen(g_crash_file));
  ignored = ::write(2, "\n", 1);
}

void on_abort(int) {
  write_current_input();
  ::signal(SIGABRT, SIG_DFL);
  ::raise(SIGABRT);
}

void run_one(const std::string& input) {
  g_current = &input;
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
  g_current = nullptr;
}

std::string read_whole(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Bytes that mean something to our parsers.
const char kInteresting[] = {'"', '\'', '-', '/', ' ', '\t', ',', ';', '<', '>', '|', '\\', ':', '\0', '\r', '\n',
                             '\x1a', '\x81', '\x40', '\x5c', '\x7c', '\xe0', '\xfc', '0', '9', 'a', 'z', '\xff'};

class Mutator {
 public:
  Mutator(std::uint64_t seed, std::size_t max_len) : rng_(seed), max_len_(max_len) {}

  std::string random_input() {
    std::string s(pick(std::min<std::size_t>(max_len_, 256) + 1), '\0');
    for (char& c : s) c = chance(3) ? kInteresting[pick(sizeof kInteresting)] : static_cast<char>(pick(256));
    return s;
  }

  std::string mutate(std::string s, const std::vector<std::string>& pool) {
    const std::size_t rounds = 1 + pick(8);
    for (std::size_t r = 0; r < rounds; ++r) {
      switch (pick(7)) {
        case 0:   // flip a bit
          if (!s.empty()) s[pick(s.size())] ^= static_cast<char>(1u << pick(8));
          break;
        case 1:   // set a byte
          if (!s.empty()) s[pick(s.size())] = static_cast<char>(pick(256));
          break;
        case 2:   // insert a meaningful byte
          s.insert(s.begin() + static_cast<std::ptrdiff_t>(pick(s.size() + 1)), kInteresting[pick(sizeof kInteresting)]);
          break;
        case 3: {  // erase a run
          if (s.empty()) break;
          const std::size_t at = pick(s.size());
          s.erase(at, 1 + pick(std::min<std::size_t>(s.size() - at, 64)));
          break;
        }
        case 4: {  // duplicate a run
          if (s.empty()) break;
          const std::size_t at = pick(s.size());
          const std::size_t len = 1 + pick(std::min<std::size_t>(s.size() - at, 512));
          s.insert(pick(s.size() + 1), s.substr(at, len));
          break;
        }
        case 5: {  // splice in a piece of another input
          const std::string& other = pool[pick(pool.size())];
          if (other.empty()) break;
          const std::size_t at = pick(other.size());
          s.insert(pick(s.size() + 1), other.substr(at, 1 + pick(other.size() - at)));
          break;
        }
        default:  // a long run of one byte
          s.insert(pick(s.size() + 1), std::string(1 + pick(2000), kInteresting[pick(sizeof kInteresting)]));
          break;
      }
    }
    if (s.size() > max_len_) s.resize(max_len_);
    return s;
  }

 private:
  std::size_t pick(std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }
  bool chance(std::size_t one_in) { return pick(one_in) == 0; }

  std::mt19937_64 rng_;
  std::size_t max_len_;
};

}  // namespace

int main(int argc, char** argv) {
  double seconds = 5;
  std::string corpus = ZOLT_FUZZ_CORPUS;
  std::uint64_t seed = static_cast<std::uint64_t>(now_seconds() * 1e9) ^ static_cast<std::uint64_t>(::getpid());
  std::size_t max_len = 20000;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("-seconds=", 0) == 0) seconds = std::atof(a.c_str() + 9);
    else if (a.rfind("-corpus=", 0) == 0) corpus = a.substr(8);
    else if (a.rfind("-seed=", 0) == 0) seed = std::strtoull(a.c_str() + 6, nullptr, 10);
    else if (a.rfind("-max_len=", 0) == 0) max_len = std::strtoull(a.c_str() + 9, nullptr, 10);
    else if (!a.empty() && a[0] == '-') std::fprintf(stderr, "fuzz: option %s ignored\n", a.c_str());
    else files.push_back(a);
  }
  const std::string name = std::filesystem::path(argv[0]).filename().string();
  // An absolute path: a target may change the working directory.
  const std::string crash = (std::filesystem::current_path() / ("crash-" + name + ".bin")).string();
  std::snprintf(g_crash_file, sizeof g_crash_file, "%s", crash.c_str());
  ::signal(SIGABRT, on_abort);
  __sanitizer_set_death_callback(write_current_input);

  if (!files.empty()) {
    for (const std::string& f : files) run_one(read_whole(f));
    std::printf("%s: %zu inputs ran\n", name.c_str(), files.size());
    return 0;
  }

  std::vector<std::string> pool;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(corpus, ec)) {
    if (entry.is_regular_file()) pool.push_back(read_whole(entry.path()));
  }
  if (pool.empty()) pool.push_back("");
  for (const std::string& s : pool) run_one(s);
  const std::size_t seeds = pool.size();

  Mutator mutator(seed, max_len);
  const double end = now_seconds() + seconds;
  std::size_t runs = pool.size();
  while (now_seconds() < end) {
    std::string input = (runs % 8 == 0) ? mutator.random_input() : mutator.mutate(pool[runs % pool.size()], pool);
    run_one(input);
    ++runs;
    // Keep some inputs to build on (no coverage feedback: a plain pool).
    if (runs % 16 == 0) {
      if (pool.size() < seeds + 256) pool.push_back(std::move(input));
      else pool[seeds + runs % (pool.size() - seeds)] = std::move(input);
    }
  }
  std::printf("%s: %zu inputs in %.1f s (seed %llu), no fault\n", name.c_str(), runs, seconds,
              static_cast<unsigned long long>(seed));
  return 0;
}
