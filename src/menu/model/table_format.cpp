// ZOLT_APL.CFG as bytes.
//
// - A file shorter than 100 records: every record that is not wholly in the
//   file loads as an empty entry; bytes after record 100 are ignored.
// - A record whose launch class is 1 (ZOL launch) keeps its launch kind as it
//   is (9 and 13 stay 9 and 13); only its device selection becomes 0. Every
//   reader takes the class from the two low bits and the other system from
//   bit 2.
#include "menu/model/table_format.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/sjis.h"

namespace zolt {

namespace {

void upper_field(char* field, std::size_t width) {
  const std::string upper = sjis::upper_ascii(std::string_view(field, width));
  std::memcpy(field, upper.data(), std::min(width, upper.size()));
}

void encode_record(const AppRecord& r, std::string& out) {
  const auto kind = static_cast<std::uint16_t>(r.launch_kind);
  out.push_back(static_cast<char>(kind & 0xFF));
  out.push_back(static_cast<char>(kind >> 8));
  out.append(r.name, sizeof r.name);
  out.append(r.category, sizeof r.category);
  out.append(r.directory, sizeof r.directory);
  out.append(r.extension, sizeof r.extension);
  out.push_back(r.shortcut);
  out.push_back(static_cast<char>(r.device_selection & 0xFF));
  out.push_back(static_cast<char>(r.device_selection >> 8));
}

}  // namespace

AppRecord decode_table_record(std::string_view bytes) {
  AppRecord r;
  const auto byte = [&](std::size_t i) { return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[i])); };
  r.launch_kind = static_cast<std::int16_t>(static_cast<std::uint16_t>(byte(0) | (byte(1) << 8)));
  std::memcpy(r.name, bytes.data() + 2, sizeof r.name);
  std::memcpy(r.category, bytes.data() + 34, sizeof r.category);
  std::memcpy(r.directory, bytes.data() + 60, sizeof r.directory);
  std::memcpy(r.extension, bytes.data() + 90, sizeof r.extension);
  r.shortcut = bytes[93];
  r.device_selection = static_cast<std::uint16_t>(byte(94) | (byte(95) << 8));
  return r;
}

void normalise_table_record(AppRecord& r, int definedDevices, std::string& shortcut_map) {
  upper_field(r.directory, sizeof r.directory);
  upper_field(r.extension, sizeof r.extension);
  if (r.shortcut >= 'a' && r.shortcut <= 'z') r.shortcut = static_cast<char>(r.shortcut - 'a' + 'A');

  const int launch_class = r.launch_class();
  switch (launch_class) {
    case LAUNCH_CLASS_EMPTY:
      r = AppRecord();
      return;
    case LAUNCH_CLASS_ZOL:
      r.device_selection = 0;   // the launch kind keeps its value
      break;
    case LAUNCH_CLASS_BATCH:
      r.launch_kind = 2;
      r.device_selection = static_cast<std::uint16_t>(r.device_selection & definedDevices);
      break;
    default:
      r.launch_kind = 3;
      std::memset(r.directory, ' ', sizeof r.directory);
      std::memset(r.extension, ' ', sizeof r.extension);
      r.shortcut = ' ';
      r.device_selection = 0;
      return;
  }
  if (r.shortcut == ' ') return;
  if (r.shortcut < 'A' || r.shortcut > 'Z') {
    r.shortcut = ' ';
    return;
  }
  char& used = shortcut_map[static_cast<std::size_t>(r.shortcut - 'A')];
  if (used == '1') {
    r.shortcut = ' ';   // an entry with a lower number has this letter
  } else {
    used = '1';
  }
}

AppTable decode_table_file(std::string_view bytes, int definedDevices, std::string& shortcut_map) {
  AppTable table{};
  shortcut_map.resize(26, '0');
  for (int n = 1; n <= APP_COUNT; ++n) {
    const std::size_t offset = RECORD_SIZE * static_cast<std::size_t>(n - 1);
    if (offset + RECORD_SIZE > bytes.size()) break;   // this one and the rest stay empty
    AppRecord& r = table[static_cast<std::size_t>(n)];
    r = decode_table_record(bytes.substr(offset, RECORD_SIZE));
    normalise_table_record(r, definedDevices, shortcut_map);
  }
  return table;
}

bool is_whole_table_file(std::string_view bytes) {
  return bytes.size() == TABLE_FILE_SIZE;
}

std::string encode_table_file(const AppTable& table) {
  std::string out;
  out.reserve(TABLE_FILE_SIZE);
  for (int n = 1; n <= APP_COUNT; ++n) encode_record(table[static_cast<std::size_t>(n)], out);
  return out;
}

}  // namespace zolt
