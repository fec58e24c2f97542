// Fuzz target: ZOLT_SYS.CFG and ZOLT_APL.CFG as the menu program decodes
// them. Input: two bytes (little-endian) with the length of the settings
// file, the settings file, then the table file; inputs reach 16 KB, so that
// whole tables (9,600 bytes) and settings files with long lines come in.
// Every input must decode to values within their ranges, what is encoded
// must decode back to the same values, and an encoded file is always whole.
// A whole table round-trips: each record that the load keeps as it is is
// written back as the same 96 bytes. And the document of the host tool zolt
// written from a whole table as it was loaded, when zolt import takes it,
// gives the very files the menu's save writes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "menu/model/app_data.h"
#include "menu/model/settings_format.h"
#include "menu/model/table_format.h"
#include "platform/sjis.h"
#include "tools/zolt/zolt_document.h"

namespace {

using namespace zolt;

// What the menu holds after loading both files.
struct Loaded {
  Settings settings;
  AppTable table{};
  std::string shortcut_map = std::string(26, '0');
};

Loaded decode(const std::string& settings_bytes, const std::string& table_bytes) {
  Loaded l;
  l.settings = decode_settings_file(settings_bytes);
  l.table = decode_table_file(table_bytes, l.settings.definedDevices, l.shortcut_map);
  return l;
}

void check(bool ok) {
  if (!ok) std::abort();
}

void check_loaded(const Loaded& s) {
  const Settings& v = s.settings;
  auto text = [](const std::string& t, std::size_t width) {
    check(t.size() <= width);
    check(t.find('\n') == std::string::npos && t.find('\x1a') == std::string::npos);
  };
  text(v.workEditor, 30);
  text(v.configEditor, 30);
  text(v.filer, 30);
  text(v.externalSaver, 30);
  text(v.otherSystemExtension, 3);
  for (const auto& c : v.externalCommands) text(c, 30);
  text(v.timedLaunch, 7);
  for (const auto& d : v.deviceNames) text(d, 26);
  text(v.fastBootParameters, 30);
  check(v.saverMinutes >= -32768 && v.saverMinutes <= 32767);
  check(v.definedDevices >= 0 && v.definedDevices <= 0xFFFF);
  check(v.selectionColour >= 0 && v.selectionColour <= 15);
  check(v.monochrome == 0 || v.monochrome == 1);

  const AppRecord blank;
  check(std::memcmp(&s.table[0], &blank, sizeof blank) == 0);
  std::string letters(26, '0');
  for (int n = 1; n <= APP_COUNT; ++n) {
    const AppRecord& r = s.table[static_cast<std::size_t>(n)];
    const int kind = r.launch_kind;
    check(kind == 0 || kind == 2 || kind == 3 || (kind & 3) == 1);   // a ZOL launch keeps its kind
    if (kind == 0) check(std::memcmp(&r, &blank, sizeof blank) == 0);
    if (kind != 2) check(r.device_selection == 0);
    check((r.device_selection & ~v.definedDevices) == 0);
    if (kind == 3) {
      check(std::memcmp(r.directory, blank.directory, sizeof r.directory) == 0);
      check(std::memcmp(r.extension, blank.extension, sizeof r.extension) == 0);
    }
    if (r.shortcut != ' ') {
      check(r.shortcut >= 'A' && r.shortcut <= 'Z');
      char& used = letters[static_cast<std::size_t>(r.shortcut - 'A')];
      check(used == '0');   // no two entries share a letter
      used = '1';
      check(s.shortcut_map[static_cast<std::size_t>(r.shortcut - 'A')] == '1');
    }
  }
}

void check_same(const Loaded& a, const Loaded& b) {
  // A loaded text may end in a blank where the cut fell; loading the saved
  // file trims it. Everything else comes back exactly.
  auto same = [](const std::string& first, const std::string& second) { check(second == sjis::trim(first)); };
  const Settings& x = a.settings;
  const Settings& y = b.settings;
  same(x.workEditor, y.workEditor);
  same(x.configEditor, y.configEditor);
  same(x.filer, y.filer);
  same(x.externalSaver, y.externalSaver);
  same(x.otherSystemExtension, y.otherSystemExtension);
  for (std::size_t i = 0; i < x.externalCommands.size(); ++i) same(x.externalCommands[i], y.externalCommands[i]);
  same(x.timedLaunch, y.timedLaunch);
  for (std::size_t i = 0; i < x.deviceNames.size(); ++i) same(x.deviceNames[i], y.deviceNames[i]);
  same(x.fastBootParameters, y.fastBootParameters);
  check(x.saverMinutes == y.saverMinutes);
  check(x.definedDevices == y.definedDevices);
  check(x.selectionColour == y.selectionColour);
  check(x.monochrome == y.monochrome);
  check(std::memcmp(&a.table, &b.table, sizeof a.table) == 0);
  check(a.shortcut_map == b.shortcut_map);
}

}  // namespace

extern "C" const std::size_t zolt_fuzz_max_len = 16384;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::size_t settings_size = size >= 2 ? (data[0] | (data[1] << 8)) : 0;
  const std::string rest = size >= 2 ? input.substr(2) : std::string();
  settings_size = std::min(settings_size, rest.size());
  const std::string settings_bytes = rest.substr(0, settings_size);
  const std::string table_bytes = rest.substr(settings_size);

  const Loaded first = decode(settings_bytes, table_bytes);
  check_loaded(first);
  check(is_whole_table_file(table_bytes) == (table_bytes.size() == 9600));

  const std::string settings_file = encode_settings_file(first.settings);
  const std::string table_file = encode_table_file(first.table);
  check(is_whole_settings_file(settings_file));
  check(is_whole_table_file(table_file));
  const Loaded second = decode(settings_file, table_file);
  check_loaded(second);
  check_same(first, second);
  check(encode_table_file(second.table) == table_file);

  // A whole table: the records the load keeps come back byte for byte.
  if (table_bytes.size() == TABLE_FILE_SIZE) {
    for (int n = 1; n <= APP_COUNT; ++n) {
      const std::size_t offset = RECORD_SIZE * static_cast<std::size_t>(n - 1);
      const AppRecord raw = decode_table_record(std::string_view(table_bytes).substr(offset, RECORD_SIZE));
      if (std::memcmp(&raw, &first.table[static_cast<std::size_t>(n)], sizeof raw) == 0) {
        check(table_file.compare(offset, RECORD_SIZE, table_bytes, offset, RECORD_SIZE) == 0);
      }
    }
  }

  // Export, then import: what import takes is what the menu would save
  // (for whole tables only: the document costs more than the rest).
  if (table_bytes.size() < TABLE_FILE_SIZE) return 0;
  DataTables loaded;
  loaded.settings = first.settings;
  loaded.table = first.table;
  const DocumentReading reading = read_document(write_document(loaded, {"fuzz"}));
  check(reading.ok == (reading.problem_count() == 0));
  if (reading.ok) {
    check(encode_settings_file(reading.data.settings) == settings_file);
    check(encode_table_file(reading.data.table) == table_file);
  }
  return 0;
}
