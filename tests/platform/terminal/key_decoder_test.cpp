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

// Each key as [code in hex/state], with "#d" for its digit key and "p" when
// it was pasted.
std::string describe(const std::vector<KeyEvent>& keys) {
  std::string out;
  for (const auto& k : keys) {
    out += "[";
    for (unsigned char c : k.code) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02X", c);
      out += hex;
    }
    out += "/" + std::to_string(k.state);
    if (k.digit_key != 0) out += std::string("#") + k.digit_key;
    if (k.pasted) out += "p";
    out += "]";
  }
  return out;
}

std::vector<KeyEvent> decode_all(std::string_view bytes) {
  auto r = decode_keys(bytes, true);
  EXPECT_EQ(r.consumed, bytes.size());
  return r.keys;
}

// Feeds bytes in pieces to one decoder as a front end does: unconsumed bytes
// wait for the next read; the timeout comes only at the end.
std::vector<KeyEvent> decode_pieces(const std::vector<std::string_view>& pieces, DecoderOptions options = {}) {
  KeyDecoder decoder(options);
  std::vector<KeyEvent> keys;
  std::string pending;
  for (std::string_view piece : pieces) {
    pending += piece;
    auto r = decoder.decode(pending, false);
    keys.insert(keys.end(), r.keys.begin(), r.keys.end());
    pending.erase(0, r.consumed);
  }
  auto r = decoder.decode(pending, true);
  keys.insert(keys.end(), r.keys.begin(), r.keys.end());
  return keys;
}

std::vector<KeyEvent> decode_in_pieces(std::string_view bytes, std::size_t split) {
  return decode_pieces({bytes.substr(0, split), bytes.substr(split)});
}

std::string key(const std::string& code, std::uint8_t state = 0, char digit = 0) {
  return describe({KeyEvent{code, state, digit}});
}
std::string pasted(std::string_view text) {
  std::vector<KeyEvent> keys;
  for (char c : text) keys.push_back(KeyEvent{std::string(1, c), 0, 0, true});
  return describe(keys);
}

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
      {"\x1b[50:64;2u", key("@", SHIFT, '2')},         // SHIFT+2 with kitty's alternate key: "@", digit key 2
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
      {"\x1b[25~", key(sp(0x56), SHIFT)},            // F13: SHIFT+F3 of rxvt, the Linux console, VT220
      {"\x1b[29~", key(sp(0x59), SHIFT)},            // F16: SHIFT+F6
      {"\x1b[34~", key(sp(0x5D), SHIFT)},            // F20: SHIFT+F10
      {"\x1b[30~", ""},
      {"\x1b[35~", ""},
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
      u8s(u8"日本"), "x\x1b[21;2~y", "\x1b\r", "\x1b\x1b[11~", "\x1b[50:64;2;64u",
      "a\x1b[200~p\r\nq" "\xe6\x97\xa5\x1b[201~b", "a\x1b]11;rgb:0000/0000/0000\x1b\\b", "a\x1bP1$r0m\x1b\\b",
      "a\x1b]2;t\x07" "b"};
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

