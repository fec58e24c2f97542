// A coverage-guided driver for our fuzz targets (they are built with g++,
// which has no libFuzzer). The code under test is compiled with
// -fsanitize-coverage=trace-pc,trace-cmp: every basic block calls
// __sanitizer_cov_trace_pc and every comparison __sanitizer_cov_trace_*cmp*.
// The driver turns the blocks into edges (the pair of the last two blocks,
// hashed into a map of 64K counters, counted in buckets as AFL does) and
// keeps an input whenever it reaches an edge or a bucket that no input
// reached before. The constants the code compares against (and the strings
// given to memcmp / strcmp, through the sanitizers' hooks) become a
// dictionary that the mutator inserts. A fault ends the program through the
// sanitizers (or abort); an input that runs longer than -timeout seconds is
// a fault too. The input that caused it is written to ./crash-<target>.bin
// first, and can be run again by naming the file.
//
//   fuzz_load_tables -seconds=5          seeds, then 5 seconds of inputs
//   fuzz_load_tables -runs=1000000       seeds, then a million inputs
//   fuzz_load_tables crash-x.bin         just these inputs
//   options: -corpus=DIR -seed=N -max_len=N -timeout=S -save=DIR -progress=N
//   (-max_len: 1024 bytes, or what the target names in zolt_fuzz_max_len)
//
// The last line printed gives the inputs run, the edges reached (counted in
// the hashed map) and the inputs kept; -progress=N prints them every N
// inputs.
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
// A target whose parser meets longer inputs than -max_len's default of
// 1024 bytes (a whole table file, a document, a batch file) defines this
// with the longest input it is to be given.
extern "C" __attribute__((weak)) const std::size_t zolt_fuzz_max_len;

namespace {

// Seconds of the monotonic clock (<chrono> does not build with our Shift-JIS
// execution character set).
double now_seconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// -- coverage ----------------------------------------------------------------
// The instrumentation calls plain functions, so what they record lives in
// the driver's globals (the driver's only state outside main, with the input
// being run for the crash report).
constexpr std::size_t kEdgeMapSize = 1u << 16;

std::uint8_t g_edges[kEdgeMapSize];           // hits of each edge in this run
std::uintptr_t g_previous_block = 0;

// Recently compared constants: a table overwritten by hash, as libFuzzer's.
constexpr std::size_t kDictSize = 1024;
constexpr std::size_t kDictWordMax = 32;
struct DictWord {
  std::uint8_t size = 0;
  char bytes[kDictWordMax];
};
DictWord g_dict[kDictSize];

__attribute__((no_sanitize("address", "undefined"))) inline std::uint64_t mix(std::uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  return x;
}

__attribute__((no_sanitize("address", "undefined"))) void remember(const void* bytes, std::size_t size) {
  if (size == 0) return;
  if (size > kDictWordMax) size = kDictWordMax;
  std::uint64_t h = size;
  const auto* p = static_cast<const unsigned char*>(bytes);
  for (std::size_t i = 0; i < size; ++i) h = h * 131 + p[i];
  DictWord& w = g_dict[mix(h) % kDictSize];
  w.size = static_cast<std::uint8_t>(size);
  for (std::size_t i = 0; i < size; ++i) w.bytes[i] = static_cast<char>(p[i]);   // not through the interceptor
}

// Comparisons are many: one constant in 16 is taken (a constant compared
// often is taken soon enough).
std::uint32_t g_comparisons = 0;

template <typename T>
__attribute__((no_sanitize("address", "undefined"))) void remember_constant(T value) {
  if ((++g_comparisons & 15) != 0) return;
  // Little-endian bytes, as a parser would find the value in its input.
  remember(&value, sizeof value);
}

// AFL's hit-count buckets: 1, 2, 3, 4-7, 8-15, 16-31, 32-127, 128+.
std::uint8_t bucket(std::uint8_t hits) {
  if (hits <= 3) return static_cast<std::uint8_t>(1u << (hits - 1));
  if (hits < 8) return 8;
  if (hits < 16) return 16;
  if (hits < 32) return 32;
  if (hits < 128) return 64;
  return 128;
}

}  // namespace

