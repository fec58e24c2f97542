// The terminal front end on a pseudo-terminal: what it writes (read back
// through libvterm), the modes it sets, the keys it reads.
#include "platform/terminal/terminal_front_end.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/screen.h"
#include "platform/terminal/key_modes.h"
#include "platform/terminal/vterm_terminal.h"

namespace zolt::terminal {
namespace {

std::string u8s(std::u8string_view s) { return std::string(reinterpret_cast<const char*>(s.data()), s.size()); }

class Pty {
 public:
  explicit Pty(int cols = 80, int rows = 25) {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) master_ = slave_ = -1;
    if (master_ >= 0) fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ~Pty() {
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }
  bool ok() const { return master_ >= 0; }
  int slave() const { return slave_; }
  int master() const { return master_; }

  // Everything the program wrote, until nothing more comes for a moment.
  std::string output() {
    std::string out;
    for (;;) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) return out;
      char buffer[4096];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) return out;
      out.append(buffer, static_cast<std::size_t>(n));
    }
  }
  void type(std::string_view bytes) { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
  termios modes() const {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
  }
  void resize(int cols, int rows) {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &ws);
  }

 private:
  int master_ = -1, slave_ = -1;
};

bool cooked(const termios& t) { return (t.c_lflag & ICANON) && (t.c_lflag & ECHO); }

struct FrontEndRig {
  explicit FrontEndRig(TerminalOptions options = {ColourDepth::direct, false}, int cols = 80, int rows = 25)
      : pty(cols, rows), front(make_terminal_front_end_on(clock, pty.slave(), pty.slave(), options)) {}
  ManualClock clock;
  Pty pty;
  std::unique_ptr<FrontEnd> front;
  Screen screen;
};

#if ZOLT_HAVE_VTERM
TEST(TerminalFrontEnd, ShowsTheScreenFullScreenAndGivesTheTerminalBackAroundCommands) {
  FrontEndRig rig;
  ASSERT_TRUE(rig.pty.ok());
  VTermTerminal term;
  rig.screen.print("ＺＯＬＴ <<Version 3.06>>");
  rig.front->present(rig.screen);
  term.feed(rig.pty.output());
  EXPECT_TRUE(term.alternate_screen);
  EXPECT_EQ(term.char_at(1, 1), 0xFF3Au);   // Ｚ
  EXPECT_FALSE(cooked(rig.pty.modes()));
  rig.front->present(rig.screen);
  EXPECT_EQ(rig.pty.output(), "");          // nothing changed

  rig.front->leave_full_screen();           // an outside command runs now
  term.feed(rig.pty.output());
  EXPECT_FALSE(term.alternate_screen);
  EXPECT_TRUE(term.cursor_visible);
  EXPECT_TRUE(cooked(rig.pty.modes()));

  rig.front->enter_full_screen();
  rig.front->present(rig.screen);           // the same model: repainted all the same
  term.feed(rig.pty.output());
  EXPECT_TRUE(term.alternate_screen);
  EXPECT_EQ(term.char_at(1, 1), 0xFF3Au);
  EXPECT_FALSE(cooked(rig.pty.modes()));

  rig.front.reset();                        // the program ends
  term.feed(rig.pty.output());
  EXPECT_FALSE(term.alternate_screen);
  EXPECT_TRUE(cooked(rig.pty.modes()));
}

TEST(TerminalFrontEnd, ATerminalSmallerThanTheMenuShowsANoticeUntilItIsLargeEnough) {
  FrontEndRig rig({ColourDepth::direct, false}, 60, 20);
  ASSERT_TRUE(rig.pty.ok());
  rig.screen.print("MENU");
  rig.front->present(rig.screen);
  const std::string notice = rig.pty.output();
  EXPECT_NE(notice.find("80x25"), std::string::npos);
  EXPECT_NE(notice.find("60x20"), std::string::npos);
  EXPECT_EQ(notice.find("MENU"), std::string::npos);

  rig.pty.resize(80, 25);
  raise(SIGWINCH);   // what the terminal sends on a resize
  EXPECT_FALSE(rig.front->wait_input(1000));   // woken by the resize, no key
  rig.front->present(rig.screen);
  VTermTerminal term;
  term.feed(rig.pty.output());
  EXPECT_EQ(term.char_at(1, 1), static_cast<std::uint32_t>('M'));
}
#endif