// What each of eleven set-ups sends for the keys that reach the command
// shell (SHIFT+ESC), the screen mode dialog (SHIFT+BS), page 2 (SHIFT+2) and
// the first external command (SHIFT+F1), and for their alternatives (Alt
// with the key, or ESC before it): recorded from xterm 379, kitty 0.26,
// Alacritty 0.11, rxvt-unicode 9.30, tmux 3.3a and screen 4.9 in xterm under
// Xvfb with the modes the menu asks for; mlterm, Konsole, GNOME Terminal
// (VTE) and foot as they are documented to send them (foot speaks kitty's
// protocol). A symbol with SHIFT (xterm's CSI 27;2;64~) is the symbol: the
// menu takes its page by ZOLT_KEYBOARD, as where nothing reports the key.
TEST(KeyDecoder, TheKeysOfElevenTerminalSetUps) {
  const std::string shift_esc = key("\x1b", SHIFT), shift_bs = key("\x08", SHIFT);
  const std::string shift_f1 = key(sp(0x54), SHIFT), shift_2 = key("2", SHIFT);
  struct Case {
    const char* setup;
    const char* key;
    std::string bytes;
    std::string expected;
    DecoderOptions options{};
  };
  const DecoderOptions rxvt{true};
  const std::vector<Case> cases = {
      {"xterm", "S-Esc", "\x1b[27;2;27~", shift_esc},
      {"xterm", "S-BS", "\x1b[27;2;127~", shift_bs},
      {"xterm", "S-2", "\x1b[27;2;64~", key("@", SHIFT)},
      {"xterm", "S-F1", "\x1b[1;2P", shift_f1},
      {"xterm", "A-Esc", "\x1b[27;3;27~", shift_esc},
      {"xterm", "A-BS", "\x1b[27;3;127~", shift_bs},
      {"xterm", "A-2", "\x1b[27;3;50~", shift_2},
      {"xterm", "A-F1", "\x1b[1;3P", shift_f1},
      {"xterm", "S-Enter", "\x1b[27;2;13~", key("\r", SHIFT)},   // Alt+Enter is xterm's own
      {"kitty", "S-Esc", "\x1b[27;2u", shift_esc},
      {"kitty", "S-BS", "\x1b[127;2u", shift_bs},
      {"kitty", "S-2", "\x1b[50:64;2;64u", key("@", SHIFT, '2')},
      {"kitty", "S-F1", "\x1b[1;2P", shift_f1},
      {"kitty", "A-Esc", "\x1b[27;3u", shift_esc},
      {"kitty", "A-BS", "\x1b[127;3u", shift_bs},
      {"kitty", "A-2", "\x1b[50;3u", shift_2},
      {"kitty", "A-F1", "\x1b[1;3P", shift_f1},
      {"kitty", "Shift alone", "\x1b[57441;2u", ""},
      {"foot", "S-Esc", "\x1b[27;2u", shift_esc},
      {"foot", "S-BS", "\x1b[127;2u", shift_bs},
      {"foot", "S-2", "\x1b[50:64;2;64u", key("@", SHIFT, '2')},
      {"foot", "S-F1", "\x1b[1;2P", shift_f1},
      {"alacritty", "S-Esc", "\x1b", key("\x1b")},          // no report: use Alt+Esc
      {"alacritty", "S-BS", "\x7f", key("\x08")},           // no report: use Alt+BS
      {"alacritty", "S-2", "@", key("@")},
      {"alacritty", "S-F1", "\x1b[1;2P", shift_f1},
      {"alacritty", "A-Esc", "\x1b\x1b", shift_esc},
      {"alacritty", "A-BS", "\x1b\x7f", shift_bs},
      {"alacritty", "A-2", "\x1b" "2", shift_2},
      {"alacritty", "A-F1", "\x1b[1;3P", shift_f1},
      {"urxvt", "S-Esc", "\x1b", key("\x1b")},
      {"urxvt", "S-BS", "\x7f", key("\x08")},
      {"urxvt", "S-2", "@", key("@")},
      {"urxvt", "S-F1", "\x1b[23~", shift_f1, rxvt},
      {"urxvt", "S-F2", "\x1b[24~", key(sp(0x55), SHIFT), rxvt},
      {"urxvt", "S-F3", "\x1b[25~", key(sp(0x56), SHIFT), rxvt},
      {"urxvt", "S-F10", "\x1b[34~", key(sp(0x5D), SHIFT), rxvt},
      {"urxvt", "A-Esc", "\x1b\x1b", shift_esc, rxvt},
      {"urxvt", "A-BS", "\x1b\x7f", shift_bs, rxvt},
      {"urxvt", "A-2", "\x1b" "2", shift_2, rxvt},
      {"urxvt", "A-F1", "\x1b\x1b[11~", shift_f1, rxvt},
      {"mlterm", "S-Esc", "\x1b", key("\x1b")},
      {"mlterm", "S-2", "@", key("@")},
      {"mlterm", "A-Esc", "\x1b\x1b", shift_esc},
      {"mlterm", "A-BS", "\x1b\x7f", shift_bs},
      {"mlterm", "A-2", "\x1b" "2", shift_2},
      {"mlterm", "A-F1", "\x1b\x1bOP", shift_f1},              // SHIFT+F1 is mlterm's own
      {"mlterm", "A-F3", "\x1b\x1b[1;3R", key(sp(0x56), SHIFT)},
      {"konsole", "S-Esc", "\x1b", key("\x1b")},
      {"konsole", "S-2", "@", key("@")},
      {"konsole", "A-Esc", "\x1b\x1b", shift_esc},
      {"konsole", "A-BS", "\x1b\x7f", shift_bs},
      {"konsole", "A-2", "\x1b" "2", shift_2},
      {"konsole", "A-F1", "\x1bO3P", shift_f1},                 // SHIFT+F1 is Konsole's own
      {"gnome-terminal", "S-Esc", "\x1b", key("\x1b")},
      {"gnome-terminal", "S-2", "@", key("@")},
      {"gnome-terminal", "S-F1", "\x1b[1;2P", shift_f1},
      {"gnome-terminal", "A-Esc", "\x1b\x1b", shift_esc},
      {"gnome-terminal", "A-BS", "\x1b\x7f", shift_bs},
      {"gnome-terminal", "A-2", "\x1b" "2", shift_2},
      {"gnome-terminal", "A-F1", "\x1b[1;3P", shift_f1},
      {"tmux in xterm", "S-Esc", "\x1b[27;2u", shift_esc},     // with the README's tmux set-up
      {"tmux in xterm", "S-BS", "\x1b[127;2u", shift_bs},
      {"tmux in xterm", "S-2", "\x1b[64;2u", key("@", SHIFT)},
      {"tmux in xterm", "S-F1", "\x1b[1;2P", shift_f1},
      {"tmux in xterm", "A-Esc", "\x1b\x1b", shift_esc},
      {"tmux in xterm", "A-BS", "\x1b\x7f", shift_bs},
      {"tmux in xterm", "A-2", "\x1b" "2", shift_2},
      {"tmux in xterm", "A-F1", "\x1b[1;3P", shift_f1},
      {"screen in xterm", "S-Esc", "\x1b[27;2;27~", shift_esc},   // with the README's xterm resources
      {"screen in xterm", "S-BS", "\x1b[27;2;127~", shift_bs},
      {"screen in xterm", "S-2", "\x1b[27;2;64~", key("@", SHIFT)},
      {"screen in xterm", "S-F1", "\x1b[1;2P", shift_f1},
      {"screen in xterm", "A-2", "\x1b[27;3;50~", shift_2},
      {"screen in xterm", "A-F1", "\x1b[1;3P", shift_f1},
      {"screen in xterm", "A-Esc, no set-up", "\xc2\x9b", ""},    // 8-bit Alt as text: nothing
  };
  for (const auto& c : cases) {
    auto r = decode_keys(c.bytes, true, c.options);
    EXPECT_EQ(r.consumed, c.bytes.size()) << c.setup << " " << c.key;
    EXPECT_EQ(describe(r.keys), c.expected) << c.setup << " " << c.key;
  }
}