// The callbacks run at every block and comparison: they are kept free of
// the sanitizers' checks (the driver itself is built optimised).
#define ZOLT_FUZZ_CALLBACK __attribute__((no_sanitize("address", "undefined")))

extern "C" {

ZOLT_FUZZ_CALLBACK void __sanitizer_cov_trace_pc() {
  // Called at every block: kept to a shift, an exclusive or and a count
  // that skips 0 when it wraps (an edge hit 256 times is still hit).
  const auto pc = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
  const std::uintptr_t block = (pc ^ (pc >> 13)) % kEdgeMapSize;
  std::uint8_t& hits = g_edges[block ^ g_previous_block];
  hits = static_cast<std::uint8_t>(hits + 1);
  hits = static_cast<std::uint8_t>(hits + (hits == 0));
  g_previous_block = block >> 1;
}

ZOLT_FUZZ_CALLBACK void __sanitizer_cov_trace_cmp1(std::uint8_t, std::uint8_t) {}
ZOLT_FUZZ_CALLBACK void __sanitizer_cov_trace_cmp2(std::uint16_t, std::uint16_t) {}
ZOLT_FUZZ_CALLBACK void __sanitizer_cov_trace_cmp4(std::uint32_t, std::uint32_t) {}
ZOLT_FUZZ_CALLBACK void __sanitizer_cov_trace_cmp8(std::uint64_t, std::uint64_t) {}
ZOLT_FUZZ_CALLBACK void __sanitizer_cov_trace_cmpf(float, float) {}
ZOLT_FUZZ_CALLBACK void __sanitizer_cov_trace_cmpd(double, double) {}
ZOLT_FUZZ_CALLBACK void __sanitizer_cov_trace_const_cmp1(std::uint8_t constant, std::uint8_t) { remember_constant(constant); }
ZOLT_FUZZ_CALLBACK void __sanitizer_cov_trace_const_cmp2(std::uint16_t constant, std::uint16_t) {
  if (constant > 0xFF) remember_constant(constant);
}
ZOLT_FUZZ_CALLBACK void __sanitizer_cov_trace_const_cmp4(std::uint32_t constant, std::uint32_t) {
  if (constant > 0xFFFF) remember_constant(constant);
}
ZOLT_FUZZ_CALLBACK void __sanitizer_cov_trace_const_cmp8(std::uint64_t constant, std::uint64_t) {
  if (constant > 0xFFFFFFFF) remember_constant(constant);
}
ZOLT_FUZZ_CALLBACK void __sanitizer_cov_trace_switch(std::uint64_t, std::uint64_t* cases) {
  // cases: the number of cases, their width in bits, then the values. One
  // case of a call in 16, in turn, keeps a hot switch cheap.
  if ((++g_comparisons & 15) != 0 || cases[0] == 0) return;
  const std::uint64_t value = cases[2 + (g_comparisons / 16) % cases[0]];
  const std::size_t width = static_cast<std::size_t>(cases[1] / 8);
  remember(&value, width == 0 ? 1 : std::min<std::size_t>(width, 8));
}

// The sanitizers call these from their memcmp / strcmp interceptors.
ZOLT_FUZZ_CALLBACK void __sanitizer_weak_hook_memcmp(void*, const void* s1, const void* s2, std::size_t n, int result) {
  if (result == 0 || n < 2) return;
  remember(s1, n);
  remember(s2, n);
}
ZOLT_FUZZ_CALLBACK void __sanitizer_weak_hook_strncmp(void*, const char* s1, const char* s2, std::size_t n, int result) {
  if (result == 0) return;
  remember(s1, strnlen(s1, n));
  remember(s2, strnlen(s2, n));
}
ZOLT_FUZZ_CALLBACK void __sanitizer_weak_hook_strcmp(void*, const char* s1, const char* s2, int result) {
  if (result == 0) return;
  remember(s1, std::strlen(s1));
  remember(s2, std::strlen(s2));
}
ZOLT_FUZZ_CALLBACK void __sanitizer_weak_hook_strcasecmp(void*, const char* s1, const char* s2, int result) {
  if (result == 0) return;
  remember(s1, std::strlen(s1));
  remember(s2, std::strlen(s2));
}

}  // extern "C"

