// The drive map of ZOLT_DRIVES.
#include "platform/drives.h"

#include "platform/console_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <utility>
#include <vector>

#include "platform/dos_internal.h"

namespace zolt {

namespace {

constexpr const char kExpected[] = " (expected X=FOLDER[,KIND])";

struct KindInfo {
  const char* name;
  DriveKind kind;
  std::uint8_t first_code;
  // The last code of the kind in the probe table. Further drives of the same
  // kind share it, as partitions of one unit share its code on the PC-98, so
  // that every mapped drive of a usable kind stays usable.
  std::uint8_t last_code;
};

constexpr KindInfo kKinds[] = {
    {"hd", DriveKind::hd, 0x80, 0x83},
    {"scsi", DriveKind::scsi, 0xA0, 0xA6},
    {"fd", DriveKind::fd, 0x90, 0x93},
    {"fd640", DriveKind::fd640, 0x70, 0x73},
    {"other", DriveKind::other, 0xE8, 0xE8},
};

const KindInfo& info_of(DriveKind kind) {
  for (const KindInfo& info : kKinds) {
    if (info.kind == kind) return info;
  }
  return kKinds[0];
}

// Makes folder absolute against base and removes ".", "..", doubled and
// trailing slashes without looking at the file system (the folder of a
// floppy without a medium does not exist).
std::string normalise_folder(const std::string& folder, const std::string& base) {
  return dos_internal::normalise_host(folder.empty() || folder[0] != '/' ? base + "/" + folder : folder);
}

bool is_floppy(DriveKind kind) { return kind == DriveKind::fd || kind == DriveKind::fd640; }

}  // namespace

std::optional<DriveMap> DriveMap::parse(std::string_view value, const std::string& base_dir,
                                        std::string& error) {
  DriveMap map;
  bool seen[26] = {};
  std::size_t pos = 0;
  while (pos <= value.size()) {
    std::size_t next = value.find(';', pos);
    if (next == std::string_view::npos) next = value.size();
    const std::string entry(value.substr(pos, next - pos));
    pos = next + 1;
    // An empty entry (a doubled or trailing ";") stands for nothing.
    if (entry.empty()) continue;

    const std::string quoted = "\"" + entry + "\"";
    if (entry.size() < 3 || entry[0] < 'A' || entry[0] > 'Z' || entry[1] != '=') {
      error = "ZOLT_DRIVES: bad entry " + quoted + kExpected;
      return std::nullopt;
    }
    const int number = entry[0] - 'A';
    if (seen[number]) {
      error = "ZOLT_DRIVES: drive " + std::string(1, entry[0]) + " is given twice in " + quoted;
      return std::nullopt;
    }
    seen[number] = true;

    // The text after the last comma names the kind, so a folder may hold a
    // comma when the kind is written out ("C=/a,b,hd").
    std::string folder = entry.substr(2);
    DriveKind kind = DriveKind::hd;
    const std::size_t comma = folder.rfind(',');
    if (comma != std::string::npos) {
      const std::string kind_name = folder.substr(comma + 1);
      folder.resize(comma);
      bool known = false;
      for (const KindInfo& info : kKinds) {
        if (kind_name == info.name) {
          kind = info.kind;
          known = true;
        }
      }
      if (!known) {
        error = "ZOLT_DRIVES: unknown kind \"" + kind_name + "\" in " + quoted +
                " (expected hd, scsi, fd, fd640 or other)";
        return std::nullopt;
      }
    }
    if (folder.empty()) {
      error = "ZOLT_DRIVES: bad entry " + quoted + kExpected;
      return std::nullopt;
    }
    if (folder[0] != '/' && base_dir.empty()) {
      error = "ZOLT_DRIVES: the folder of " + quoted + " is relative and the working directory is unknown";
      return std::nullopt;
    }
    DriveEntry drive;
    drive.number = number;
    drive.host_folder = normalise_folder(folder, base_dir);
    drive.kind = kind;
    map.entries_.push_back(drive);
  }
  if (map.entries_.empty()) {
    error = "ZOLT_DRIVES: no drive is given (expected X=FOLDER[,KIND] entries separated by \";\")";
    return std::nullopt;
  }

  // Device codes per kind in letter order.
  std::vector<DriveEntry*> by_letter;
  for (DriveEntry& drive : map.entries_) by_letter.push_back(&drive);
  std::sort(by_letter.begin(), by_letter.end(),
            [](const DriveEntry* a, const DriveEntry* b) { return a->number < b->number; });
  int used[std::size(kKinds)] = {};
  for (DriveEntry* drive : by_letter) {
    const std::size_t index = static_cast<std::size_t>(&info_of(drive->kind) - kKinds);
    const KindInfo& info = kKinds[index];
    const int code = std::min<int>(info.first_code + used[index], info.last_code);
    drive->device_code = static_cast<std::uint8_t>(code);
    used[index] += 1;
  }
  return map;
}

std::optional<DriveMap> DriveMap::from_environment(const std::string& cwd, std::string& error) {
  const char* value = std::getenv("ZOLT_DRIVES");
  // An empty value counts as unset ("ZOLT_DRIVES= program").
  if (value != nullptr && *value != '\0') return parse(value, cwd, error);
  if (cwd.empty()) {
    error = "ZOLT_DRIVES is not set and the working directory is unknown";
    return std::nullopt;
  }
  DriveMap map;
  DriveEntry drive;
  drive.number = 2;
  drive.host_folder = normalise_folder(cwd, "/");
  drive.kind = DriveKind::hd;
  drive.device_code = 0x80;
  map.entries_.push_back(drive);
  return map;
}

DriveMap DriveMap::from_environment_or_exit() {
  std::string cwd;
  if (char* here = getcwd(nullptr, 0)) {
    cwd = here;
    std::free(here);
  }
  std::string error;
  std::optional<DriveMap> map = from_environment(cwd, error);
  if (map) error = map->folder_error();
  if (!map || !error.empty()) {
    // The entry is quoted as given: its control bytes are shown, not obeyed.
    std::fprintf(stderr, "%s\n", visible_utf8(error).c_str());
    std::exit(1);
  }
  return std::move(*map);
}

std::string DriveMap::folder_error() const {
  for (const DriveEntry& drive : entries_) {
    if (drive.kind != DriveKind::hd && drive.kind != DriveKind::scsi) continue;
    struct stat st {};
    if (stat(drive.host_folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    return "ZOLT_DRIVES: bad entry \"" + std::string(1, static_cast<char>('A' + drive.number)) + "=" +
           drive.host_folder + "\" (the folder of a fixed disk must exist and be a folder)";
  }
  return {};
}

const DriveEntry* DriveMap::find(int drive_number) const {
  for (const DriveEntry& drive : entries_) {
    if (drive.number == drive_number) return &drive;
  }
  return nullptr;
}

std::uint8_t DriveMap::device_code(int drive_number) const {
  const DriveEntry* drive = find(drive_number);
  return drive != nullptr ? drive->device_code : 0;
}

std::uint8_t DriveMap::sense(int drive_number) const {
  const DriveEntry* drive = find(drive_number);
  if (drive == nullptr || !is_floppy(drive->kind)) return 0;
  struct stat st {};
  if (stat(drive->host_folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return SENSE_NOT_READY;
  // The write-protect tab is the folder's permission bits: without any
  // write bit the medium is protected for everyone, root included. A folder
  // this process cannot write for another reason (a read-only file system,
  // another user's folder) is protected too.
  if ((st.st_mode & 0222) == 0) return SENSE_WRITE_PROTECTED;
  if (faccessat(AT_FDCWD, drive->host_folder.c_str(), W_OK, AT_EACCESS) != 0) return SENSE_WRITE_PROTECTED;
  return 0;
}

std::string DriveMap::to_string() const {
  std::string out;
  for (const DriveEntry& drive : entries_) {
    if (!out.empty()) out += ';';
    out += static_cast<char>('A' + drive.number);
    out += '=';
    out += drive.host_folder;
    // The kind is written when it is not the default, and always when the
    // folder holds a comma, so that parse reads the same map back.
    if (drive.kind != DriveKind::hd || drive.host_folder.find(',') != std::string::npos) {
      out += ',';
      out += info_of(drive.kind).name;
    }
  }
  return out;
}

}  // namespace zolt
