#include "tools/dos_runner/driver_state.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/console_io.h"
#include "platform/dos_text.h"
#include "platform/sjis.h"
#include "platform/write_all.h"
#include "tools/dos_runner/dos_runner.h"

namespace zolt {

namespace {

std::string env_or_empty(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? std::string(v) : std::string();
}

// Holds the lock of the state file for as long as it lives.
class StateLock {
 public:
  StateLock() {
    std::string path = driver_state_path() + ".lock";
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0) {
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~StateLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  StateLock(const StateLock&) = delete;
  StateLock& operator=(const StateLock&) = delete;
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

int read_records_unlocked(std::vector<std::string>& records) {
  records.clear();
  int fd = ::open(driver_state_path().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? driver_result::done : driver_result::state_error;
  std::string bytes;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = ::read(fd, buffer, sizeof buffer)) != 0) {
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return driver_result::state_error;
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    if (!line.empty()) records.push_back(line);
    start = end + 1;
  }
  return driver_result::done;
}

int write_records_unlocked(const std::vector<std::string>& records) {
  const std::string path = driver_state_path();
  if (records.empty()) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return driver_result::state_error;
    return driver_result::done;
  }
  std::string bytes;
  for (const std::string& r : records) bytes += r + "\n";
  const std::string temp = path + ".new";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return driver_result::state_error;
  if (write_all(fd, bytes) != 0) {
    ::close(fd);
    ::unlink(temp.c_str());
    return driver_result::state_error;
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return driver_result::state_error;
  }
  return driver_result::done;
}

void state_error_message(int err_fd) {
  console_write(err_fd, "Cannot use the driver state file " +
                            sjis::from_host(driver_state_path()) + "\r\n");
}

}  // namespace

std::string driver_state_path() {
  std::string explicit_path = env_or_empty("ZOLT_DRIVER_STATE");
  if (!explicit_path.empty()) return explicit_path;
  std::string state = env_or_empty("XDG_STATE_HOME");
  if (!state.empty() && state[0] == '/') return state + "/zolt/drivers";
  std::string home = env_or_empty("HOME");
  if (home.empty()) {
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr)
      home = pw->pw_dir;
  }
  if (home.empty()) home = "/tmp";
  return home + "/.local/state/zolt/drivers";
}

std::string device_driver_loader() { return sjis::from_host(env_or_empty("ZOLT_DOS_DEVLOAD")); }

bool parse_device_line(const std::string& line, DeviceLine& device) {
  std::string text = trim_blanks_and_tabs(line);
  std::size_t key_end = 0;
  while (key_end < text.size() && text[key_end] != '=' && text[key_end] != ' ' &&
         text[key_end] != '\t')
    ++key_end;
  std::string key = sjis::upper_ascii(text.substr(0, key_end));
  if (key != "DEVICE" && key != "DEVICEHIGH") return false;
  // "=" then the driver; DEVICEHIGH may carry its own switches (/L:...)
  // before or after the "=".
  std::string rest = trim_blanks_and_tabs(text.substr(key_end));
  bool equals = false;
  while (!rest.empty() && (rest[0] == '=' || (rest[0] == '/' && key == "DEVICEHIGH"))) {
    if (rest[0] == '=') {
      if (equals) return false;
      equals = true;
      rest = trim_blanks_and_tabs(rest.substr(1));
      continue;
    }
    std::size_t end = rest.find_first_of(" \t=");
    rest = end == std::string::npos ? std::string() : trim_blanks_and_tabs(rest.substr(end));
  }
  if (!equals) return false;
  if (rest.empty()) return false;
  std::size_t blank = rest.find_first_of(" \t");
  device.driver = rest.substr(0, blank);
  device.params = blank == std::string::npos ? std::string() : trim_blanks_and_tabs(rest.substr(blank));
  return true;
}

int read_driver_records(std::vector<std::string>& records) {
  StateLock lock;
  if (!lock.ok()) return driver_result::state_error;
  return read_records_unlocked(records);
}

int write_driver_records(const std::vector<std::string>& records) {
  StateLock lock;
  if (!lock.ok()) return driver_result::state_error;
  return write_records_unlocked(records);
}

int add_drivers(const Dos& dos, const std::string& config_path, int out_fd, int err_fd) {
  std::vector<std::string> lines;
  if (dos.read_lines(config_path, lines) != dos_error::none) {
    console_write(err_fd, "File not found - " + config_path + "\r\n");
    return driver_result::file_missing;
  }
  std::vector<std::string> loaded;
  std::string reports;   // "... loaded", shown once the records are written
  int result = driver_result::done;
  for (const std::string& line : lines) {
    DeviceLine device;
    if (!parse_device_line(line, device)) continue;
    std::uint8_t attributes = 0;
    int error = 0;
    auto resolved = dos.resolve(device.driver, &error);
    if (!resolved || resolved->is_device ||
        dos.get_attributes(device.driver, attributes) != dos_error::none ||
        (attributes & dos_attr::directory) != 0) {
      console_write(err_fd, "Bad or missing " + device.driver + "\r\n");
      result = driver_result::driver_missing;
      continue;
    }
    // A DOS program runs in the DOS session; a device driver needs the
    // loader, which must itself be a DOS program.
    if (!is_dos_executable(resolved->host_path)) {
      const std::string loader = device_driver_loader();
      auto found = loader.empty() ? std::nullopt : dos.resolve(loader);
      if (!found || found->is_device || !is_dos_executable(found->host_path)) {
        console_write(err_fd, resolved->dos_path + ": not loaded - a device driver cannot be loaded into the DOS " +
                                  "emulator after its start" +
                                  (loader.empty() ? std::string(" (ZOLT_DOS_DEVLOAD can name a loader)")
                                                  : " (ZOLT_DOS_DEVLOAD: " + loader + " is not a DOS program)") +
                                  "\r\n");
        if (result == driver_result::done) result = driver_result::not_loaded;
        continue;
      }
    }
    loaded.push_back(device.params.empty() ? resolved->dos_path
                                           : resolved->dos_path + " " + device.params);
    reports += resolved->dos_path + ": loaded\r\n";
  }
  if (loaded.empty()) return result;
  StateLock lock;
  std::vector<std::string> records;
  if (!lock.ok() || read_records_unlocked(records) != driver_result::done) {
    state_error_message(err_fd);
    return driver_result::state_error;
  }
  records.insert(records.end(), loaded.begin(), loaded.end());
  if (write_records_unlocked(records) != driver_result::done) {
    state_error_message(err_fd);
    return driver_result::state_error;
  }
  if (const int error = console_write(out_fd, reports); error != 0) {
    console_write(err_fd, "ADDDRV: " + write_failure_message(error) + "\r\n");
    if (result == driver_result::done) result = driver_result::output_lost;
  }
  return result;
}

int remove_drivers(int out_fd, int err_fd) {
  StateLock lock;
  std::vector<std::string> records;
  if (!lock.ok() || read_records_unlocked(records) != driver_result::done) {
    state_error_message(err_fd);
    return driver_result::state_error;
  }
  std::string reports;
  for (const std::string& r : records) {
    std::size_t blank = r.find(' ');
    reports += r.substr(0, blank) + ": unloaded\r\n";
  }
  // The drivers are unloaded whether or not the report can be written.
  const int lost = console_write(out_fd, reports);
  if (write_records_unlocked({}) != driver_result::done) {
    state_error_message(err_fd);
    return driver_result::state_error;
  }
  if (lost != 0) {
    console_write(err_fd, "DELDRV: " + write_failure_message(lost) + "\r\n");
    return driver_result::output_lost;
  }
  return driver_result::done;
}

}  // namespace zolt