TEST(TerminalFrontEnd, KeysAreDecodedAndALoneEscapeComesAfterTheTimeout) {
  FrontEndRig rig;
  ASSERT_TRUE(rig.pty.ok());
  rig.front->present(rig.screen);
  rig.pty.output();
  EXPECT_FALSE(rig.front->take_key().has_value());

  rig.pty.type("\x1b[1;2Aa");
  ASSERT_TRUE(rig.front->wait_input(1000));
  auto up = rig.front->take_key();
  ASSERT_TRUE(up.has_value());
  EXPECT_EQ(up->code, std::string("\0\x48", 2));
  EXPECT_EQ(up->state, key_state::shift);
  auto a = rig.front->take_key();
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->code, "a");
  EXPECT_FALSE(rig.front->take_key().has_value());

  rig.pty.type("\x1b");
  ASSERT_TRUE(rig.front->wait_input(1000));
  auto esc = rig.front->take_key();
  ASSERT_TRUE(esc.has_value());
  EXPECT_EQ(esc->code, "\x1b");
  EXPECT_EQ(esc->state, 0);

  rig.pty.type(u8s(u8"日"));
  ASSERT_TRUE(rig.front->wait_input(1000));
  EXPECT_EQ(rig.front->take_key()->code, "日");   // Shift-JIS
}

TEST(TerminalFrontEnd, AsksForTheKeyReportsWithTheFullScreenAndGivesThemBackBeforeLeavingIt) {
  FrontEndRig rig;
  ASSERT_TRUE(rig.pty.ok());
  rig.front->present(rig.screen);
  const std::string start = rig.pty.output();
  const std::size_t alternate = start.find("\x1b[?1049h");
  const std::size_t modes = start.find(key_modes_on_sequence());
  ASSERT_NE(modes, std::string::npos);
  EXPECT_LT(alternate, modes);
  for (const char* mode : {"\x1b[>4;2m", "\x1b[?1036s\x1b[?1036h", "\x1b[>29u", "\x1b[?2004h"})
    EXPECT_NE(std::string(key_modes_on_sequence()).find(mode), std::string::npos) << mode;

  rig.front->leave_full_screen();
  const std::string end = rig.pty.output();
  const std::size_t back = end.find(key_modes_off_sequence());
  ASSERT_NE(back, std::string::npos);
  EXPECT_LT(back, end.find("\x1b[?1049l"));
  for (const char* mode : {"\x1b[>4m", "\x1b[?1036r", "\x1b[<u", "\x1b[?2004l"})
    EXPECT_NE(std::string(key_modes_off_sequence()).find(mode), std::string::npos) << mode;
}

// Takes keys until none comes for a while.
std::vector<KeyEvent> take_all(FrontEnd& front, int quiet_ms = 300) {
  std::vector<KeyEvent> keys;
  while (front.wait_input(quiet_ms)) {
    while (auto key = front.take_key()) keys.push_back(*key);
  }
  return keys;
}

TEST(TerminalFrontEnd, ALongPasteIsReadAsItsKeysAreTakenAndAKeyAfterItIsAKey) {
  FrontEndRig rig;
  ASSERT_TRUE(rig.pty.ok());
  rig.front->present(rig.screen);
  rig.pty.output();
  // 300 KB: far more than the pseudo-terminal holds, so the writer waits
  // for the front end to take keys.
  std::string text;
  for (int i = 0; i < 300 * 1024; ++i) text += static_cast<char>('a' + i % 26);
  const std::string paste = "\x1b[200~" + text + "\r\n\x1b[201~\r";
  std::thread writer([&] {
    std::size_t at = 0;
    while (at < paste.size()) {
      const ssize_t n = write(rig.pty.master(), paste.data() + at, paste.size() - at);
      if (n > 0) {
        at += static_cast<std::size_t>(n);
      } else {
        pollfd p{rig.pty.master(), POLLOUT, 0};
        poll(&p, 1, 100);
      }
    }
  });
  const std::vector<KeyEvent> keys = take_all(*rig.front);
  writer.join();
  ASSERT_EQ(keys.size(), text.size() + 1);
  std::string got;
  bool all_pasted = true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    got += keys[i].code;
    all_pasted = all_pasted && keys[i].pasted;
  }
  EXPECT_EQ(got, text);
  EXPECT_TRUE(all_pasted);
  EXPECT_EQ(keys.back().code, "\r");   // the RETURN after the paste is a key
  EXPECT_FALSE(keys.back().pasted);
}