namespace {

// What every run so far has reached: for each edge the buckets seen.
class Coverage {
 public:
  // Takes in the counters of the run just made; true when it reached
  // anything new.
  bool take_run() {
    bool fresh = false;
    const std::size_t words = kEdgeMapSize / 8;
    for (std::size_t w = 0; w < words; ++w) {
      std::uint64_t word;
      std::memcpy(&word, g_edges + w * 8, 8);
      if (word == 0) continue;
      for (std::size_t i = w * 8; i < w * 8 + 8; ++i) {
        if (g_edges[i] == 0) continue;
        const std::uint8_t b = bucket(g_edges[i]);
        if ((seen_[i] & b) == 0) {
          if (seen_[i] == 0) ++edges_;
          seen_[i] |= b;
          fresh = true;
        }
      }
    }
    return fresh;
  }
  std::size_t edges() const { return edges_; }

 private:
  std::uint8_t seen_[kEdgeMapSize] = {};
  std::size_t edges_ = 0;
};

// -- crash reports -------------------------------------------------------------
const std::string* g_current = nullptr;
char g_crash_file[4096] = "crash-input.bin";

void say(const char* text) {
  [[maybe_unused]] ssize_t ignored = ::write(2, text, std::strlen(text));
}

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
  say("fuzz: the failing input is in ");
  say(g_crash_file);
  say("\n");
}

void on_abort(int) {
  write_current_input();
  ::signal(SIGABRT, SIG_DFL);
  ::raise(SIGABRT);
}

void on_timeout(int) {
  say("fuzz: an input ran longer than the time limit (-timeout)\n");
  write_current_input();
  ::_exit(70);
}

unsigned g_timeout = 10;

void run_one(const std::string& input) {
  std::memset(g_edges, 0, sizeof g_edges);
  g_previous_block = 0;
  g_current = &input;
  ::alarm(g_timeout);
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
  ::alarm(0);
  g_current = nullptr;
}

