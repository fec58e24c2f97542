// The terminal key decoder: tables of raw reports against key codes.
#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zolt::terminal {
namespace {

constexpr std::uint8_t SHIFT = key_state::shift, CTRL = key_state::ctrl, CAPS = key_state::caps;

std::string sp(int second) { return std::string{'\0', static_cast<char>(second)}; }
std::string u8s(std::u8string_view s) { return std::string(reinterpret_cast<const char*>(s.data()), s.size()); }

std::string describe(const std::vector<KeyEvent>& keys) {
  std::string out;
  for (const auto& k : keys) {
    out += "[";
    for (unsigned char c : k.code) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02X", c);
      out += hex;
    }
    out += "/" + std::to_string(k.state) + "]";
  }
  return out;
}

std::vector<KeyEvent> decode_all(std::string_view bytes) {
  auto r = decode_keys(bytes, true);
  EXPECT_EQ(r.consumed, bytes.size());
  return r.keys;
}

// Feeds bytes in pieces as a front end does: unconsumed bytes wait for the
// next read; the timeout comes only at the end.
std::vector<KeyEvent> decode_in_pieces(std::string_view bytes, std::size_t split) {
  std::vector<KeyEvent> keys;
  std::string pending;
  for (std::string_view piece : {bytes.substr(0, split), bytes.substr(split)}) {
    pending += piece;
    auto r = decode_keys(pending, false);
    keys.insert(keys.end(), r.keys.begin(), r.keys.end());
    pending.erase(0, r.consumed);
  }
  auto r = decode_keys(pending, true);
  keys.insert(keys.end(), r.keys.begin(), r.keys.end());
  return keys;
}

std::string key(const std::string& code, std::uint8_t state = 0) { return describe({KeyEvent{code, state}}); }

// Every key of the PC key table, in the form a kitty-protocol terminal (and
// tmux with extended keys) reports it, with modifier parameters 1 (none),
// 2 (SHIFT), 5 (CTRL) and 6 (SHIFT+CTRL).
struct PcKey {
  const char* name;
  std::string (*report)(int modifier);
  std::string code, shift_code;
};

std::string csi_u(int k, int m) { return "\x1b[" + std::to_string(k) + (m == 1 ? "" : ";" + std::to_string(m)) + "u"; }
std::string csi_tilde(int n, int m) { return "\x1b[" + std::to_string(n) + (m == 1 ? "" : ";" + std::to_string(m)) + "~"; }
std::string csi_letter(char f, int m) { return m == 1 ? std::string("\x1b[") + f : "\x1b[1;" + std::to_string(m) + f; }

TEST(KeyDecoder, EveryPcKeyWithAndWithoutShiftAndCtrl) {
  const std::vector<PcKey> table = {
      {"Esc", [](int m) { return csi_u(27, m); }, "\x1b", "\x1b"},
      {"Enter", [](int m) { return csi_u(13, m); }, "\r", "\r"},
      {"Tab", [](int m) { return csi_u(9, m); }, "\t", "\t"},
      {"Backspace", [](int m) { return csi_u(127, m); }, "\x08", "\x08"},
      {"Space", [](int m) { return csi_u(32, m); }, " ", " "},
      {"Insert", [](int m) { return csi_tilde(2, m); }, sp(0x52), sp(0x52)},
      {"Delete", [](int m) { return csi_tilde(3, m); }, sp(0x53), sp(0x53)},
      {"PageDown = ROLL UP", [](int m) { return csi_tilde(6, m); }, sp(0x51), sp(0x51)},
      {"PageUp = ROLL DOWN", [](int m) { return csi_tilde(5, m); }, sp(0x49), sp(0x49)},
      {"Home = HOME CLR", [](int m) { return csi_letter('H', m); }, sp(0x47), sp(0x47)},
      {"End = HELP", [](int m) { return csi_letter('F', m); }, sp(0x4F), sp(0x4F)},
      {"Up", [](int m) { return csi_letter('A', m); }, sp(0x48), sp(0x48)},
      {"Down", [](int m) { return csi_letter('B', m); }, sp(0x50), sp(0x50)},
      {"Left", [](int m) { return csi_letter('D', m); }, sp(0x4B), sp(0x4B)},
      {"Right", [](int m) { return csi_letter('C', m); }, sp(0x4D), sp(0x4D)},
      {"F1", [](int m) { return csi_letter('P', m); }, sp(0x3B), sp(0x54)},
      {"F2", [](int m) { return csi_letter('Q', m); }, sp(0x3C), sp(0x55)},
      {"F3", [](int m) { return csi_tilde(13, m); }, sp(0x3D), sp(0x56)},
      {"F4", [](int m) { return csi_letter('S', m); }, sp(0x3E), sp(0x57)},
      {"F5", [](int m) { return csi_tilde(15, m); }, sp(0x3F), sp(0x58)},
      {"F6", [](int m) { return csi_tilde(17, m); }, sp(0x40), sp(0x59)},
      {"F7", [](int m) { return csi_tilde(18, m); }, sp(0x41), sp(0x5A)},
      {"F8", [](int m) { return csi_tilde(19, m); }, sp(0x42), sp(0x5B)},
      {"F9", [](int m) { return csi_tilde(20, m); }, sp(0x43), sp(0x5C)},
      {"F10", [](int m) { return csi_tilde(21, m); }, sp(0x44), sp(0x5D)},
      {"digit 1", [](int m) { return csi_u('1', m); }, "1", "1"},
      {"digit 0", [](int m) { return csi_u('0', m); }, "0", "0"},
  };
  struct Mod { int parameter; std::uint8_t state; };
  for (const auto& k : table) {
    for (Mod mod : {Mod{1, 0}, Mod{2, SHIFT}, Mod{5, CTRL}, Mod{6, SHIFT | CTRL}}) {
      const std::string& code = (mod.state & SHIFT) ? k.shift_code : k.code;
      EXPECT_EQ(describe(decode_all(k.report(mod.parameter))), key(code, mod.state))
          << k.name << " with modifier " << mod.parameter;
    }
  }
}

