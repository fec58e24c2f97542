// Fuzz target: ZOLT_SYS.CFG and ZOLT_APL.CFG as the menu program loads them.
// Input: two bytes (little-endian) with the length of the settings file, the
// settings file, then the table file. Every input must load to values within
// their ranges, what is saved must load back to the same values, and a
// damaged file must be kept byte for byte as .BAK by that save.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "menu/core/data_files.h"
#include "menu/core/menu_state.h"
#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/drives.h"
#include "platform/headless.h"
#include "platform/host.h"
#include "platform/processes.h"
#include "platform/sjis.h"

namespace {

using namespace zolt;

struct World {
  World() : front(clock) {
    std::string pattern = (std::filesystem::temp_directory_path() / "zolt_fuzz_XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    folder = pattern;
    std::filesystem::create_directories(folder + "/MENU");
    std::string error;
    auto drives = DriveMap::parse("C=" + folder, folder, error);
    if (!drives) std::abort();
    dos = std::make_unique<Dos>(std::move(*drives));
    host = std::make_unique<Host>(*dos, front, clock, processes);
  }
  ~World() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(folder + "/MENU/" + name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string read(const std::string& name) const {
    std::ifstream in(folder + "/MENU/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void remove(const std::string& name) const {
    std::error_code ec;
    std::filesystem::remove(folder + "/MENU/" + name, ec);
  }

  std::string folder;
  ManualClock clock;
  HeadlessFrontEnd front;
  RecordingProcesses processes;
  std::unique_ptr<Dos> dos;
  std::unique_ptr<Host> host;
};

World& world() {
  static World w;
  return w;
}

void check(bool ok) {
  if (!ok) std::abort();
}

void check_loaded(const MenuState& s) {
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
  check(v.saverMinutes >= 0 && v.saverMinutes <= 32767);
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

void check_same(const MenuState& a, const MenuState& b) {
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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  World& w = world();
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::size_t settings_size = size >= 2 ? (data[0] | (data[1] << 8)) : 0;
  const std::string rest = size >= 2 ? input.substr(2) : std::string();
  settings_size = std::min(settings_size, rest.size());
  const std::string settings_bytes = rest.substr(0, settings_size);
  const std::string table_bytes = rest.substr(settings_size);
  w.write("ZOLT_SYS.CFG", settings_bytes);
  w.write("ZOLT_APL.CFG", table_bytes);
  w.remove("ZOLT_SYS.BAK");
  w.remove("ZOLT_APL.BAK");

  MenuState first(*w.host);
  first.raw_command_line = "C C:\\MENU";
  check(load_tables(first, TABLES_BOTH) == LOAD_DONE);
  check_loaded(first);

  // One notice (and one key) for each damaged file kept.
  const int damaged = first.damaged_files;
  for (int bit : {TABLES_SETTINGS, TABLES_APPS}) {
    if (damaged & bit) w.front.push_key(" ");
  }
  check(save_tables(first, TABLES_BOTH) == 0);
  check(w.front.keys_left() == 0);
  check(((damaged & TABLES_APPS) != 0) == (table_bytes.size() != 9600));
  if (damaged & TABLES_SETTINGS) check(w.read("ZOLT_SYS.BAK") == settings_bytes);
  if (damaged & TABLES_APPS) check(w.read("ZOLT_APL.BAK") == table_bytes);
  MenuState second(*w.host);
  second.raw_command_line = "C C:\\MENU";
  check(load_tables(second, TABLES_BOTH) == LOAD_DONE);
  check_loaded(second);
  check_same(first, second);
  return 0;
}
