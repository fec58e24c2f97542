// Launch preparation, the hand-over files, the missing-file error screens and
// external commands, on a temporary drive C with a headless screen.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include "platform/sjis.h"

#include "menu/model/data_files.h"
#include "menu/model/menu_state.h"
#include "menu/model/startup_files.h"
#include "menu/screens/launch/launch.h"
#include "platform/headless.h"
#include "platform/host.h"
#include "platform/processes.h"

namespace zolt {
namespace {

namespace fs = std::filesystem;

// A front end that keeps a copy of the screen as it was last shown, so that a
// screen that blanks itself after its key can still be read.
class ShownScreen final : public FrontEnd {
 public:
  explicit ShownScreen(Clock& clock) : inner(clock) {}
  HeadlessFrontEnd inner;
  std::optional<Screen> last;

  void present(const Screen& screen) override {
    last = screen;
    inner.present(screen);
  }
  bool wait_input(int timeout_ms) override { return inner.wait_input(timeout_ms); }
  std::optional<KeyEvent> take_key() override { return inner.take_key(); }
  void play(const Sound& sound) override { inner.play(sound); }
  void leave_full_screen() override { inner.leave_full_screen(); }
  void enter_full_screen() override { inner.enter_full_screen(); }
  void console_write(std::string_view sjis) override { inner.console_write(sjis); }
  std::string console_read_line() override { return inner.console_read_line(); }
  KeyEvent console_read_key() override { return inner.console_read_key(); }
};

// Drive C in a fresh host folder; the hand-over drive is C and the settings
// directory C:\ZOLT. Entry 1 is a batch launch in C:\GAME with extension GAM.
class LaunchTest : public ::testing::Test {
 public:
  LaunchTest()
      : saved_cwd_(working_directory()),
        root_(make_root()),
        dos_(drive_map(root_)),
        front_(clock_),
        host_(dos_, front_, clock_, processes_),
        state_(host_) {
    state_.raw_command_line = "C C:\\ZOLT";
    state_.settings.workEditor = "VZ";
    state_.settings.fastBootParameters = "ODE5S ODE5O";
    fs::create_directories(root_ + "/ZOLT");
    fs::create_directories(root_ + "/GAME");
    std::ofstream(root_ + "/VZ.COM");   // the work editor is there to be found
    set_record(1, 2, "C:\\GAME", "GAM");
  }
  ~LaunchTest() override {
    std::error_code ignored;
    fs::current_path(saved_cwd_, ignored);   // the drive map moved it into drive C
    fs::remove_all(root_, ignored);
  }