TEST(KeyDecoder, LettersWithShiftCtrlAndCapsLock) {
  struct Case { std::string bytes; std::string expected; };
  const std::vector<Case> cases = {
      {"k", key("k")},
      {"K", key("K")},                                 // typed upper case: the menu reads it as SHIFT
      {csi_u('k', 2), key("K", SHIFT)},
      {csi_u('k', 5), key("\x0b", CTRL)},
      {csi_u('k', 1 + 64), key("K", CAPS)},            // kitty reports CAPS LOCK
      {csi_u('k', 2 + 64), key("k", SHIFT | CAPS)},    // SHIFT with CAPS LOCK types lower case
      {"\x1b[27;2;75~", key("K", SHIFT)},              // modifyOtherKeys
      {"\x1b[27;5;13~", key("\r", CTRL)},
      {"\x1b[27;2;27~", key("\x1b", SHIFT)},
      {"\x1b[107;1:3u", ""},                           // a key release
      {"\x1b[57400u", key("1")},                       // kitty keypad 1
      {"\x1b[57414;2u", key("\r", SHIFT)},             // kitty keypad Enter
      {"\x1b[50:64;2u", key("2", SHIFT)},              // SHIFT+2 with kitty's alternate key: the digit
      {"\x1b[27;2;50~", key("2", SHIFT)},              // the same by modifyOtherKeys
      {"\x1b[99;5u", key("\x03", CTRL)},               // Ctrl+C as a report (the front end signals it)
      {"\x1b[122;5u", key("\x1a", CTRL)},              // Ctrl+Z
  };
  for (const auto& c : cases) EXPECT_EQ(describe(decode_all(c.bytes)), c.expected) << describe({{c.bytes, 0}});
}

TEST(KeyDecoder, LegacyAndXtermSequences) {
  struct Case { std::string bytes; std::string expected; };
  const std::vector<Case> cases = {
      {"\r", key("\r")},
      {"\t", key("\t")},
      {"\x7f", key("\x08")},
      {"\x01", key("\x01", CTRL)},
      {"\x1bOA", key(sp(0x48))},
      {"\x1bOP", key(sp(0x3B))},
      {"\x1bOS", key(sp(0x3E))},
      {"\x1bO2P", key(sp(0x54), SHIFT)},             // old xterm: SS3 with modifier
      {"\x1bOH", key(sp(0x47))},
      {"\x1bOF", key(sp(0x4F))},
      {"\x1b[1~", key(sp(0x47))},                    // tmux and VT220 Home
      {"\x1b[4~", key(sp(0x4F))},                    // tmux and VT220 End
      {"\x1b[7~", key(sp(0x47))},                    // rxvt Home
      {"\x1b[8~", key(sp(0x4F))},                    // rxvt End
      {"\x1b[11~", key(sp(0x3B))},
      {"\x1b[12;2~", key(sp(0x55), SHIFT)},
      {"\x1b[1;2R", key(sp(0x56), SHIFT)},
      {"\x1b[[A", key(sp(0x3B))},                    // Linux console F1
      {"\x1b[[E", key(sp(0x3F))},
      {"\x1b[Z", key("\t", SHIFT)},
      {"\x1b[a", key(sp(0x48), SHIFT)},              // rxvt SHIFT+Up
      {"\x1b[6$", key(sp(0x51), SHIFT)},             // rxvt SHIFT+Page Down
      {"\x1b[3^", key(sp(0x53), CTRL)},              // rxvt CTRL+Delete
      {"\x1b[1;3A", key(sp(0x48), SHIFT)},           // Alt counts as SHIFT
      {"\x1b[23~", ""},                              // F11: no PC-98 key
      {"\x1b[24;2~", ""},
      {"\x1b[?1;2c", ""},                            // a terminal report, not a key
      {"\x1b[200~", ""},
      {"\x1b[I", ""},                                // focus report
  };
  for (const auto& c : cases) EXPECT_EQ(describe(decode_all(c.bytes)), c.expected) << describe({{c.bytes, 0}});
}