TEST(KeyDecoder, KittyReportsWithAlternateKeysAndTextGiveWhatWasTypedAndTheDigitKey) {
  struct Case { std::string bytes; std::string expected; };
  const std::vector<Case> cases = {
      {"\x1b[97;;97u", key("a")},                              // every key as a report
      {"\x1b[97:65;2;65u", key("A", SHIFT)},
      {"\x1b[97;65;65u", key("A", CAPS)},
      {"\x1b[97;5u", key("\x01", CTRL)},                       // CTRL: no text
      {"\x1b[50;;50u", key("2")},
      {"\x1b[50:34;2;34u", key("\"", SHIFT, '2')},              // a JIS or German layout: SHIFT+2 types "
      {"\x1b[233:50:50;2;50u", key("2", SHIFT)},           // AZERTY: the key types é, SHIFT+it 2
      {"\x1b[233::50;;233u", ""},                               // é has no Shift-JIS form: dropped
      {"\x1b[59:58;2;58u", key(":", SHIFT)},                    // SHIFT+; types :
      {"\x1b[59:58;2u", key(":", SHIFT)},                       // without the text: the shifted key
      {"\x1b[32;;32u", key(" ")},
      {"\x1b[13u", key("\r")},
      {"\x1b[57400;;49u", key("1")},                            // keypad 1 with its text
      {"\x1b[12354;;12354u", key("あ")},
      {"\x1b[97;;97:98u", key("a") + key("b")},                 // text of two characters
  };
  for (const auto& c : cases) EXPECT_EQ(describe(decode_all(c.bytes)), c.expected) << describe({{c.bytes, 0}});
}

