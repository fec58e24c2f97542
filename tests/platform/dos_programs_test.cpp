// The DOS environment and the search for programs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/dos.h"
#include "temp_drives.h"

namespace zolt {
namespace {

std::string utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

class DosPrograms : public testing::Test {
 protected:
  DosPrograms() {
    drives.map('C');
    drives.map('D');
  }
  void executable(const std::string& relative) {
    drives.write(relative, "#!/bin/sh\n");
    chmod(drives.host(relative).c_str(), 0755);
  }
  test::TempDrives drives;
};

TEST_F(DosPrograms, EnvironmentInShiftJisWithTheDosPathApart) {
  Dos& dos = drives.dos();
  setenv("PATH", "/usr/bin:/bin", 1);
  unsetenv("ZOLT_DOS_PATH");
  EXPECT_EQ(dos.get_env("PATH"), std::nullopt);  // the host's PATH is not the DOS PATH

  dos.set_env("PATH", "C:\\BIN;D:\\ツール");
  EXPECT_EQ(dos.get_env("PATH"), "C:\\BIN;D:\\ツール");
  EXPECT_STREQ(std::getenv("ZOLT_DOS_PATH"), utf8(u8"C:\\BIN;D:\\ツール").c_str());
  EXPECT_STREQ(std::getenv("PATH"), "/usr/bin:/bin");

  dos.set_env("ZOLT_TEST_VALUE", "表示");
  EXPECT_STREQ(std::getenv("ZOLT_TEST_VALUE"), utf8(u8"表示").c_str());
  EXPECT_EQ(dos.get_env("ZOLT_TEST_VALUE"), "表示");
  dos.set_env("ZOLT_TEST_VALUE", "\x80\x81");  // no CP932 text: kept as the bytes it is
  EXPECT_EQ(dos.get_env("ZOLT_TEST_VALUE"), "\x80\x81");
  dos.unset_env("ZOLT_TEST_VALUE");
  EXPECT_EQ(dos.get_env("ZOLT_TEST_VALUE"), std::nullopt);
  dos.set_env("BAD=NAME", "x");
  EXPECT_EQ(std::getenv("BAD"), nullptr);
  dos.unset_env("path");
  EXPECT_EQ(std::getenv("ZOLT_DOS_PATH"), nullptr);
}

TEST_F(DosPrograms, FindProgramSearchOrder) {
  drives.write("C/TOOL.BAT", "x");
  drives.write("C/BIN/TOOL.EXE", "x");
  drives.write("C/BIN/TOOL.COM", "x");
  drives.write("C/BIN/ONLY.BAT", "x");
  drives.write(utf8(u8"D/ツール/EDIT"), "x");
  drives.write(utf8(u8"D/ツール/EDIT.EXE"), "x");
  drives.make_folder("C/BIN/DIR.EXE");
  Dos& dos = drives.dos();
  setenv("PATH", "", 1);
  dos.set_env("PATH", "c:\\bin;;D:\\ツール\\;Q:\\NONE");

  struct Case {
    std::string word;
    std::string host;   // relative to the fixture root, "" = not found
  };
  const Case cases[] = {
      {"TOOL", "C/TOOL.BAT"},              // the current directory first
      {"tool.com", "C/BIN/TOOL.COM"},      // an extension given is tried as it is
      {"ONLY", "C/BIN/ONLY.BAT"},
      {"EDIT", utf8(u8"D/ツール/EDIT")},     // NAME before NAME.EXE
      {"C:\\BIN\\TOOL", "C/BIN/TOOL.COM"}, // .COM before .EXE
      {"BIN\\TOOL.EXE", "C/BIN/TOOL.EXE"},
      {"D:EDIT", ""},                      // with a drive: there only
      {"DIR", ""},                         // a folder is no program
      {"NONE", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    std::optional<std::string> found = dos.find_program(c.word);
    if (c.host.empty()) {
      EXPECT_EQ(found, std::nullopt) << c.word;
    } else {
      EXPECT_EQ(found, drives.host(c.host)) << c.word;
    }
  }
}

TEST_F(DosPrograms, FindProgramOwnFolderThenHostPath) {
  executable("HOST/hostprog");
  drives.write("HOST/notexec", "x");
  Dos& dos = drives.dos();
  setenv("PATH", ("relative:" + drives.host("HOST")).c_str(), 1);
  unsetenv("ZOLT_DOS_PATH");

  // This test program's own folder, without regard to case.
  const std::string own = own_program_path();
  const std::string name = own.substr(own.rfind('/') + 1);
  std::string upper = name;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(dos.find_program(upper), own);

  EXPECT_EQ(dos.find_program("hostprog"), drives.host("HOST/hostprog"));
  EXPECT_EQ(dos.find_program("HOSTPROG"), drives.host("HOST/hostprog"));
  EXPECT_EQ(dos.find_program("notexec"), std::nullopt);
}

TEST_F(DosPrograms, CommandInterpreter) {
  drives.write("C/DOS/COMMAND.COM", "x");
  Dos& dos = drives.dos();
  unsetenv("COMSPEC");
  EXPECT_EQ(dos.command_interpreter(), own_program_folder() + "/COMMAND");
  setenv("COMSPEC", "c:\\dos\\command.com", 1);
  EXPECT_EQ(dos.command_interpreter(), drives.host("C/DOS/COMMAND.COM"));
  setenv("COMSPEC", "/usr/local/bin/shell", 1);
  EXPECT_EQ(dos.command_interpreter(), "/usr/local/bin/shell");
  setenv("COMSPEC", "Q:\\COMMAND.COM", 1);  // an unmapped drive
  EXPECT_EQ(dos.command_interpreter(), own_program_folder() + "/COMMAND");
}

TEST(OwnProgram, IsTheExecutableFile) {
  const std::string path = own_program_path();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path[0], '/');
  EXPECT_TRUE(std::filesystem::is_regular_file(path));
  EXPECT_EQ(own_program_folder(), std::filesystem::path(path).parent_path().string());
}

}  // namespace
}  // namespace zolt