TEST(KeyDecoder, TerminalAlternativesForShiftAndCtrl) {
  struct Case { std::string bytes; std::string expected; };
  const std::vector<Case> cases = {
      {"\x1b\r", key("\r", SHIFT)},          // Alt+Enter: SHIFT+RETURN
      {"\x1b\x1b", key("\x1b", SHIFT)},      // Alt+Esc: SHIFT+ESC
      {"\x1b\x7f", key("\x08", SHIFT)},      // Alt+Backspace: SHIFT+BS
      {"\x1b\t", key("\t", SHIFT)},
      {"\x1b" "3", key("3", SHIFT)},         // Alt+digit: SHIFT+digit (page 3)
      {"\x1bk", key("K", SHIFT)},            // Alt+letter: SHIFT+letter
      {"\x1b\x1b[A", key(sp(0x48), SHIFT)},  // Alt+Up as old terminals send it
      {"\n", key("\r", CTRL)},               // Ctrl+J: CTRL+RETURN
      {"\x08", key("\x08", CTRL)},           // Ctrl+H: CTRL+BS
  };
  for (const auto& c : cases) EXPECT_EQ(describe(decode_all(c.bytes)), c.expected) << describe({{c.bytes, 0}});
}

TEST(KeyDecoder, EscapeAloneWaitsForTheTimeoutButASequenceInOneReadIsOneKey) {
  auto waiting = decode_keys("\x1b", false);
  EXPECT_TRUE(waiting.keys.empty());
  EXPECT_EQ(waiting.consumed, 0u);
  EXPECT_EQ(describe(decode_keys("\x1b", true).keys), key("\x1b"));

  // Keys before an unfinished report are handed out; the report waits.
  auto partial = decode_keys("ab\x1b[1;", false);
  EXPECT_EQ(describe(partial.keys), key("a") + key("b"));
  EXPECT_EQ(partial.consumed, 2u);
  // A report that never finishes is dropped at the timeout, never typed.
  EXPECT_EQ(describe(decode_keys("\x1b[1;", true).keys), "");
  // ESC then "[" alone at the timeout: Alt+[.
  EXPECT_EQ(describe(decode_keys("\x1b[", true).keys), key("[", SHIFT));

  EXPECT_EQ(describe(decode_all("\x1b[A\x1b[B")), key(sp(0x48)) + key(sp(0x50)));
  // ESC, the timeout, then text: two keys.
  auto esc = decode_keys("\x1b", true);
  auto text = decode_keys("ab", true);
  EXPECT_EQ(describe(esc.keys) + describe(text.keys), key("\x1b") + key("a") + key("b"));
}

TEST(KeyDecoder, EveryReportSplitAcrossTwoReadsGivesTheSameKeys) {
  const std::vector<std::string> inputs = {
      "\x1b[1;2A", "\x1b[13;5u", "\x1b[27;2;13~", "\x1bOP", "\x1b[[B", "\x1b[6$", "\x1b\x1b[A",
      u8s(u8"日本"), "x\x1b[21;2~y", "\x1b\r"};
  for (const auto& input : inputs) {
    const std::string whole = describe(decode_all(input));
    for (std::size_t split = 1; split < input.size(); ++split)
      EXPECT_EQ(describe(decode_in_pieces(input, split)), whole) << describe({{input, 0}}) << " split at " << split;
  }
}

TEST(KeyDecoder, TypedTextBecomesShiftJisKeyCodes) {
  EXPECT_EQ(describe(decode_all(u8s(u8"日本"))), key("日") + key("本"));
  EXPECT_EQ(describe(decode_all(u8s(u8"ｱ"))), key("\xb1"));               // half-width: one byte
  EXPECT_EQ(describe(decode_all(u8s(u8"　"))), key("　"));               // full-width blank 81h 40h
  // (Outside the macro: its text would not convert to Shift-JIS.)
  const std::string emoji = u8s(u8"a😀b"), c1 = u8s(u8"\u0085");
  EXPECT_EQ(describe(decode_all(emoji)), key("a") + key("b"));   // no Shift-JIS form: dropped
  EXPECT_EQ(describe(decode_all(c1)), "");                       // a C1 control is no key
  EXPECT_EQ(describe(decode_all("\xff" "a\xc3(" "\xe6\x97")), key("a") + key("("));   // invalid UTF-8 dropped
  EXPECT_EQ(describe(decode_all("\xed\xa0\x80z")), key("z"));            // a surrogate is invalid
  // The first bytes of a character wait for the rest.
  auto r = decode_keys("\xe6\x97", false);
  EXPECT_EQ(r.consumed, 0u);
  EXPECT_EQ(describe(decode_in_pieces(u8s(u8"日"), 1)), key("日"));
}

}  // namespace
}  // namespace zolt::terminal