std::string read_whole(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Bytes that mean something to our parsers.
const char kInteresting[] = {'"', '\'', '-', '/', ' ', '\t', ',', ';', '<', '>', '|', '\\', ':', '\0', '\r', '\n',
                             '\x1a', '\x1b', '%', '=', '$', '[', '~', '\x81', '\x40', '\x5c', '\x7c', '\xe0',
                             '\xfc', '0', '9', 'a', 'z', '\xff'};

class Mutator {
 public:
  Mutator(std::uint64_t seed, std::size_t max_len) : rng_(seed), max_len_(max_len) {}

  std::string random_input() {
    std::string s(pick(std::min<std::size_t>(max_len_, 64) + 1), '\0');
    for (char& c : s) c = chance(3) ? kInteresting[pick(sizeof kInteresting)] : static_cast<char>(pick(256));
    return s;
  }

  std::string mutate(std::string s, const std::vector<std::string>& pool) {
    const std::size_t rounds = 1u << pick(4);
    for (std::size_t r = 0; r < rounds; ++r) {
      switch (pick(10)) {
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
          s.erase(at, 1 + pick(std::min<std::size_t>(s.size() - at, 16)));
          break;
        }
        case 4: {  // duplicate a run
          if (s.empty()) break;
          const std::size_t at = pick(s.size());
          const std::size_t len = 1 + pick(std::min<std::size_t>(s.size() - at, 64));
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
        case 6:   // a long run of one byte
          if (chance(4)) s.insert(pick(s.size() + 1), std::string(1 + pick(300), kInteresting[pick(sizeof kInteresting)]));
          break;
        case 7:   // a small number in a byte
          if (!s.empty()) s[pick(s.size())] = static_cast<char>(static_cast<int>(s[pick(s.size())]) + static_cast<int>(pick(33)) - 16);
          break;
        default: {  // a word of the dictionary, inserted or written over
          const DictWord& w = g_dict[pick(kDictSize)];
          if (w.size == 0) break;
          const std::string word(w.bytes, w.size);
          const std::size_t at = pick(s.size() + 1);
          if (chance(2)) s.insert(at, word);
          else s.replace(at, word.size(), word);
          break;
        }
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

void save_input(const std::string& folder, std::size_t number, const std::string& input) {
  if (folder.empty()) return;
  std::ofstream out(std::filesystem::path(folder) / ("input-" + std::to_string(number)), std::ios::binary);
  out.write(input.data(), static_cast<std::streamsize>(input.size()));
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 5;
  unsigned long long max_runs = 0;
  unsigned long long progress = 0;
  std::string corpus = ZOLT_FUZZ_CORPUS;
  std::string save;
  std::uint64_t seed = static_cast<std::uint64_t>(now_seconds() * 1e9) ^ static_cast<std::uint64_t>(::getpid());
  std::size_t max_len = &zolt_fuzz_max_len != nullptr ? zolt_fuzz_max_len : 1024;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("-seconds=", 0) == 0) seconds = std::atof(a.c_str() + 9);
    else if (a.rfind("-runs=", 0) == 0) max_runs = std::strtoull(a.c_str() + 6, nullptr, 10);
    else if (a.rfind("-progress=", 0) == 0) progress = std::strtoull(a.c_str() + 10, nullptr, 10);
    else if (a.rfind("-corpus=", 0) == 0) corpus = a.substr(8);
    else if (a.rfind("-save=", 0) == 0) save = a.substr(6);
    else if (a.rfind("-seed=", 0) == 0) seed = std::strtoull(a.c_str() + 6, nullptr, 10);
    else if (a.rfind("-max_len=", 0) == 0) max_len = std::strtoull(a.c_str() + 9, nullptr, 10);
    else if (a.rfind("-timeout=", 0) == 0) g_timeout = static_cast<unsigned>(std::atoi(a.c_str() + 9));
    else if (!a.empty() && a[0] == '-') std::fprintf(stderr, "fuzz: option %s ignored\n", a.c_str());
    else files.push_back(a);
  }
  // -runs without -seconds: no time limit.
  bool runs_only = max_runs > 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "-seconds=", 9) == 0) runs_only = false;
  }
  const std::string name = std::filesystem::path(argv[0]).filename().string();
  // Absolute paths: a target may change the working directory.
  const std::string crash = (std::filesystem::current_path() / ("crash-" + name + ".bin")).string();
  std::snprintf(g_crash_file, sizeof g_crash_file, "%s", crash.c_str());
  if (!save.empty()) {
    std::filesystem::create_directories(save);
    save = std::filesystem::absolute(save).string();
  }
  ::signal(SIGABRT, on_abort);
  ::signal(SIGALRM, on_timeout);
  __sanitizer_set_death_callback(write_current_input);

  if (!files.empty()) {
    for (const std::string& f : files) run_one(read_whole(f));
    std::printf("%s: %zu inputs ran\n", name.c_str(), files.size());
    return 0;
  }

  Coverage coverage;
  std::vector<std::string> pool;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(corpus, ec)) {
    if (entry.is_regular_file()) pool.push_back(read_whole(entry.path()));
  }
  if (pool.empty()) pool.push_back("");
  for (const std::string& s : pool) {
    run_one(s);
    coverage.take_run();
  }
  const std::size_t seeds = pool.size();

  Mutator mutator(seed, max_len);
  const double start = now_seconds();
  const double end = start + seconds;
  unsigned long long runs = pool.size();
  while ((runs_only || now_seconds() < end) && (max_runs == 0 || runs < max_runs)) {
    std::string input = (runs % 64 == 0) ? mutator.random_input() : mutator.mutate(pool[runs % pool.size()], pool);
    run_one(input);
    ++runs;
    if (coverage.take_run()) {
      save_input(save, pool.size(), input);
      pool.push_back(std::move(input));
    }
    if (progress != 0 && runs % progress == 0) {
      std::printf("%s: %llu inputs in %.0f s, %zu edges, %zu inputs kept\n", name.c_str(), runs, now_seconds() - start,
                  coverage.edges(), pool.size() - seeds);
      std::fflush(stdout);
    }
  }
  std::printf("%s: %llu inputs in %.1f s (seed %llu), %zu edges, %zu inputs kept (%zu seeds), no fault\n",
              name.c_str(), runs, now_seconds() - start, static_cast<unsigned long long>(seed), coverage.edges(),
              pool.size() - seeds, seeds);
  return 0;
}
