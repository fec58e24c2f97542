// make_demo [FOLDER]: lays out the demo drives under FOLDER (default: demo
// in the current folder), made afresh each time:
//
//   FOLDER/c      drive C: the settings folder C:\ZOLT (ZOLT_SYS.CFG and
//                 ZOLT_APL.CFG in the menu's own file formats, the
//                 device definition files ZOLT_DEV.C01 and .C02), sample
//                 applications with their start-up files, two resident
//                 drivers (C:\DRIVERS\MOUSE.COM and SOUND.COM) and a DOS
//                 program (C:\APPS\HELLO\HELLO.COM) for the DOS emulator,
//                 the system files (system attribute) for the ZOL launches
//   FOLDER/a      floppy drive A: never created, so the drive has no medium
//   FOLDER/home   HOME for the demo's programs (editor and driver state)
//
// Prints the ZOLT_DRIVES value that maps the drives. Nothing outside FOLDER
// is touched. An existing FOLDER is emptied only when an earlier make_demo
// made it (it holds the mark file .zolt-demo) or it is empty; any other
// folder is refused, so a mistyped argument cannot wipe a user's files.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "generated/hello_com.h"
#include "generated/mouse_com.h"
#include "generated/sound_com.h"
#include "menu/model/app_data.h"
#include "menu/model/command_line.h"
#include "menu/model/settings_format.h"
#include "menu/model/table_format.h"
#include "platform/dos.h"
#include "platform/drives.h"
#include "platform/host_path_search.h"

namespace fs = std::filesystem;

