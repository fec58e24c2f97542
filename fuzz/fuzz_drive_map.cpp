// Fuzz target: ZOLT_DRIVES values. A value is taken whole or refused with a
// message that is one line as printed; a map taken has each letter once,
// absolute folders without a trailing "/" and the device codes of its
// kinds, and its canonical form (what child programs get) reads back to the
// same map.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/console_text.h"
#include "platform/drives.h"

namespace {

using namespace zolt;

void check(bool ok) {
  if (!ok) std::abort();
}

bool same(const DriveMap& a, const DriveMap& b) {
  if (a.entries().size() != b.entries().size()) return false;
  for (std::size_t i = 0; i < a.entries().size(); ++i) {
    const DriveEntry& x = a.entries()[i];
    const DriveEntry& y = b.entries()[i];
    if (x.number != y.number || x.host_folder != y.host_folder || x.kind != y.kind ||
        x.device_code != y.device_code) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view value(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto map = DriveMap::parse(value, "/base/dir", error);
  if (!map) {
    // The message quotes the entry as given; it is printed with its
    // control bytes shown, on one line.
    check(!error.empty() && visible_utf8(error).find('\n') == std::string::npos);
    return 0;
  }
  bool seen[26] = {};
  for (const DriveEntry& e : map->entries()) {
    check(e.number >= 0 && e.number < 26);
    check(!seen[e.number]);
    seen[e.number] = true;
    check(!e.host_folder.empty() && e.host_folder[0] == '/');
    check(e.host_folder == "/" || e.host_folder.back() != '/');
    check(map->find(e.number) == &e);
    check(map->device_code(e.number) == e.device_code);
    switch (e.kind) {
      case DriveKind::hd: check((e.device_code & 0xF0) == 0x80); break;
      case DriveKind::scsi: check((e.device_code & 0xF0) == 0xA0); break;
      case DriveKind::fd: check((e.device_code & 0xF0) == 0x90); break;
      case DriveKind::fd640: check((e.device_code & 0xF0) == 0x70); break;
      case DriveKind::other: check(e.device_code == 0xE8); break;
    }
  }
  for (int n = 0; n < 26; ++n) {
    if (!seen[n]) check(map->find(n) == nullptr && map->device_code(n) == 0);
  }

  const std::string canonical = map->to_string();
  std::string again_error;
  const auto again = DriveMap::parse(canonical, "/elsewhere", again_error);
  check(again && same(*map, *again));
  check(again->to_string() == canonical);
  return 0;
}
