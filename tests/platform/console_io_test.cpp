#include "platform/console_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace zolt {
namespace {

std::string u8s(const char8_t* s) { return reinterpret_cast<const char*>(s); }

TEST(ConsoleRule, TerminalsGetFilteredTextInTheirFormEverythingElseTheBytes) {
  const std::string text = "表\x1b[2J\a\r\n\tx\x80";
  struct Case {
    ConsoleForm form;
    std::string out;
  } cases[] = {
      {{false, false}, text},   // a file, a pipe: what a DOS program writes
      {{false, true}, text},
      {{true, false}, u8s(u8"表^[[2J^G\r\n\tx\uFFFD")},
      {{true, true}, "表^[[2J^G\r\n\tx?"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(console_bytes(text, c.form), c.out) << c.form.terminal << c.form.sjis;
  }
  EXPECT_EQ(console_bytes("", {true, false}), "");
}

TEST(ConsoleRule, LinesFromAUtf8TerminalBecomeShiftJisOthersStayAsTheyCame) {
  struct Case {
    ConsoleForm form;
    std::string in, line;
  } cases[] = {
      {{true, false}, u8s(u8"はい"), "はい"},
      {{true, false}, "は", "は"},   // not UTF-8: already Shift-JIS
      {{true, true}, u8s(u8"はい"), u8s(u8"はい")},
      {{false, false}, u8s(u8"はい"), u8s(u8"はい")},
  };
  for (const Case& c : cases) EXPECT_EQ(console_line(c.in, c.form), c.line);
}

TEST(ConsoleRule, TheFormComesFromTheDescriptorAndZoltConsole) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const char* saved = std::getenv("ZOLT_CONSOLE");
  const std::string saved_value = saved ? saved : "";
  struct Case {
    const char* console;   // nullptr: unset
    int fd;
    bool terminal, sjis;
  } cases[] = {
      {nullptr, pipe_fds[1], false, false}, {nullptr, slave, true, false}, {"sjis", slave, true, true},
      {"utf8", slave, true, false},         {"sjis", pipe_fds[1], false, true},
  };
  for (const Case& c : cases) {
    if (c.console) {
      setenv("ZOLT_CONSOLE", c.console, 1);
    } else {
      unsetenv("ZOLT_CONSOLE");
    }
    const ConsoleForm form = console_form(c.fd);
    EXPECT_EQ(form.terminal, c.terminal);
    EXPECT_EQ(form.sjis, c.sjis);
  }
  // console_write follows the form of its descriptor.
  unsetenv("ZOLT_CONSOLE");
  ASSERT_EQ(console_write(pipe_fds[1], "表\x1b"), 0);
  char got[16] = {};
  EXPECT_EQ(::read(pipe_fds[0], got, sizeof got), 3);
  EXPECT_EQ(std::string(got, 3), "表\x1b");
  if (saved) {
    setenv("ZOLT_CONSOLE", saved_value.c_str(), 1);
  } else {
    unsetenv("ZOLT_CONSOLE");
  }
  for (int fd : {pipe_fds[0], pipe_fds[1], master, slave}) ::close(fd);
}

}  // namespace
}  // namespace zolt
