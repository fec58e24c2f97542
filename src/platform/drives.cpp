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

bool DriveMap::parse_entry(const std::string& entry, const std::string& base_dir, DriveEntry& drive,
                           std::string& problem) {
  const std::string quoted = "\"" + entry + "\"";
  if (entry.size() < 3 || entry[0] < 'A' || entry[0] > 'Z' || entry[1] != '=') {
    problem = "bad entry " + quoted + kExpected;
    return false;
  }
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
      problem = "unknown kind \"" + kind_name + "\" in " + quoted + " (expected hd, scsi, fd, fd640 or other)";
      return false;
    }
  }
  if (folder.empty()) {
    problem = "bad entry " + quoted + kExpected;
    return false;
  }
  if (folder[0] != '/' && base_dir.empty()) {
    problem = "the folder of " + quoted + " is relative and the working directory is unknown";
    return false;
  }
  drive.number = entry[0] - 'A';
  drive.host_folder = normalise_folder(folder, base_dir);
  drive.kind = kind;
  return true;
}

void DriveMap::assign_device_codes() {
  std::vector<DriveEntry*> by_letter;
  for (DriveEntry& drive : entries_) by_letter.push_back(&drive);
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
}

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

    DriveEntry drive;
    std::string problem;
    if (!parse_entry(entry, base_dir, drive, problem)) {
      error = "ZOLT_DRIVES: " + problem;
      return std::nullopt;
    }
    if (seen[drive.number]) {
      error = "ZOLT_DRIVES: drive " + std::string(1, entry[0]) + " is given twice in \"" + entry + "\"";
      return std::nullopt;
    }
    seen[drive.number] = true;
    map.entries_.push_back(drive);
  }
  if (map.entries_.empty()) {
    error = "ZOLT_DRIVES: no drive is given (expected X=FOLDER[,KIND] entries separated by \";\")";
    return std::nullopt;
  }
  map.assign_device_codes();
  return map;
}

std::optional<DriveMap> DriveMap::from_environment(const std::string& cwd, std::string& error,
                                                   DriveMapOrigin* origin) {
  const char* value = std::getenv("ZOLT_DRIVES");
  // An empty value counts as unset ("ZOLT_DRIVES= program").
  if (value != nullptr && *value != '\0') {
    if (origin) *origin = DriveMapOrigin::variable;
    return parse(value, cwd, error);
  }
  // Without the variable, the file; a file that cannot be read or holds a
  // bad line stops the program as a malformed variable does, rather than
  // silently giving another map.
  const std::string file = drive_map_file_path();
  if (!file.empty()) {
    std::optional<DriveMap> map = read_drive_map_file(file, error);
    if (map || !error.empty()) {
      if (origin) *origin = DriveMapOrigin::file;
      return map;
    }
  }
  // Without either, drive C is the working directory, as it always was, so
  // that a program started in a folder of DOS files works at once.
  if (origin) *origin = DriveMapOrigin::working_directory;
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
  DriveMapOrigin origin = DriveMapOrigin::variable;
  std::optional<DriveMap> map = from_environment(cwd, error, &origin);
  if (map) error = map->folder_error();
  if (!map || !error.empty()) {
    // The entry is quoted as given: its control bytes are shown, not obeyed.
    std::fprintf(stderr, "%s\n", visible_utf8(error).c_str());
    std::exit(1);
  }
  if (origin == DriveMapOrigin::working_directory) {
    std::fprintf(stderr, "%s\n", visible_utf8(no_drive_map_notice(cwd, drive_map_file_path())).c_str());
  }
  return std::move(*map);
}

std::string DriveMap::folder_error() const {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const DriveEntry& drive = entries_[i];
    if (drive.kind != DriveKind::hd && drive.kind != DriveKind::scsi) continue;
    struct stat st {};
    if (stat(drive.host_folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    const std::string where =
        file_.empty() ? std::string("ZOLT_DRIVES: ") : file_ + ":" + std::to_string(lines_[i]) + ": ";
    return where + "bad entry \"" + std::string(1, static_cast<char>('A' + drive.number)) + "=" +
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