  // The working directory to go back to (another test may have left it in a
  // folder that is gone).
  static fs::path working_directory() {
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    return ec ? fs::temp_directory_path() : cwd;
  }
  static std::string make_root() {
    std::string pattern = (fs::temp_directory_path() / "zolt-launch-XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    return made ? std::string(made) : std::string();
  }
  static DriveMap drive_map(const std::string& root) {
    std::string error;
    auto map = DriveMap::parse("C=" + root, "/", error);
    if (!map) std::abort();
    return *map;
  }

  void set_record(int n, int kind, const std::string& directory, const std::string& extension,
                  std::uint16_t devices = 0) {
    AppRecord& r = state_.table[n];
    r = AppRecord();
    r.launch_kind = static_cast<std::int16_t>(kind);
    set_field(r.name, sizeof r.name, "ＧＡＭＥ ONE");
    set_field(r.directory, sizeof r.directory, directory);
    set_field(r.extension, sizeof r.extension, extension);
    r.device_selection = devices;
  }

  // Host files of drive C ("GAME/AUTOEXEC.GAM").
  void put(const std::string& relative, const std::string& bytes) {
    std::ofstream out(root_ + "/" + relative, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  std::optional<std::string> get(const std::string& relative) const {
    std::ifstream in(root_ + "/" + relative, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  bool exists(const std::string& relative) const { return fs::exists(root_ + "/" + relative); }
  void put_system_file(const std::string& name, bool system = true) {
    fs::remove(root_ + "/" + name);   // a fresh file, without the attributes of the old one
    put(name, "");
    if (system) {
      ASSERT_EQ(dos_.set_attributes("C:\\" + name, dos_attr::system), 0);
    }
  }
  void define_device(int device, const std::string& bytes) {
    state_.settings.definedDevices |= 1 << (device - 1);
    put("ZOLT/ZOLT_DEV.C" + std::string(device < 10 ? "0" : "") + std::to_string(device), bytes);
  }

  // One key that arrives after the screen has discarded what was typed ahead.
  void key_after_a_while() {
    front_.inner.push_wait_ms(200);
    front_.inner.push_key("x");
  }
  std::vector<HeadlessFrontEnd::Tone> tones() const { return front_.inner.tones; }

  fs::path saved_cwd_;
  std::string root_;
  Dos dos_;
  ManualClock clock_;
  ShownScreen front_;
  RecordingProcesses processes_;
  Host host_;
  MenuState state_;
};

// ---------------------------------------------------------------------------
// startup_file_path

TEST_F(LaunchTest, StartupFilePathsByLaunchKindAndFileKind) {
  struct Case {
    int kind;
    std::string directory, extension, other_system;
    int file_kind;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {1, "C:\\GAME", "GAM", "", STARTUP_AUTOEXEC, "C:\\GAME\\AUTOEXEC.GAM"},
      {1, "C:\\GAME", "GAM", "", STARTUP_CONFIG, "C:\\GAME\\CONFIG.GAM"},
      {1, "C:\\GAME", "GAM", "", SYSTEM_IO, "C:\\IO.SYS"},
      {1, "C:\\GAME", "GAM", "", SYSTEM_MSDOS, "C:\\MSDOS.SYS"},
      {2, "d:\\apps\\wp", "doc", "", STARTUP_AUTOEXEC, "D:\\APPS\\WP\\AUTOEXEC.DOC"},
      // trailing blanks of the directory field reach no path
      {2, "C:\\GAME     ", "GA ", "", STARTUP_CONFIG, "C:\\GAME\\CONFIG.GA"},
      // kind 1 ignores the other system's extension
      {1, "C:\\GAME", "GAM", "V62", SYSTEM_IO, "C:\\IO.SYS"},
      {5, "C:\\GAME", "GAM", "V62", SYSTEM_IO, "C:\\IO.V62"},
      {5, "C:\\GAME", "GAM", " v62 ", SYSTEM_MSDOS, "C:\\MSDOS.V62"},
      {5, "C:\\GAME", "GAM", "", SYSTEM_MSDOS, "C:\\MSDOS.SYS"},
      {5, "C:\\GAME", "GAM", "V62", STARTUP_AUTOEXEC, "C:\\GAME\\AUTOEXEC.GAM"},
      // empty entries and dummy titles have no start-up files
      {0, "", "", "", STARTUP_AUTOEXEC, ""},
      {3, "", "", "", STARTUP_CONFIG, ""},
      // the system files do not look at the launch class
      {3, "A:\\X", "", "", SYSTEM_IO, "A:\\IO.SYS"},
      {1, "C:\\GAME", "GAM", "", 4, ""},
      {1, "C:\\GAME", "GAM", "", -1, ""},
  };
  for (const Case& c : cases) {
    set_record(7, c.kind, c.directory, c.extension);
    state_.settings.otherSystemExtension = c.other_system;
    EXPECT_EQ(startup_file_path(state_, state_.table[7], c.file_kind), c.expected)
        << "kind " << c.kind << " directory [" << c.directory << "] file kind " << c.file_kind;
  }
}

// ---------------------------------------------------------------------------
// prepare_zol_launch

TEST_F(LaunchTest, ZolLaunchChecksItsFilesAndBuildsTheCommandLine) {
  struct Case {
    const char* what;
    int kind;
    std::string directory, other_system, parameters, extension_env;
    std::function<void(LaunchTest&)> change;
    int error;
    std::string command_line;
  };
  const auto nothing = [](LaunchTest&) {};
  const std::vector<Case> cases = {
      {"kind 1", 1, "C:\\GAME", "", "ODE5S ODE5O", "TMP", nothing, 0,
       "ZOL C:\\GAME\\GAM EXT=TMP ODE5S ODE5O>Nul"},
      {"trailing blanks", 1, "C:\\GAME   ", "", "  ODE5S  ", "BCD", nothing, 0,
       "ZOL C:\\GAME\\GAM EXT=BCD ODE5S>Nul"},
      {"blank parameters", 1, "C:\\GAME", "", "", "TMP", nothing, 0, "ZOL C:\\GAME\\GAM EXT=TMP >Nul"},
      {"kind 5, V62", 5, "C:\\GAME", "V62", "ODE5S", "TMP", nothing, 0,
       "ZOL C:\\GAME\\GAM,V62 EXT=TMP ODE5S>Nul"},
      {"kind 5, blank extension", 5, "C:\\GAME", " ", "ODE5S", "TMP", nothing, 0,
       "ZOL C:\\GAME\\GAM EXT=TMP ODE5S>Nul"},
      {"kind 1 ignores V62", 1, "C:\\GAME", "V62", "ODE5S", "TMP", nothing, 0,
       "ZOL C:\\GAME\\GAM EXT=TMP ODE5S>Nul"},
      {"missing CONFIG", 1, "C:\\GAME", "", "", "TMP",
       [](LaunchTest& t) { fs::remove(t.root_ + "/GAME/CONFIG.GAM"); }, 1, ""},
      {"missing AUTOEXEC", 1, "C:\\GAME", "", "", "TMP",
       [](LaunchTest& t) { fs::remove(t.root_ + "/GAME/AUTOEXEC.GAM"); }, 1, ""},
      {"start-up file missing before system file", 1, "C:\\GAME", "", "", "TMP",
       [](LaunchTest& t) {
         fs::remove(t.root_ + "/GAME/CONFIG.GAM");
         fs::remove(t.root_ + "/IO.SYS");
       },
       1, ""},
      {"IO.SYS without the system attribute", 1, "C:\\GAME", "", "", "TMP",
       [](LaunchTest& t) { t.put_system_file("IO.SYS", false); }, 2, ""},
      {"MSDOS.SYS missing", 1, "C:\\GAME", "", "", "TMP",
       [](LaunchTest& t) { fs::remove(t.root_ + "/MSDOS.SYS"); }, 2, ""},
      {"kind 5 needs the other system's files", 5, "C:\\GAME", "V62", "", "TMP",
       [](LaunchTest& t) { fs::remove(t.root_ + "/MSDOS.V62"); }, 2, ""},
      {"drive not mapped", 1, "E:\\GAME", "", "", "TMP", nothing, 1, ""},
  };
  for (const Case& c : cases) {
    put("GAME/AUTOEXEC.GAM", "GAME\r\n");
    put("GAME/CONFIG.GAM", "FILES=20\r\n");
    for (const char* name : {"IO.SYS", "MSDOS.SYS", "IO.V62", "MSDOS.V62"}) put_system_file(name);
    set_record(4, c.kind, c.directory, "GAM");
    state_.settings.otherSystemExtension = c.other_system;
    state_.settings.fastBootParameters = c.parameters;
    state_.startupExtension = c.extension_env;
    c.change(*this);
    const ZolLaunch result = prepare_zol_launch(state_, 4);
    EXPECT_EQ(result.error, c.error) << c.what;
    if (c.error == 0) {
      EXPECT_EQ(result.command_line, c.command_line) << c.what;
    }
  }
  // A ZOL launch preparation writes nothing.
  EXPECT_FALSE(exists("ZOLT_BAT.BAT"));
  EXPECT_FALSE(exists("ZOLT_DEV.CFG"));
}

// ---------------------------------------------------------------------------
// prepare_batch_launch: the hand-over batch, byte for byte

TEST_F(LaunchTest, HandOverBatchGoldenBytes) {
  struct Case {
    const char* what;
    int dos_version;
    std::string autoexec;
    bool devices;
    std::string batch;
  };
  // 表 (95h 5Ch), ソ (83h 5Ch) and 能 (94h 5Ch) have 5Ch, the code of "\", as
  // their second byte.
  const std::string sjis_line = "ECHO 表示ソフトの能力";
  ASSERT_EQ(sjis_line[6], '\x5c');
  const std::vector<Case> cases = {
      {"version 5", 5, "CD \\GAME\r\nGAME\r\n", false, "@ECHO OFF\r\nCD \\GAME\r\nGAME\r\n"},
      {"version 3", 3, "CD \\GAME\r\nGAME\r\n", false, "ECHO OFF\r\nCD \\GAME\r\nGAME\r\n"},
      {"version 3 with devices", 3, "GAME\r\n", true, "ECHO OFF\r\nADDDRV C:\\ZOLT_DEV.CFG\r\nGAME\r\n"},
      {"empty AUTOEXEC", 5, "", false, "@ECHO OFF\r\n"},
      {"empty AUTOEXEC with devices", 5, "", true, "@ECHO OFF\r\nADDDRV C:\\ZOLT_DEV.CFG\r\n"},
      {"last line without CR LF", 5, "CD \\GAME\r\nGAME", false, "@ECHO OFF\r\nCD \\GAME\r\nGAME\r\n"},
      {"Shift-JIS with 5Ch second bytes", 5, sjis_line + "\r\n  \tX:\\A B\\  \r\n", false,
       "@ECHO OFF\r\n" + sjis_line + "\r\n  \tX:\\A B\\  \r\n"},
      {"empty lines kept", 5, "\r\n\r\nGAME\r\n", false, "@ECHO OFF\r\n\r\n\r\nGAME\r\n"},
  };
  for (const Case& c : cases) {
    state_.dosMajorVersion = c.dos_version;
    state_.settings.definedDevices = 0;
    fs::remove(root_ + "/ZOLT_DEV.CFG");
    put("GAME/AUTOEXEC.GAM", c.autoexec);
    std::uint16_t selection = 0;
    if (c.devices) {
      define_device(2, "DEVICE=A:\\MOUSE.SYS\r\n");
      selection = 1 << 1;
    }
    set_record(1, 2, "C:\\GAME", "GAM", selection);
    ASSERT_EQ(prepare_batch_launch(state_, 1), 0) << c.what;
    EXPECT_EQ(get("ZOLT_BAT.BAT"), c.batch) << c.what;
    EXPECT_EQ(exists("ZOLT_DEV.CFG"), c.devices) << c.what;
  }
}

TEST_F(LaunchTest, DeviceListHoldsTheSelectedDefinitionsInDeviceOrder) {
  put("GAME/AUTOEXEC.GAM", "GAME\r\n");
  define_device(12, "DEVICE=C:\\DRV\\TWELVE.SYS\r\nDEVICE=C:\\DRV\\MORE.SYS");
  define_device(3, "DEVICE=C:\\DRV\\THREE.SYS /表\r\n");
  define_device(7, "DEVICE=C:\\DRV\\SEVEN.SYS\r\n");   // defined, not selected
  set_record(1, 2, "C:\\GAME", "GAM", (1 << 2) | (1 << 11));

  ASSERT_EQ(prepare_batch_launch(state_, 1), 0);
  EXPECT_EQ(get("ZOLT_DEV.CFG"),
            "DEVICE=C:\\DRV\\THREE.SYS /表\r\nDEVICE=C:\\DRV\\TWELVE.SYS\r\nDEVICE=C:\\DRV\\MORE.SYS\r\n");
  EXPECT_EQ(get("ZOLT_BAT.BAT"), "@ECHO OFF\r\nADDDRV C:\\ZOLT_DEV.CFG\r\nGAME\r\n");
  EXPECT_EQ(state_.table[1].device_selection, (1 << 2) | (1 << 11));
}

TEST_F(LaunchTest, UndefinedDevicesAreLeftOutAndNotStored) {
  put("GAME/AUTOEXEC.GAM", "GAME\r\n");
  define_device(3, "DEVICE=THREE.SYS\r\n");
  put("ZOLT/ZOLT_DEV.C05", "DEVICE=FIVE.SYS\r\n");   // its file is still there, but 5 is undefined
  set_record(1, 2, "C:\\GAME", "GAM", (1 << 2) | (1 << 4) | (1 << 15));

  ASSERT_EQ(prepare_batch_launch(state_, 1), 0);
  EXPECT_EQ(get("ZOLT_DEV.CFG"), "DEVICE=THREE.SYS\r\n");
  EXPECT_EQ(state_.table[1].device_selection, 1 << 2);

  // Only undefined devices: no ADDDRV line, no device list (so no DELDRV),
  // and a device list left from before is not left lying around.
  put("ZOLT_DEV.CFG", "STALE\r\n");
  set_record(1, 2, "C:\\GAME", "GAM", 1 << 4);
  ASSERT_EQ(prepare_batch_launch(state_, 1), 0);
  EXPECT_EQ(get("ZOLT_BAT.BAT"), "@ECHO OFF\r\nGAME\r\n");
  EXPECT_FALSE(exists("ZOLT_DEV.CFG"));
  EXPECT_EQ(state_.table[1].device_selection, 0);
}

TEST_F(LaunchTest, MissingFilesLeaveTheSelectionUnchanged) {
  define_device(3, "DEVICE=THREE.SYS\r\n");
  define_device(12, "DEVICE=TWELVE.SYS\r\n");
  define_device(14, "DEVICE=FOURTEEN.SYS\r\n");
  fs::remove(root_ + "/ZOLT/ZOLT_DEV.C12");
  const std::uint16_t selection = (1 << 2) | (1 << 11) | (1 << 13) | (1 << 4);
  set_record(1, 2, "C:\\GAME", "GAM", selection);

  // No AUTOEXEC: 1, and the device list was never started.
  EXPECT_EQ(prepare_batch_launch(state_, 1), 1);
  EXPECT_FALSE(exists("ZOLT_DEV.CFG"));
  EXPECT_EQ(state_.table[1].device_selection, selection);

  // A missing definition file: 2 at the first failure; later devices are not
  // processed.
  put("GAME/AUTOEXEC.GAM", "GAME\r\n");
  EXPECT_EQ(prepare_batch_launch(state_, 1), 2);
  EXPECT_EQ(get("ZOLT_DEV.CFG"), "DEVICE=THREE.SYS\r\n");
  EXPECT_EQ(state_.table[1].device_selection, selection);
}

TEST_F(LaunchTest, AppendTextFileNeedsBothFiles) {
  put("A.TXT", "one\r\ntwo");
  put("B.TXT", "zero\r\n");
  EXPECT_EQ(append_text_file(state_, "C:\\A.TXT", "C:\\NONE.TXT"), 1);
  EXPECT_FALSE(exists("NONE.TXT"));
  EXPECT_EQ(append_text_file(state_, "C:\\NONE.TXT", "C:\\B.TXT"), 1);
  EXPECT_EQ(append_text_file(state_, "C:\\A.TXT", "E:\\B.TXT"), 1);
  EXPECT_EQ(get("B.TXT"), "zero\r\n");
  EXPECT_EQ(append_text_file(state_, "c:\\a.txt", "C:\\B.TXT"), 0);
  EXPECT_EQ(get("B.TXT"), "zero\r\none\r\ntwo\r\n");
}

// ---------------------------------------------------------------------------
// Hand-over files that cannot be written

TEST_F(LaunchTest, FailedHandOverWritesAreShownAndLeaveNoPartialFile) {
  put("GAME/AUTOEXEC.GAM", "GAME\r\n");
  define_device(3, "DEVICE=THREE.SYS\r\n");
  const std::uint16_t selection = (1 << 2) | (1 << 4);
  struct Case {
    const char* what;
    std::function<void(LaunchTest&)> block;
    std::string shown_path;
    std::string cause;               // row 13
    rlim_t size_limit = 0;           // 0 = none
    std::string put_in_the_way;      // a file the test made, which may stay
  };
  const std::vector<Case> cases = {
      {"batch is a folder", [](LaunchTest& t) { fs::create_directory(t.root_ + "/ZOLT_BAT.BAT"); },
       "C:\\ZOLT_BAT.BAT", "同じ名前のディレクトリがあります。", 0, ""},
      {"a link out of the drive in place of the batch",
       [](LaunchTest& t) { fs::create_symlink("/dev/full", t.root_ + "/ZOLT_BAT.BAT"); }, "C:\\ZOLT_BAT.BAT",
       "ファイルの読み書きが拒否されました。", 0, ""},
      {"device list is a folder", [](LaunchTest& t) { fs::create_directory(t.root_ + "/ZOLT_DEV.CFG"); },
       "C:\\ZOLT_DEV.CFG", "同じ名前のディレクトリがあります。", 0, ""},
      {"a read-only device list",
       [](LaunchTest& t) {
         t.put("ZOLT_DEV.CFG", "");
         fs::permissions(t.root_ + "/ZOLT_DEV.CFG", fs::perms::owner_read);
       },
       "C:\\ZOLT_DEV.CFG", "ファイルが読み出し専用になっています。", 0, "ZOLT_DEV.CFG"},
      {"AUTOEXEC is a folder",
       [](LaunchTest& t) {
         fs::remove(t.root_ + "/GAME/AUTOEXEC.GAM");
         fs::create_directory(t.root_ + "/GAME/AUTOEXEC.GAM");
       },
       "C:\\GAME\\AUTOEXEC.GAM", "同じ名前のディレクトリがあります。", 0, ""},
      {"the batch past the file-size limit (as on a full disk)",
       [](LaunchTest& t) { t.put("GAME/AUTOEXEC.GAM", std::string(5000, 'G') + "\r\n"); }, "C:\\ZOLT_BAT.BAT",
       "ディスクの空きが足りません。", 2000, ""},
  };
  for (const Case& c : cases) {
    set_record(1, 2, "C:\\GAME", "GAM", selection);
    c.block(*this);
    key_after_a_while();
    rlimit old_limit{};
    getrlimit(RLIMIT_FSIZE, &old_limit);
    if (c.size_limit != 0) {
      rlimit limit = old_limit;
      limit.rlim_cur = c.size_limit;
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    EXPECT_EQ(prepare_batch_launch(state_, 1), LAUNCH_WRITE_FAILED) << c.what;
    setrlimit(RLIMIT_FSIZE, &old_limit);
    ASSERT_TRUE(front_.last) << c.what;
    EXPECT_NE(front_.last->row_text(11).find(c.shown_path), std::string::npos)
        << c.what << ": " << front_.last->row_text(11);
    EXPECT_NE(front_.last->row_text(13).find(c.cause), std::string::npos)
        << c.what << ": " << sjis::to_utf8(front_.last->row_text(13));
    EXPECT_EQ(front_.inner.keys_left(), 0u) << c.what;
    EXPECT_EQ(state_.table[1].device_selection, selection) << c.what;
    // No hand-over file is left; only what the test put in the way may remain.
    for (const char* name : {"ZOLT_BAT.BAT", "ZOLT_DEV.CFG"}) {
      if (name == c.put_in_the_way) continue;
      EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(root_ + "/" + name))) << c.what << ": " << name;
    }
    // The error screen of the main key loop only cleans up after this result.
    const auto tones_before = tones().size();
    show_batch_launch_error(state_, LAUNCH_WRITE_FAILED, 1);
    EXPECT_EQ(tones().size(), tones_before) << c.what;
    std::error_code ignored;
    for (const char* name : {"ZOLT_BAT.BAT", "ZOLT_DEV.CFG"}) {
      fs::permissions(root_ + "/" + name, fs::perms::owner_write, fs::perm_options::add, ignored);
      fs::remove(root_ + "/" + name, ignored);
    }
    fs::remove(root_ + "/GAME/AUTOEXEC.GAM");
    put("GAME/AUTOEXEC.GAM", "GAME\r\n");
  }
  // The menu is still usable: the next launch works.
  ASSERT_EQ(prepare_batch_launch(state_, 1), 0);
  EXPECT_EQ(get("ZOLT_BAT.BAT"), "@ECHO OFF\r\nADDDRV C:\\ZOLT_DEV.CFG\r\nGAME\r\n");
}

// ---------------------------------------------------------------------------
// Missing-file error screens

struct ShownLine {
  int row, col, colour;
  std::string text;
};

void expect_lines(const Screen& screen, const std::vector<ShownLine>& lines, const char* what) {
  for (const ShownLine& line : lines) {
    const std::string row = screen.row_text(line.row);
    EXPECT_EQ(row.substr(line.col - 1, line.text.size()), line.text)
        << what << ", row " << line.row << ": [" << row << "]";
    // The cell before the text is blank, so the text starts exactly there.
    EXPECT_EQ(screen.cell(line.row, line.col - 1).byte, ' ') << what << ", row " << line.row;
    for (std::size_t i = 0; i < line.text.size(); ++i) {
      if (line.text[i] == ' ') continue;
      EXPECT_EQ(screen.cell(line.row, line.col + static_cast<int>(i)).colour, line.colour)
          << what << ", row " << line.row << " column " << line.col + static_cast<int>(i);
    }
  }
}

// Rows of the window that carry no text stay blank.
void expect_blank_rows(const Screen& screen, const std::vector<int>& rows, const char* what) {
  for (int row : rows) {
    EXPECT_EQ(screen.row_text(row).substr(12, 55), std::string(55, ' ')) << what << ", row " << row;
  }
}

TEST_F(LaunchTest, ErrorScreensShowTheirTextsWhereTheyBelong) {
  state_.colours.colour_title = 2;
  state_.colours.colour_emphasis = 3;
  state_.colours.colour_guide = 6;
  set_record(5, 5, "C:\\GAME   ", "GAM");
  state_.settings.otherSystemExtension = "V62";
  std::string name = "ＧＡＭＥ ONE";
  name += std::string(32 - name.size(), ' ');
  const std::string dashes(45, '-');
  const ShownLine title{6, 13, 2, "☆ＺＯＬＴエラーヘルプ"};
  const ShownLine guide{16, 56, 6, "Hit Any Key."};
  struct Case {
    const char* what;
    std::function<void()> show;
    std::vector<ShownLine> lines;
    std::vector<int> blank_rows;
  };
  const std::vector<Case> cases = {
      {"ZOL error 1", [&] { show_zol_launch_error(state_, 1, 5); },
       {title,
        {8, 15, 3, "以下のファイルのいずれかが見つからない為、"},
        {9, 15, 3, "ＺＯＬブート(アプリの起動)が実行できません。"},
        {11, 18, 7, name},
        {12, 18, 7, dashes},
        {13, 20, 7, "C:\\GAME\\AUTOEXEC.GAM"},
        {14, 20, 7, "C:\\GAME\\CONFIG.GAM"},
        guide},
       {7, 10, 15}},
      {"ZOL error 2", [&] { show_zol_launch_error(state_, 2, 5); },
       {{13, 20, 7, "C:\\IO.V62"}, {14, 20, 7, "C:\\MSDOS.V62"}, guide},
       {7, 10, 15}},
      {"batch error 1", [&] { show_batch_launch_error(state_, 1, 5); },
       {title,
        {8, 15, 3, "以下のファイルが見つからない為、"},
        {9, 15, 3, "アプリケーションの起動ができません。"},
        {11, 18, 7, name},
        {12, 18, 7, dashes},
        {13, 20, 7, "C:\\GAME\\AUTOEXEC.GAM"},
        guide},
       {7, 10, 14, 15}},
      {"batch error 2", [&] { show_batch_launch_error(state_, 2, 5); },
       {title,
        {8, 15, 3, "デバイス定義ファイルのいずれかが欠落しています。"},
        {9, 15, 3, "したがって、アプリケーションの起動ができません。"},
        {11, 15, 7, "『キャラクタデバイスの編集(Roll Up)』を行って、"},
        {12, 15, 7, "定義ファイルを再度作成して下さい。"},
        {14, 15, 7, "定義ファイルはファイラ等で勝手に削除しないで下さい。"},
        guide},
       {7, 10, 13, 15}},
  };
  for (const Case& c : cases) {
    front_.inner.tones.clear();
    front_.inner.push_key("t");   // typed ahead: discarded, does not close the window
    key_after_a_while();
    c.show();
    ASSERT_TRUE(front_.last) << c.what;
    expect_lines(*front_.last, c.lines, c.what);
    expect_blank_rows(*front_.last, c.blank_rows, c.what);
    EXPECT_EQ(front_.inner.keys_left(), 0u) << c.what;
    ASSERT_EQ(tones().size(), 3u) << c.what;
    EXPECT_EQ(tones()[0].frequency_hz, 1000) << c.what;
    EXPECT_EQ(tones()[1].frequency_hz, 0) << c.what;
    // Afterwards the text of the window is blank again, in colour 7.
    for (int row = 5; row <= 17; ++row) {
      EXPECT_EQ(host_.screen.row_text(row), std::string(80, ' ')) << c.what << ", row " << row;
    }
    EXPECT_EQ(host_.screen.text_colour(), 7) << c.what;
    EXPECT_EQ(state_.table[5].device_selection, 0) << c.what;
  }
}

TEST_F(LaunchTest, BatchErrorScreenRemovesTheHandOverFiles) {
  state_.startupExtension = "BCD";
  define_device(3, "DEVICE=THREE.SYS\r\n");
  set_record(1, 2, "C:\\GAME", "GAM", (1 << 2) | (1 << 3));
  state_.settings.definedDevices |= 1 << 3;   // device 4 defined, its file gone
  put("GAME/AUTOEXEC.GAM", "GAME\r\n");
  put("AUTOEXEC.BCD", "");
  put("CONFIG.BCD", "");
  ASSERT_EQ(prepare_batch_launch(state_, 1), 2);
  ASSERT_TRUE(exists("ZOLT_BAT.BAT"));
  ASSERT_TRUE(exists("ZOLT_DEV.CFG"));

  key_after_a_while();
  show_batch_launch_error(state_, 2, 1);
  for (const char* name : {"ZOLT_BAT.BAT", "ZOLT_DEV.CFG", "AUTOEXEC.BCD", "CONFIG.BCD"}) {
    EXPECT_FALSE(exists(name)) << name;
  }
  EXPECT_TRUE(exists("GAME/AUTOEXEC.GAM"));
  EXPECT_EQ(state_.table[1].device_selection, (1 << 2) | (1 << 3));

  // The ZOL launch error screen deletes nothing.
  put("ZOLT_BAT.BAT", "KEEP\r\n");
  key_after_a_while();
  show_zol_launch_error(state_, 1, 1);
  EXPECT_TRUE(exists("ZOLT_BAT.BAT"));
}

// ---------------------------------------------------------------------------
// External commands

TEST_F(LaunchTest, MacroExpansion) {
  struct Case {
    std::string command;
    int entry;
    std::string expected;
  };
  set_record(2, 1, "C:\\GAME   ", "GAM");
  set_record(3, 3, "", "");   // a dummy title
  state_.settings.filer = "FD";
  const std::vector<Case> cases = {
      {"$$E1 $$A", 2, "VZ C:\\GAME\\AUTOEXEC.GAM"},
      {"$$E2 $$C", 2, "VZ C:\\GAME\\CONFIG.GAM"},   // configEditor empty
      {"$$E $$A", 2, "VZC:\\GAME\\AUTOEXEC.GAM"},    // the blank after $$E goes
      {"$$Ex$$D", 2, "VZC:\\GAME"},
      {"$$E表$$D", 2, "VZC:\\GAME"},                 // a double-byte character goes whole
      {"$$e1 $$a", 2, "VZ C:\\GAME\\AUTOEXEC.GAM"},
      {"copy $$a b:\\x", 2, "copy C:\\GAME\\AUTOEXEC.GAM b:\\x"},
      {"$$A", 0, ""},
      {"$$A $$C $$D", 3, ""},
      {"  CD \\  ", 2, "CD \\"},
      {"TYPE $$D", 2, "TYPE C:\\GAME"},
      {"$$E", 2, "VZ"},
      {"$$F $$D", 2, "FD C:\\GAME"},
      {"$$ $D $$X", 2, "$$ $D $$X"},
      // $$D is looked for first, so the $$E before it swallows the directory's
      // first character
      {"$$E$$D", 2, "VZ:\\GAME"},
      // an entry number outside the table is the blank record
      {"X $$A", 101, "X"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(expand_command_macros(state_, c.command, c.entry), c.expected) << c.command;
  }
  state_.settings.configEditor = "MIFES";
  EXPECT_EQ(expand_command_macros(state_, "$$E2 $$C", 2), "MIFES C:\\GAME\\CONFIG.GAM");
  state_.settings.configEditor = " 　";
  EXPECT_EQ(expand_command_macros(state_, "$$E2 $$C", 2), "VZ C:\\GAME\\CONFIG.GAM");

  // At most 256 characters of what follows a replaced token are kept.
  const std::string long_tail(300, 'X');
  EXPECT_EQ(expand_command_macros(state_, "$$D" + long_tail, 2), "C:\\GAME" + std::string(256, 'X'));
}

TEST_F(LaunchTest, MacroExpansionEndsForSelfReferringSettings) {
  // Inserted text is taken literally, never searched again.
  set_record(2, 2, "C:\\$$D", "GAM");
  struct Case {
    std::string work_editor, config_editor, filer, command, expected;
  };
  const std::vector<Case> cases = {
      {"$$E1", "", "", "$$E1 $$A", "$$E1 C:\\$$D\\AUTOEXEC.GAM"},
      {"VZ $$E", "$$E2", "", "$$E2", "$$E2"},
      {"", "", "$$F$$F", "$$F", "$$F$$F"},
      {"$$F", "", "$$E1", "$$E1 $$F", "$$F $$E1"},
      {"$$e", "", "", "$$E $$E $$E", "$$e$$e$$e"},
      {"VZ", "", "", "$$D", "C:\\$$D"},
  };
  for (const Case& c : cases) {
    state_.settings.workEditor = c.work_editor;
    state_.settings.configEditor = c.config_editor;
    state_.settings.filer = c.filer;
    EXPECT_EQ(expand_command_macros(state_, c.command, 2), c.expected) << c.command;
  }
}

TEST_F(LaunchTest, CommandBatchGoldenBytes) {
  state_.settings.externalCommands[0] = "$$E1 $$A";
  state_.settings.externalCommands[9] = "  ECHO 表示  ";
  put("ZOLT_DEV.CFG", "STALE\r\n");
  set_record(1, 2, "C:\\GAME", "GAM");

  state_.dosMajorVersion = 3;
  ASSERT_EQ(write_command_batch(state_, 1, 1), 0);
  EXPECT_EQ(get("ZOLT_BAT.BAT"), "ECHO OFF\r\nVZ C:\\GAME\\AUTOEXEC.GAM\r\n");
  EXPECT_FALSE(exists("ZOLT_DEV.CFG"));   // no DELDRV after an external command

  state_.dosMajorVersion = 5;
  ASSERT_EQ(write_command_batch(state_, 10, 1), 0);
  EXPECT_EQ(get("ZOLT_BAT.BAT"), "@ECHO OFF\r\nECHO 表示\r\n");

  // "$$A" on an empty entry: the second line is empty.
  state_.settings.externalCommands[1] = "$$A";
  ASSERT_EQ(write_command_batch(state_, 2, 9), 0);
  EXPECT_EQ(get("ZOLT_BAT.BAT"), "@ECHO OFF\r\n\r\n");

  // A blank command and a number outside 1-10 write nothing.
  fs::remove(root_ + "/ZOLT_BAT.BAT");
  state_.settings.externalCommands[2] = "   ";
  EXPECT_NE(write_command_batch(state_, 3, 1), 0);
  EXPECT_NE(write_command_batch(state_, 11, 1), 0);
  EXPECT_NE(write_command_batch(state_, 0, 1), 0);
  EXPECT_FALSE(exists("ZOLT_BAT.BAT"));
}

// An external command that begins with a tool's macro needs that tool's
// program: when it cannot be found, row 25 says so and nothing is handed
// over (the launcher would only flash "Bad command or file name").
TEST_F(LaunchTest, CommandBatchOfAToolThatCannotBeFoundIsNotWritten) {
  state_.settings.externalCommands[0] = "$$E1 $$A";
  state_.settings.externalCommands[1] = "$$F";
  state_.settings.externalCommands[2] = "DIR /W";   // the interpreter's own: not checked here
  state_.settings.workEditor = "NOSUCH /X";
  state_.settings.filer = "C:\\GAME\\FD";
  front_.inner.push_wait_ms(100);   // typed after the message shows (type-ahead is dropped)
  front_.inner.push_key("\r");
  EXPECT_EQ(write_command_batch(state_, 1, 1), COMMAND_TOOL_MISSING);
  EXPECT_FALSE(exists("ZOLT_BAT.BAT"));
  ASSERT_TRUE(front_.last.has_value());
  EXPECT_EQ(front_.last->row_text(25), sjis::pad("作業用ｴﾃﾞｨﾀｰ: NOSUCH が見つかりません(TABで設定) Hit Any Key.", 80));
  EXPECT_EQ(front_.inner.sounds, std::vector<SoundKind>{SoundKind::error_beep});
  front_.inner.push_wait_ms(100);   // typed after the message shows (type-ahead is dropped)
  front_.inner.push_key("\r");
  EXPECT_EQ(write_command_batch(state_, 2, 1), COMMAND_TOOL_MISSING);
  EXPECT_FALSE(exists("ZOLT_BAT.BAT"));
  EXPECT_EQ(write_command_batch(state_, 3, 1), COMMAND_BATCH_WRITTEN);
  std::ofstream(root_ + "/GAME/FD.EXE");
  EXPECT_EQ(write_command_batch(state_, 2, 1), COMMAND_BATCH_WRITTEN);
  EXPECT_EQ(get("ZOLT_BAT.BAT"), "@ECHO OFF\r\nC:\\GAME\\FD\r\n");
}

TEST_F(LaunchTest, CommandBatchThatCannotBeWrittenIsShown) {
  state_.settings.externalCommands[0] = "$$E1 $$A";
  fs::create_symlink("/dev/full", root_ + "/ZOLT_BAT.BAT");
  key_after_a_while();
  EXPECT_NE(write_command_batch(state_, 1, 1), 0);
  ASSERT_TRUE(front_.last);
  EXPECT_NE(front_.last->row_text(11).find("C:\\ZOLT_BAT.BAT"), std::string::npos);
  EXPECT_NE(front_.last->row_text(9).find("外部コマンドの実行ができません。"), std::string::npos);
  EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(root_ + "/ZOLT_BAT.BAT")));
  EXPECT_EQ(host_.screen.row_text(11), std::string(80, ' '));
}

}  // namespace
}  // namespace zolt