namespace zolt {
namespace {

constexpr const char* MARK_FILE = ".zolt-demo";

struct DemoApp {
  int launch_kind;
  const char* name;
  const char* category;
  const char* directory;
  const char* extension;
  char shortcut;
  std::uint16_t devices;
  std::vector<std::string> autoexec;
  std::vector<std::string> config;
};

// Whether a host program is on the host's search path.
bool on_host_path(const std::string& program) {
  return find_on_host_path(program).has_value();
}

std::vector<DemoApp> demo_apps() {
  return {
      {2, "日付と時刻を表示する", "ユーティリティ", "C:\\APPS\\CLOCK", "CLK", 'D', 0,
       {"ECHO 日付と時刻を表示します。", "ECHO.|DATE", "ECHO.|TIME", "ECHO ２秒後にメニューへ戻ります……", "sleep 2"},
       {"FILES=20", "BUFFERS=20"}},
      {2, "マウスとサウンドを組み込む", "ドライバ付き", "C:\\APPS\\DRIVERS", "DRV", 'M', 0x0003,
       {"ECHO マウスとサウンドのドライバを組み込みました。", "TYPE C:\\APPS\\DRIVERS\\README.TXT",
        "C:\\APPS\\HELLO\\HELLO", "sleep 2"},
       {"FILES=20"}},
      {3, "――　ＺＯＬで再起動する例　――", "", "", "", ' ', 0, {}, {}},
      {1, "ＺＯＬで再起動（ノーマル）", "ＺＯＬ起動", "C:\\APPS\\ZOLDEMO", "ZOL", 'Z', 0,
       {"@ECHO OFF", "ECHO ＺＯＬで再起動した環境です。", "sleep 1"},
       {"FILES=30", "BUFFERS=20", "DEVICE=C:\\DRIVERS\\MOUSE.COM"}},
      {5, "別システムで再起動（Ｖ６２）", "ＺＯＬ起動", "C:\\APPS\\V62DEMO", "V62", 'V', 0,
       {"@ECHO OFF", "ECHO 別システム（Ｖ６２）で再起動した環境です。", "sleep 1"},
       {"FILES=30", "DEVICE=C:\\DRIVERS\\SOUND.COM /P"}},
      {2, "ファイルの一覧", "ユーティリティ", "C:\\APPS\\LIST", "LST", 'L', 0,
       {"ECHO ドライブＣのアプリケーション：", "DIR C:\\APPS", "sleep 3"},
       {}},
      // A real DOS program (HELLO.COM, assembled by the build) that runs in
      // the DOS emulator, then what it left behind.
      {2, "ＤＯＳのプログラムを動かす", "ＤＯＳ", "C:\\APPS\\HELLO", "DOS", 'H', 0,
       {"@ECHO OFF", "ECHO ＤＯＳのプログラム HELLO.COM をＤＯＳエミュレータで動かします。",
        "C:\\APPS\\HELLO\\HELLO", "IF ERRORLEVEL 7 ECHO HELLO.COM は ERRORLEVEL 7 で終わりました。",
        "IF NOT ERRORLEVEL 7 ECHO HELLO.COM は ERRORLEVEL 7 で終わりませんでした。",
        "IF EXIST C:\\HELLO.TXT ECHO HELLO.COM が書いたファイル C:\\HELLO.TXT：",
        "IF EXIST C:\\HELLO.TXT TYPE C:\\HELLO.TXT", "sleep 3"},
       {}},
      // Row 8 stays empty for the user's own application; rows 9 and 10
      // say how.
      {0, "", "", "", "", ' ', 0, {}, {}},
      {3, "INS:登録・変更  DEL:削除", "空いた行でINS", "", "", ' ', 0, {}, {}},
      {3, "ROLL UP/DOWN:デバイス", "編集／選択", "", "", ' ', 0, {}, {}},
  };
}

bool write_lines(Dos& dos, const std::string& path, const std::vector<std::string>& lines) {
  if (dos.write_lines(path, lines) == 0) return true;
  std::fprintf(stderr, "make_demo: cannot write %s\n", path.c_str());
  return false;
}

bool make_dir(Dos& dos, const std::string& path) {
  if (dos.make_directory(path) == 0) return true;
  std::fprintf(stderr, "make_demo: cannot make %s\n", path.c_str());
  return false;
}

// Empties folder for a new demo, or refuses (see the top of the file).
bool prepare_folder(const fs::path& folder) {
  std::error_code ec;
  if (!fs::exists(folder, ec)) return fs::create_directories(folder, ec) || fs::exists(folder);
  if (!fs::is_directory(folder, ec)) {
    std::fprintf(stderr, "make_demo: %s is not a folder\n", folder.c_str());
    return false;
  }
  const bool ours = fs::exists(folder / MARK_FILE, ec);
  if (!ours && !fs::is_empty(folder, ec)) {
    std::fprintf(stderr, "make_demo: %s holds files that make_demo did not make; choose an empty folder\n",
                 folder.c_str());
    return false;
  }
  for (const char* part : {"c", "a", "home"}) {
    const fs::path p = folder / part;
    // Files may have been made read-only in the demo: writable again first.
    for (auto it = fs::recursive_directory_iterator(p, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    ec.clear();
    fs::remove_all(p, ec);
    if (ec) {
      std::fprintf(stderr, "make_demo: cannot remove %s\n", p.c_str());
      return false;
    }
  }
  return true;
}

// The applications' folders and start-up files; the table that lists them.
bool write_applications(Dos& dos, AppTable& table) {
  bool ok = true;
  const std::vector<DemoApp> apps = demo_apps();
  for (std::size_t i = 0; i < apps.size(); ++i) {
    const DemoApp& app = apps[i];
    AppRecord& r = table[i + 1];
    r.launch_kind = static_cast<std::int16_t>(app.launch_kind);
    set_field(r.name, sizeof r.name, app.name);
    set_field(r.category, sizeof r.category, app.category);
    set_field(r.directory, sizeof r.directory, app.directory);
    set_field(r.extension, sizeof r.extension, app.extension);
    r.shortcut = app.shortcut;
    r.device_selection = app.devices;
    if (std::string(app.directory).empty()) continue;
    ok = ok && make_dir(dos, app.directory);
    const std::string base = std::string(app.directory) + "\\";
    ok = ok && write_lines(dos, base + "AUTOEXEC." + app.extension, app.autoexec);
    if (!app.config.empty()) ok = ok && write_lines(dos, base + "CONFIG." + app.extension, app.config);
  }
  ok = ok && write_lines(dos, "C:\\APPS\\DRIVERS\\README.TXT",
                         {"このアプリケーションはマウスとサウンドのドライバを使います。",
                          "ドライバの一覧は ZOLT_DEV.CFG にあり、終わると DELDRV で外されます。",
                          "ドライバは常駐するＤＯＳのプログラムで、次のＤＯＳのプログラムの前に組み込まれます。"});

  // The DOS program of the DOS entry.
  return ok && dos.write_file("C:\\APPS\\HELLO\\HELLO.COM",
                              std::string(reinterpret_cast<const char*>(HELLO_COM), sizeof HELLO_COM)) == 0;
}

// The drivers, the boot set-up of drive C and the tools.
bool write_system_files(Dos& dos) {
  bool ok = true;
  // Character devices 1 and 2: their drivers (resident DOS programs,
  // assembled by the build) and definition files.
  ok = ok && dos.write_file("C:\\DRIVERS\\MOUSE.COM",
                            std::string(reinterpret_cast<const char*>(MOUSE_COM), sizeof MOUSE_COM)) == 0;
  ok = ok && dos.write_file("C:\\DRIVERS\\SOUND.COM",
                            std::string(reinterpret_cast<const char*>(SOUND_COM), sizeof SOUND_COM)) == 0;
  ok = ok && write_lines(dos, "C:\\ZOLT\\ZOLT_DEV.C01", {"DEVICE=C:\\DRIVERS\\MOUSE.COM"});
  ok = ok && write_lines(dos, "C:\\ZOLT\\ZOLT_DEV.C02", {"DEVICE=C:\\DRIVERS\\SOUND.COM /P"});

  // The boot set-up of drive C and the system files the ZOL launches test
  // (with the system attribute).
  ok = ok && write_lines(dos, "C:\\AUTOEXEC.BAT", {"@ECHO OFF", "ECHO ドライブＣから起動しました。", "sleep 1"});
  ok = ok && write_lines(dos, "C:\\CONFIG.SYS", {"FILES=20", "BUFFERS=20"});
  for (const char* sys : {"C:\\IO.SYS", "C:\\MSDOS.SYS", "C:\\IO.V62", "C:\\MSDOS.V62"}) {
    ok = ok && write_lines(dos, sys, {"demo system file"});
    if (ok && dos.set_attributes(sys, dos_attr::system | dos_attr::hidden) != 0) {
      std::fprintf(stderr,
                   "make_demo: %s: the system attribute cannot be set on this file system (extended "
                   "attributes); the ZOL launches will report missing system files\n",
                   sys);
    }
  }

  // The file manager: a small batch that lists the current folder.
  ok = ok && write_lines(dos, "C:\\TOOLS\\FILES.BAT", {"@ECHO OFF", "ECHO ファイルの一覧（ファイラの代わり）", "DIR", "PAUSE"});
  // A small viewer, the work editor when the host has no vi.
  ok = ok && write_lines(dos, "C:\\TOOLS\\VIEW.BAT", {"@ECHO OFF", "TYPE %1", "PAUSE"});
  return ok;
}

Settings demo_settings() {
  Settings s;
  s.workEditor = on_host_path("vi") ? "vi" : "C:\\TOOLS\\VIEW";
  s.configEditor = s.workEditor;
  s.filer = "C:\\TOOLS\\FILES";
  s.externalSaver = "";
  s.saverMinutes = 3;
  s.otherSystemExtension = "V62";
  s.externalCommands[0] = "$$E1 $$A";
  s.externalCommands[1] = "$$E1 $$C";
  s.timedLaunch = "00:0011";
  s.deviceNames[0] = "マウス";
  s.deviceNames[1] = "サウンド";
  s.definedDevices = 0x0003;
  s.fastBootParameters = "ODE5S ODE5O";
  s.selectionColour = 8;
  s.monochrome = 0;
  return s;
}

// ZOLT_SYS.CFG and ZOLT_APL.CFG where the menu looks for them when the
// launcher passes "C C:\ZOLT", in the menu's own formats.
bool write_data_files(Dos& dos, const Settings& settings, const AppTable& table) {
  const CommandWords words = parse_command_line("C C:\\ZOLT");
  const int drive_c = 2;
  return dos.replace_file(data_file_path(words, drive_c, "TMP", FILE_SETTINGS), encode_settings_file(settings)) == 0 &&
         dos.replace_file(data_file_path(words, drive_c, "TMP", FILE_TABLE), encode_table_file(table)) == 0;
}

int make_demo(const fs::path& folder) {
  if (!prepare_folder(folder)) return 1;
  std::error_code ec;
  const fs::path root = fs::absolute(folder, ec);
  std::ofstream(root / MARK_FILE) << "made by make_demo; make_demo empties this folder when it runs again\n";
  fs::create_directories(root / "c", ec);
  fs::create_directories(root / "home", ec);

  std::string error;
  const std::string drives_value = "C=" + (root / "c").string() + ";A=" + (root / "a").string() + ",fd";
  std::optional<DriveMap> drives = DriveMap::parse(drives_value, root.string(), error);
  if (!drives) {
    std::fprintf(stderr, "make_demo: %s\n", error.c_str());
    return 1;
  }
  Dos dos(*drives);

  bool ok = true;
  // C:\APPS\MINE stays empty: a folder for the user's first own application.
  for (const char* dir : {"C:\\ZOLT", "C:\\APPS", "C:\\APPS\\MINE", "C:\\DRIVERS", "C:\\TOOLS"}) ok = ok && make_dir(dos, dir);
  AppTable table{};
  if (!ok || !write_applications(dos, table) || !write_system_files(dos)) return 1;

  // The demo's files are Shift-JIS text with CR LF line ends: vi (vim) is
  // told to read and write them so, new files too.
  std::ofstream(root / "home" / ".vimrc") << "set nocompatible\nset encoding=utf-8\n"
                                             "set fileencodings=ucs-bom,cp932\n"
                                             "set fileformats=dos,unix\n"
                                             "autocmd BufNewFile * setlocal fileencoding=cp932 fileformat=dos\n";

  if (!write_data_files(dos, demo_settings(), table)) {
    std::fprintf(stderr, "make_demo: cannot write the settings files\n");
    return 1;
  }
  std::printf("%s\n", drives_value.c_str());
  return 0;
}

}  // namespace
}  // namespace zolt

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fprintf(stderr, "usage: make_demo [FOLDER]\n");
    return 2;
  }
  try {
    return zolt::make_demo(argc == 2 ? fs::path(argv[1]) : fs::path("demo"));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_demo: %s\n", e.what());
    return 1;
  }
}