TEST(TerminalFrontEnd, TerminalRepliesAcrossReadsAreDroppedAndAPasteWithoutItsEndIsOverAfterItsPause) {
  FrontEndRig rig;
  ASSERT_TRUE(rig.pty.ok());
  rig.front->present(rig.screen);
  rig.pty.output();
  rig.pty.type("\x1b]11;rgb:1c1c/");
  EXPECT_FALSE(rig.front->wait_input(20));
  rig.pty.type("1c1c/1c1c\x1b\\q");
  std::vector<KeyEvent> keys = take_all(*rig.front, 100);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].code, "q");

  rig.pty.type("\x1b[200~ab");   // the end marker never comes
  keys = take_all(*rig.front, 100);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_TRUE(keys[1].pasted);
  EXPECT_FALSE(rig.front->wait_input(PASTE_PAUSE_MS + 100));   // the menu waits on, nothing comes
  rig.pty.type("\r");
  keys = take_all(*rig.front, 100);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].code, "\r");
  EXPECT_FALSE(keys[0].pasted);
}

TEST(TerminalFrontEnd, AFrameWaitsWhileKeysWaitToBeTaken) {
  FrontEndRig rig;
  ASSERT_TRUE(rig.pty.ok());
  rig.front->present(rig.screen);
  rig.pty.output();
  rig.pty.type("abc");
  ASSERT_TRUE(rig.front->wait_input(1000));
  rig.front->take_key();
  rig.screen.print("X");
  rig.front->present(rig.screen);   // the first change shows at once
  rig.screen.print("Y");
  rig.front->present(rig.screen);   // the next waits while b and c wait
  std::string out = rig.pty.output();
  EXPECT_NE(out.find('X'), std::string::npos);
  EXPECT_EQ(out.find('Y'), std::string::npos);
  rig.front->take_key();
  rig.front->take_key();
  rig.front->present(rig.screen);   // none waits: shown
  EXPECT_NE(rig.pty.output().find('Y'), std::string::npos);
}

TEST(TerminalFrontEnd, ConsoleTextAndTypedLinesOutsideTheFullScreen) {
  FrontEndRig rig;
  ASSERT_TRUE(rig.pty.ok());
  rig.front->console_write("設定ファイルを作りますか (Y/N)? ");
  EXPECT_EQ(rig.pty.output(), u8s(u8"設定ファイルを作りますか (Y/N)? "));

  rig.pty.type(u8s(u8"はい\n"));
  EXPECT_EQ(rig.front->console_read_line(), "はい");
  EXPECT_NE(rig.pty.output().find(u8s(u8"はい")), std::string::npos);   // echoed as typed

  // The key is typed once the front end reads without echo (typed before,
  // the terminal would echo it).
  KeyEvent down;
  std::thread reader([&] { down = rig.front->console_read_key(); });
  for (int i = 0; i < 500 && cooked(rig.pty.modes()); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  rig.pty.type("\x1b[B");
  reader.join();
  EXPECT_EQ(down.code, std::string("\0\x50", 2));
  EXPECT_TRUE(cooked(rig.pty.modes()));
  EXPECT_EQ(rig.pty.output(), "");   // read without echo

  // Console text while the full screen is up leaves it first.
  rig.front->present(rig.screen);
  rig.pty.output();
  rig.front->console_write("Bad command or file name\r\n");
  const std::string out = rig.pty.output();
  EXPECT_LT(out.find("\x1b[?1049l"), out.find("Bad command"));
}

TEST(TerminalFrontEnd, ConsoleTextShowsControlsAndFollowsZoltConsole) {
  {
    FrontEndRig rig;
    ASSERT_TRUE(rig.pty.ok());
    rig.front->console_write("読めません： C:\\\x1b]2;t\x07");
    EXPECT_EQ(rig.pty.output(), u8s(u8"読めません： C:\\^[]2;t^G"));
  }
  FrontEndRig rig(TerminalOptions{ColourDepth::direct, false, true});   // ZOLT_CONSOLE=sjis
  ASSERT_TRUE(rig.pty.ok());
  rig.front->console_write("読めません\x1b[2J");
  EXPECT_EQ(rig.pty.output(), "読めません^[[2J");   // Shift-JIS bytes, as the literal is
}

TEST(TerminalFrontEnd, ErrorBeepRingsTheBellOnceAndTheKeyClickOnlyWhenAsked) {
  FrontEndRig rig;
  ASSERT_TRUE(rig.pty.ok());
  rig.front->play(sounds::error_beep);
  EXPECT_EQ(rig.pty.output(), "\a");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  rig.front->play(sounds::key_click);
  EXPECT_EQ(rig.pty.output(), "");

  FrontEndRig clicking({ColourDepth::direct, true});
  ASSERT_TRUE(clicking.pty.ok());
  clicking.front->play(sounds::key_click);
  EXPECT_EQ(clicking.pty.output(), "\a");
}


// -- the picture: the start-up query and what follows from the answers ------

// A stand-in for the picture that records what the front end asks of it.
struct FakeImage final : TerminalImage {
  static inline int made = 0, updates = 0, everything = 0;
  static inline ImageGeometry geometry{};
  std::string update(const Screen&, bool, bool all) override {
    ++updates;
    everything += all ? 1 : 0;
    return "<picture>";
  }
  std::string clear() override { return "<cleared>"; }
};
std::unique_ptr<TerminalImage> make_fake_image(const ImageGeometry& g) {
  ++FakeImage::made;
  FakeImage::geometry = g;
  return std::make_unique<FakeImage>();
}

TEST(TerminalFrontEnd, ATerminalThatAnswersNothingGetsCellsAfterNoMoreThanTheQueryLimit) {
  TerminalOptions options{ColourDepth::direct, false};
  options.image_maker = make_fake_image;
  FakeImage::made = 0;
  FrontEndRig rig(options);
  ASSERT_TRUE(rig.pty.ok());
  rig.screen.print("MENU");
  const auto start = std::chrono::steady_clock::now();
  rig.front->present(rig.screen);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::milliseconds(QUERY_TIMEOUT_MS + 60));
  EXPECT_EQ(FakeImage::made, 0);
  const std::string out = rig.pty.output();
  EXPECT_NE(out.find("\x1b[c"), std::string::npos);   // it was asked
  EXPECT_NE(out.find("MENU"), std::string::npos);      // and shows cells
}