TEST(KeyDecoder, AltOrEscBeforeAFunctionKeyMakesItShiftF) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\x1b\x1b[11~", key(sp(0x54), SHIFT)},    // urxvt's Alt+F1
      {"\x1b\x1bOP", key(sp(0x54), SHIFT)},      // ESC, then F1 of an xterm-like terminal
      {"\x1b\x1b[21~", key(sp(0x5D), SHIFT)},    // SHIFT+f.10
      {"\x1b\x1b[1;2P", key(sp(0x54), SHIFT)},   // already SHIFT: stays SHIFT+f.1
      {"\x1b\x1b[A", key(sp(0x48), SHIFT)},      // other special keys keep their code
      {"\x1b\x1b[23~", ""},                      // F11 outside rxvt
  };
  for (const auto& [bytes, expected] : cases) EXPECT_EQ(describe(decode_all(bytes)), expected) << describe({{bytes, 0}});
  // rxvt and the Linux console: their SHIFT+F1 and SHIFT+F2 are F11's and F12's bytes.
  EXPECT_EQ(describe(decode_keys("\x1b[23~\x1b[24~\x1b[23^", true, DecoderOptions{true}).keys),
            key(sp(0x54), SHIFT) + key(sp(0x55), SHIFT) + key(sp(0x54), SHIFT | CTRL));
  EXPECT_EQ(describe(decode_keys("\x1b[23~\x1b[24~", true).keys), "");
  for (const char* term : {"rxvt", "rxvt-unicode", "rxvt-unicode-256color", "linux"})
    EXPECT_TRUE(decoder_options_for_term(term).shifted_f1_f2_as_f11_f12) << term;
  for (const char* term : {"xterm", "xterm-256color", "tmux-256color", "screen", "", "linux-16color"})
    EXPECT_FALSE(decoder_options_for_term(term).shifted_f1_f2_as_f11_f12) << term;
  EXPECT_FALSE(decoder_options_for_term(nullptr).shifted_f1_f2_as_f11_f12);
}

TEST(KeyDecoder, ABracketedPasteIsTextOnlyAndEveryControlInItIsDropped) {
  EXPECT_EQ(describe(decode_all("\x1b[200~ab\r\ncd\t\x1b\x03" "e\x1b[201~")), pasted("abcde"));
  // Keys before and after the paste are keys; Japanese is pasted as Shift-JIS.
  const std::string japanese = u8s(u8"日");
  std::vector<KeyEvent> expected{KeyEvent{"x"}, KeyEvent{"日", 0, 0, true}, KeyEvent{"\r"}};
  EXPECT_EQ(describe(decode_all("x\x1b[200~" + japanese + "\x1b[201~\r")), describe(expected));
  // Looks like a key inside a paste: still text (the ESC dropped).
  EXPECT_EQ(describe(decode_all("\x1b[200~\x1b[A\x1b[201~")), pasted("[A"));
  // The paste stays open across reads, the end marker split included.
  EXPECT_EQ(describe(decode_pieces({"\x1b[200~ab", "c\r\x1b[2", "01~d"})), pasted("abc") + key("d"));
  // A paste cut short of its end marker at the timeout is over; a paste
  // still open waits for its end (or for end_paste after its pause).
  EXPECT_EQ(describe(decode_all("\x1b[200~ab\x1b[20")), pasted("ab"));
  KeyDecoder decoder;
  auto open = decoder.decode("\x1b[200~ab", true);
  EXPECT_EQ(describe(open.keys), pasted("ab"));
  EXPECT_TRUE(decoder.in_paste());
  decoder.end_paste();
  EXPECT_EQ(describe(decoder.decode("\r", true).keys), key("\r"));
  // max_keys stops in the middle and the rest comes next time.
  KeyDecoder batched;
  const std::string paste = "\x1b[200~" + std::string(100, 'z') + "\x1b[201~q";
  std::size_t pos = 0;
  std::string all;
  while (pos < paste.size()) {
    auto r = batched.decode(std::string_view(paste).substr(pos), true, 7);
    ASSERT_LE(r.keys.size(), 7u);
    all += describe(r.keys);
    pos += r.consumed;
  }
  EXPECT_EQ(all, pasted(std::string(100, 'z')) + key("q"));
}

