// Fuzz target: DOS path resolution and CD. Whatever the path, a resolved
// path names a place inside its drive's folder (never through the link out
// of the drive), spells a canonical DOS path of at most DOS_PATH_MAX bytes
// that resolves to the same place again, and the working directory stays
// inside the drive.
//
// Input: lines (LF). Lines starting with "CD " change the directory; the
// others are resolved.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "drive_fixture.h"
#include "platform/dos.h"

namespace {

using namespace zolt;

void check(bool ok) {
  if (!ok) std::abort();
}

fuzz::DriveFixture& fixture() {
  static fuzz::DriveFixture f(false);
  return f;
}

void check_resolved(const Dos& dos, const fuzz::DriveFixture& f, const std::string& path) {
  int error = 0;
  const auto resolved = dos.resolve(path, &error);
  if (!resolved) {
    check(error != 0);
    return;
  }
  if (resolved->is_device) return;
  const std::string& host = resolved->host_path;
  check(host == f.drive_c() || host.rfind(f.drive_c() + "/", 0) == 0);
  check(host.find(f.drive_c() + "/OUT/") == std::string::npos);
  const std::string& canonical = resolved->dos_path;
  check(canonical.size() >= 3 && canonical.size() <= DOS_PATH_MAX);
  check(canonical[0] == 'C' && canonical[1] == ':' && canonical[2] == '\\');
  int again_error = 0;
  const auto again = dos.resolve(canonical, &again_error);
  check(again && again->host_path == host && again->dos_path == canonical);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::DriveFixture& f = fixture();
  Dos& dos = f.reset(false);   // resolving and CD write nothing
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t pos = 0;
  for (int n = 0; n < 16 && pos <= input.size(); ++n) {
    std::size_t end = input.find('\n', pos);
    if (end == std::string_view::npos) end = input.size();
    const std::string line(input.substr(pos, end - pos));
    pos = end + 1;
    if (line.rfind("CD ", 0) == 0) {
      dos.change_directory(line.substr(3));
      check(f.inside_drive());
      const std::string current = dos.current_directory(2);
      check(current.empty() || (current[0] != '\\' && current.size() <= DOS_PATH_MAX));
      check_resolved(dos, f, "C:\\" + current);
    } else {
      check_resolved(dos, f, line);
    }
  }
  check(f.contained());
  return 0;
}