// The terminal's side of the pty: answers the query as a sixel terminal
// with cells of 10 x 20 pixels would, with a key typed in the middle.
void answer_as_sixel_terminal(Pty& pty, std::string_view typed_between) {
  std::string asked;
  for (int i = 0; i < 200 && asked.find("\x1b[c") == std::string::npos; ++i) {
    asked += pty.output();
  }
  pty.type("\x1b[?1;0;256S\x1b[?2;0;1000;1000S\x1b[6;20;10t");
  pty.type(typed_between);
  pty.type("\x1b[4;500;800t\x1b[?62;4;22c");
}

TEST(TerminalFrontEnd, ASixelTerminalGetsThePictureAndItsAnswersNeverBecomeKeys) {
  TerminalOptions options{ColourDepth::direct, false};
  options.image_maker = make_fake_image;
  FakeImage::made = FakeImage::updates = FakeImage::everything = 0;
  FrontEndRig rig(options);
  ASSERT_TRUE(rig.pty.ok());
  std::thread terminal([&] { answer_as_sixel_terminal(rig.pty, "a"); });
  rig.front->present(rig.screen);
  terminal.join();
  ASSERT_EQ(FakeImage::made, 1);
  EXPECT_EQ(FakeImage::geometry.kind, Graphics::sixel);
  EXPECT_EQ(FakeImage::geometry.scale, 1);   // 800 x 500 pixels hold 640 x 400 once
  EXPECT_EQ(FakeImage::geometry.x, 80);      // centred
  EXPECT_EQ(FakeImage::geometry.y, 48);      // 50, on a sixel row
  EXPECT_EQ(FakeImage::geometry.colour_registers, 256);
  EXPECT_EQ(FakeImage::everything, 1);
  const std::string out = rig.pty.output();
  EXPECT_NE(out.find("<picture>"), std::string::npos);
  EXPECT_NE(out.find(image_mode_on(Graphics::sixel)), std::string::npos);   // sixel images at the cursor

  // The key typed between the answers comes, and nothing of the answers.
  ASSERT_TRUE(rig.front->wait_input(1000));
  auto key = rig.front->take_key();
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->code, "a");
  EXPECT_FALSE(rig.front->wait_input(100));

  // Around an outside command the picture is taken away and drawn whole
  // again.
  rig.front->leave_full_screen();
  EXPECT_NE(rig.pty.output().find("<cleared>"), std::string::npos);
  rig.front->enter_full_screen();
  rig.front->present(rig.screen);
  rig.pty.output();
  EXPECT_EQ(FakeImage::everything, 2);
}