TEST(KeyDecoder, StringSequencesAreReadWholeAndDropped) {
  struct Case { std::string bytes; std::string expected; };
  const std::vector<Case> cases = {
      {"a\x1b]11;rgb:1c1c/1c1c/1c1c\x1b\\b", key("a") + key("b")},   // OSC 11 colour reply, ST
      {"a\x1b]11;rgb:ffff/ffff/ffff\x07" "b", key("a") + key("b")},       // ... ended by BEL
      {"\x1bP1+r544e=787465726d\x1b\\q", key("q")},                  // DCS (XTGETTCAP reply)
      {"\x1b_Gi=1;OK\x1b\\q", key("q")},                             // APC (kitty graphics reply)
      {"\x1b^private\x1b\\q", key("q")},                             // PM
      {"\x1bXstart of string\x1b\\q", key("q")},                     // SOS
      {"\x1bP\x07still inside\x1b\\q", key("q")},                   // BEL does not end a DCS
      {"\x1b]2;no end\x1b[Aq", key(sp(0x48)) + key("q")},              // an ESC that begins a key ends it
      {"\x1b]", key("]", SHIFT)},                                     // the introducer alone: Alt+]
      {"\x1bP", key("P", SHIFT)},
      {"\x1b]11;rgb:00", ""},                                         // cut short at the timeout: dropped
  };
  for (const auto& c : cases) EXPECT_EQ(describe(decode_all(c.bytes)), c.expected) << describe({{c.bytes, 0}});

  // Across reads, however long: a 1 MB reply in 4 KB reads is dropped, and
  // each read is used up except an ESC at its end.
  KeyDecoder decoder;
  const std::string body(1 << 20, 'x');
  const std::string reply = "\x1b]52;c;" + body + "\x1b\\k";
  std::string pending;
  std::string keys;
  for (std::size_t at = 0; at < reply.size(); at += 4096) {
    pending += reply.substr(at, 4096);
    auto r = decoder.decode(pending, false);
    keys += describe(r.keys);
    pending.erase(0, r.consumed);
    ASSERT_LE(pending.size(), 1u);
  }
  keys += describe(decoder.decode(pending, true).keys);
  EXPECT_EQ(keys, key("k"));
  // An open string sequence ends when no more bytes come.
  KeyDecoder open;
  EXPECT_EQ(describe(open.decode("\x1b]11;rgb", false).keys), "");
  EXPECT_TRUE(open.in_string());
  open.decode("", true);
  EXPECT_FALSE(open.in_string());
  EXPECT_EQ(describe(open.decode("z", true).keys), key("z"));
}

TEST(KeyDecoder, EscapesInARowAreDecodedPairWiseWithoutDeepRecursion) {
  // Each ESC ESC is Alt+ESC; a million of them decode in one flat pass.
  const std::string escapes(1000001, '\x1b');
  auto r = decode_keys(escapes, true);
  EXPECT_EQ(r.consumed, escapes.size());
  ASSERT_EQ(r.keys.size(), 500001u);
  EXPECT_EQ(describe({r.keys.front()}), key("\x1b", SHIFT));
  EXPECT_EQ(describe({r.keys.back()}), key("\x1b"));
  // Before the timeout only the last ESC waits.
  auto waiting = decode_keys(escapes, false);
  EXPECT_EQ(waiting.consumed, escapes.size() - 1);
}

// Random streams of reports, text, pastes and string sequences give the
// same keys whether they come in one read or in random pieces.
TEST(KeyDecoder, RandomStreamsGiveTheSameKeysInAnyPieces) {
  const std::vector<std::string> parts = {
      "a", "Z", "\r", "\x7f", "\x1b[A", "\x1b[1;2P", "\x1b[27;2;27~", "\x1b[50:64;2;64u", "\x1b\x1b[11~",
      "\x1bOP", "\x1b[200~pa\r\nste\x1b[201~", "\x1b]11;rgb:0/0/0\x07", "\x1bP1$r0m\x1b\\", "\xe6\x97\xa5",
      "\x1b\r", "\x1b[13;5u", "\x1b[6$", "\x1b_G;OK\x1b\\"};
  std::uint32_t seed = 12345;
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  for (int round = 0; round < 300; ++round) {
    std::string stream;
    const int count = 1 + static_cast<int>(next(12));
    for (int i = 0; i < count; ++i) stream += parts[next(static_cast<std::uint32_t>(parts.size()))];
    stream += "z";   // ends in a plain key, so no timeout decides anything
    const std::string whole = describe(decode_all(stream));
    std::vector<std::string_view> pieces;
    std::size_t at = 0;
    while (at < stream.size()) {
      const std::size_t length = 1 + next(6);
      pieces.push_back(std::string_view(stream).substr(at, length));
      at += length;
    }
    EXPECT_EQ(describe(decode_pieces(pieces)), whole) << describe({{stream, 0}});
  }
}

}  // namespace
}  // namespace zolt::terminal