// Changes that follow each other closely go out together: one update of
// the picture within its interval is held back, and goes out when the time
// comes, while the menu waits for a key.
TEST(TerminalFrontEnd, ThePictureIsBroughtUpToDateAtMostTwentyFiveTimesASecond) {
  TerminalOptions options{ColourDepth::direct, false};
  options.image_maker = make_fake_image;
  FakeImage::made = FakeImage::updates = FakeImage::everything = 0;
  FrontEndRig rig(options);
  ASSERT_TRUE(rig.pty.ok());
  std::thread terminal([&] { answer_as_sixel_terminal(rig.pty, ""); });
  rig.front->present(rig.screen);
  terminal.join();
  ASSERT_EQ(FakeImage::updates, 1);
  rig.pty.output();   // (a while)
  rig.screen.print("A");
  rig.front->present(rig.screen);
  EXPECT_EQ(FakeImage::updates, 2);
  rig.screen.print("B");
  rig.front->present(rig.screen);
  rig.screen.print("C");
  rig.front->present(rig.screen);
  EXPECT_EQ(FakeImage::updates, 2);   // held back
  rig.pty.output();
  EXPECT_FALSE(rig.front->wait_input(200));
  EXPECT_EQ(FakeImage::updates, 3);   // both changes at once
  EXPECT_NE(rig.pty.output().find("<picture>"), std::string::npos);
}

// A picture caught in the middle of an image drawn from the terminal's
// corner: sixel display mode set, not yet reset.
struct InterruptedImage final : TerminalImage {
  std::string update(const Screen&, bool, bool) override { return "\x1b[?80h<picture>"; }
  std::string clear() override { return ""; }
};
std::unique_ptr<TerminalImage> make_interrupted_image(const ImageGeometry&) {
  return std::make_unique<InterruptedImage>();
}

// The sixel display mode is reset on every way out, also from the middle
// of an image that set it; a stopped menu that goes on gets the picture's
// modes again. Each way is taken by a child process that shows the picture
// on the pty.
TEST(TerminalFrontEnd, SixelDisplayModeIsResetOnEveryWayOut) {
  struct Way {
    const char* what;
    void (*take)();
    bool goes_on;   // stopped, continued, then the picture's mode is set again
  };
  const Way ways[] = {
      {"an ending signal", [] { raise(SIGTERM); }, false},
      {"a crash", [] { raise(SIGSEGV); }, false},
      {"abort", [] { std::abort(); }, false},
      {"exit", [] { std::exit(0); }, false},
      {"suspend", [] { raise(SIGTSTP); }, true},
  };
  const std::string display_mode = "\x1b[?80h", off = image_mode_off(Graphics::sixel);
  const std::string on = image_mode_on(Graphics::sixel);
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    Pty pty;
    ASSERT_TRUE(pty.ok());
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      TerminalOptions options{ColourDepth::direct, false};
      options.image_maker = make_interrupted_image;
      ManualClock clock;
      auto front = make_terminal_front_end_on(clock, pty.slave(), pty.slave(), options);
      Screen screen;
      front->present(screen);
      way.take();
      if (write(pty.slave(), "<went on>", 9) != 9) _exit(2);
      _exit(0);   // without restoring: only the way itself restored
    }
    answer_as_sixel_terminal(pty, "");
    std::string out;
    bool ended = false;
    for (int i = 0; i < 100 && !ended; ++i) {
      out += pty.output();
      int status = 0;
      const pid_t got = waitpid(child, &status, WNOHANG | WUNTRACED);
      if (got == child && WIFSTOPPED(status)) kill(child, SIGCONT);
      ended = got == child && !WIFSTOPPED(status);
    }
    out += pty.output();
    if (!ended) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
    ASSERT_TRUE(ended);
    const std::size_t set = out.find(display_mode);
    ASSERT_NE(set, std::string::npos);
    const std::size_t reset = out.find(off, set);
    EXPECT_NE(reset, std::string::npos);
    EXPECT_EQ(out.find(display_mode, set + 1), std::string::npos);   // and not set again
    if (way.goes_on) {
      const std::size_t again = out.find(on, reset + off.size());
      EXPECT_NE(again, std::string::npos);
      EXPECT_LT(again, out.find("<went on>"));
    }
  }
}

TEST(TerminalFrontEnd, CellsAskedForAskTheTerminalNothing) {
  TerminalOptions options{ColourDepth::direct, false};
  options.image_maker = make_fake_image;
  options.graphics = GraphicsChoice::cells;
  FakeImage::made = 0;
  FrontEndRig rig(options);
  ASSERT_TRUE(rig.pty.ok());
  rig.front->present(rig.screen);
  EXPECT_EQ(rig.pty.output().find("\x1b[c"), std::string::npos);
  EXPECT_EQ(FakeImage::made, 0);
}

}  // namespace
}  // namespace zolt::terminal
