// The application table and settings files (ZOLT_APL.CFG, ZOLT_SYS.CFG), the
// menu program's command line, the file locations and the entry numbers.
//
// Decisions on damaged or unusual input, all of which load to defined values:
// - ZOLT_SYS.CFG with fewer than 37 lines: the missing lines count as empty
//   lines (text values empty, numbers 0); lines after the 37th are ignored.
// - A number line is read as a decimal number: blanks, an optional sign and
//   digits; whatever follows the digits is ignored, and a line without digits
//   reads as 0. saverMinutes is kept within 0..32767 (a negative idle time has
//   no meaning, so it reads as 0 = never); definedDevices is taken modulo
//   65536 (a 16-bit mask, so -1 and 65535 both mean all 16 devices);
//   selectionColour and monochrome take the non-negative remainder, so a
//   negative colour never reaches the screen.
// - A text value is cut to its width in bytes; a double-byte character that
//   the cut would split is dropped whole (so the value may be one byte
//   shorter than the width).
// - ZOLT_APL.CFG shorter than 100 records: every record that is not wholly in
//   the file loads as an empty entry; bytes after record 100 are ignored.
// - A record whose launch class is 1 (ZOL launch) keeps its launch kind as it
//   is (9 and 13 stay 9 and 13); only its device selection becomes 0. Every
//   reader takes the class from the two low bits and the other system from
//   bit 2.
// - A file that exists but cannot be read, or cannot be seen (a folder that
//   cannot be listed, a link that leads nowhere or out of the drive, a search
//   the host refuses): load_tables returns LOAD_UNREADABLE and names the file
//   in MenuState::unreadable_file; the caller ends without writing anything.
// - A missing file does not stop the other from loading: load_tables reads
//   every requested file that is there and names the missing ones in
//   MenuState::missing_files.
// - A damaged file (a table that is not 9,600 bytes, settings that are not 37
//   lines) loads as described above; before the first save replaces it, its
//   bytes are kept beside it as ZOLT_APL.BAK / ZOLT_SYS.BAK (one copy,
//   replaced atomically) and row 25 says so once. When the copy cannot be
//   written, the damaged file is not replaced either.
// - A file that cannot be written: the old file stays whole (it is replaced
//   atomically), row 25 names the cause and the path until a key is pressed,
//   the row is then restored, and save_tables returns non-zero. A settings
//   folder that does not exist is named once for every file it stops.
// - Saving both files writes and flushes both new files before the first is
//   renamed over its old one.
// - No command-line word: the settings directory is "\" (the root of the
//   current drive) and the hand-over drive is the current drive.
// - Saving writes a line feed or an end-of-file mark (1Ah) inside a text
//   value as a blank, so the file always keeps its 37 lines (neither can come
//   from a loaded file; a lone carriage return is kept and reads back).
#include "menu/core/data_files.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <vector>

#include "menu/core/menu_state.h"
#include "menu/core/probing.h"
#include "menu/core/write_failure.h"
#include "menu/ui/keys.h"
#include "menu/ui/sound.h"
#include "platform/dos_text.h"
#include "platform/sjis.h"

namespace zolt {

namespace {

inline constexpr int MAX_WORDS = 20;
inline constexpr int SETTINGS_LINES = 37;
inline constexpr std::size_t RECORD_SIZE = sizeof(AppRecord);

// The length of the character at pos: 2 for a lead byte followed by a byte
// that can be a second byte (40h-7Eh, 80h-FCh), else 1. The NUL that ends the
// command line is never taken as a second byte.
std::size_t char_len(std::string_view s, std::size_t pos) {
  if (sjis::is_lead(static_cast<unsigned char>(s[pos])) && pos + 1 < s.size()) {
    const auto t = static_cast<unsigned char>(s[pos + 1]);
    if ((t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFC)) return 2;
  }
  return 1;
}

bool is_separator(char c) {
  return c == ' ' || c == '\t' || c == ',' || c == ';';
}

// Steps 1 to 3 of the command-line reading: the words, word 0 empty.
std::vector<std::string> parse_command_line(const std::string& raw) {
  std::size_t start = 0;
  while (start < raw.size() && raw[start] == ' ') ++start;
  // Upper case for the letters a-z; the second byte of a double-byte
  // character is never changed.
  std::string line = " " + raw.substr(start);
  for (std::size_t i = 0; i < line.size();) {
    const std::size_t n = char_len(line, i);
    if (n == 1 && line[i] >= 'a' && line[i] <= 'z') line[i] = static_cast<char>(line[i] - 'a' + 'A');
    i += n;
  }
  line.push_back('\0');

  std::vector<std::string> words(MAX_WORDS + 1);
  std::size_t w = 0;
  auto append = [&](std::string_view piece) {
    if (w <= MAX_WORDS) words[w].append(piece);
  };
  std::size_t pos = 0;
  const std::string_view text(line);
  while (pos < text.size() && w <= MAX_WORDS) {
    const std::size_t len = char_len(text, pos);
    if (len == 2) {
      append(text.substr(pos, 2));
      pos += 2;
      continue;
    }
    const char c = text[pos];
    switch (c) {
      case '"': {
        // Up to the next double quote; a quote left open runs to the end of
        // the line.
        ++pos;
        while (pos < text.size() && text[pos] != '"' && text[pos] != '\0') {
          const std::size_t n = char_len(text, pos);
          append(text.substr(pos, n));
          pos += n;
        }
        if (pos < text.size() && text[pos] == '"') ++pos;
        break;
      }
      case '\'':
        // The next character as it is; an apostrophe at the very end is
        // dropped.
        ++pos;
        if (pos < text.size() && text[pos] != '\0') {
          const std::size_t n = char_len(text, pos);
          append(text.substr(pos, n));
          pos += n;
        }
        break;
      case ' ':
      case '\t':
      case ',':
      case ';':
        while (pos < text.size() && is_separator(text[pos])) ++pos;
        ++w;
        break;
      case '/':
      case '-':
        if (w <= MAX_WORDS && !words[w].empty()) ++w;
        append("\x1b");
        ++pos;
        break;
      case '\0':
      case '<':
      case '>':
      case '|':
        ++w;
        pos = text.size();
        break;
      default:
        append(text.substr(pos, 1));
        ++pos;
        break;
    }
  }
  return words;
}

std::string settings_directory(MenuState& state) {
  // A double-byte character whose second byte is 5Ch does not end in "\".
  return with_separator(trim(command_argument(state, 2)));
}

std::string handover_drive(MenuState& state) {
  const std::string word = trim(command_argument(state, 1));
  if (word.empty()) {
    // Started without any word: the current drive is the one the launcher
    // would have passed.
    return std::string(1, static_cast<char>('A' + state.host.dos.current_drive()));
  }
  return word.substr(0, sjis::char_length(word, 0));
}

// -- ZOLT_SYS.CFG ------------------------------------------------------------

struct SettingLine {
  std::string* text = nullptr;   // a text line, or
  int* number = nullptr;         // a number line
  std::size_t width = 0;
};

std::vector<SettingLine> setting_lines(Settings& s) {
  std::vector<SettingLine> lines;
  lines.reserve(SETTINGS_LINES);
  auto text = [&](std::string& v, std::size_t width) { lines.push_back({&v, nullptr, width}); };
  auto number = [&](int& v) { lines.push_back({nullptr, &v, 0}); };
  text(s.workEditor, 30);
  text(s.configEditor, 30);
  text(s.filer, 30);
  text(s.externalSaver, 30);
  number(s.saverMinutes);
  text(s.otherSystemExtension, 3);
  for (auto& c : s.externalCommands) text(c, 30);
  text(s.timedLaunch, 7);
  for (auto& d : s.deviceNames) text(d, 26);
  number(s.definedDevices);
  text(s.fastBootParameters, 30);
  number(s.selectionColour);
  number(s.monochrome);
  return lines;
}

// A decimal number: blanks, an optional sign, digits; the rest is ignored.
// The magnitude saturates far beyond any 16-bit value.
long long read_number(const std::string& line) {
  const std::string t = trim(line);
  std::size_t i = 0;
  while (i < t.size() && (t[i] == '\t' || t[i] == ' ')) ++i;
  bool negative = false;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) {
    negative = t[i] == '-';
    ++i;
  }
  long long value = 0;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
    value = std::min(value * 10 + (t[i] - '0'), 1'000'000'000'000LL);
  }
  return negative ? -value : value;
}

int non_negative_remainder(long long value, int divisor) {
  return static_cast<int>(((value % divisor) + divisor) % divisor);
}

void read_settings(Settings& settings, std::vector<std::string> lines) {
  lines.resize(SETTINGS_LINES);
  const std::vector<SettingLine> fields = setting_lines(settings);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].text) {
      *fields[i].text = sjis::cut(trim(lines[i]), fields[i].width);
    }
  }
  settings.saverMinutes = static_cast<int>(std::clamp(read_number(lines[4]), 0LL, 32767LL));
  settings.definedDevices = non_negative_remainder(read_number(lines[33]), 65536);
  settings.selectionColour = non_negative_remainder(read_number(lines[35]), 16);
  settings.monochrome = non_negative_remainder(read_number(lines[36]), 2);
}

std::string number_line(int value) {
  // " 3 " for 3, "-3 " for -3.
  return (value < 0 ? "" : " ") + std::to_string(value) + " ";
}

std::string settings_file_bytes(Settings settings) {
  // The remainders keep the sign of the value, as the file has always held.
  settings.selectionColour %= 16;
  settings.monochrome %= 2;
  // The 16-bit mask as the 16-bit signed number the file holds.
  settings.definedDevices = static_cast<std::int16_t>(static_cast<std::uint16_t>(settings.definedDevices));
  std::string out;
  for (const SettingLine& line : setting_lines(settings)) {
    if (line.text) {
      std::string value = sjis::cut(*line.text, line.width);
      for (char& c : value) {
        if (c == '\n' || c == '\x1a') c = ' ';
      }
      out += value;
    } else {
      out += number_line(*line.number);
    }
    out += "\r\n";
  }
  return out;
}

// -- ZOLT_APL.CFG ------------------------------------------------------------

AppRecord decode_record(std::string_view bytes) {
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

void upper_field(char* field, std::size_t width) {
  const std::string upper = sjis::upper_ascii(std::string_view(field, width));
  std::memcpy(field, upper.data(), std::min(width, upper.size()));
}

void normalise_record(AppRecord& r, int definedDevices, std::string& shortcut_map) {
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

std::string table_file_bytes(const AppTable& table) {
  std::string out;
  out.reserve(RECORD_SIZE * APP_COUNT);
  for (int n = 1; n <= APP_COUNT; ++n) encode_record(table[static_cast<std::size_t>(n)], out);
  return out;
}

// -- a file that cannot be written ---------------------------------------------

// The path as it fits into width bytes: whole, or "..." and its tail.
std::string fitted_path(const std::string& path, std::size_t width) {
  if (path.size() <= width) return path;
  std::size_t start = path.size() - (width - 3);
  while (start < path.size() && sjis::is_trail_at(path, start)) ++start;
  return "..." + path.substr(start);
}

// Shows message on row 25 until a key is pressed (with the error beep when
// beep is set), then gives the row, the cursor and the colour back as they
// were, so that every caller's screen stays whole.
void show_bottom_message(MenuState& state, const std::string& message, bool beep) {
  Screen& screen = state.host.screen;
  std::array<TextCell, TEXT_COLS> saved{};
  for (int c = 1; c <= TEXT_COLS; ++c) saved[static_cast<std::size_t>(c - 1)] = screen.cell(TEXT_ROWS, c);
  const int row = screen.cursor_row();
  const int col = screen.cursor_col();
  const int colour = screen.text_colour();

  if (beep) error_beep(state);
  screen.set_text_colour(7);
  screen.locate(TEXT_ROWS, 1);
  screen.print(sjis::pad(sjis::cut(message, TEXT_COLS), TEXT_COLS));
  wait_key(state);

  for (int c = 1; c <= TEXT_COLS; ++c) {
    const TextCell& cell = saved[static_cast<std::size_t>(c - 1)];
    screen.set_text_colour(cell.colour);
    screen.locate(TEXT_ROWS, c);
    if (cell.part == CellPart::lead && c < TEXT_COLS) {
      const char pair[2] = {static_cast<char>(cell.byte), static_cast<char>(saved[static_cast<std::size_t>(c)].byte)};
      screen.print(std::string_view(pair, 2));
      ++c;
    } else if (cell.part == CellPart::single) {
      const char one = static_cast<char>(cell.byte);
      screen.print(std::string_view(&one, 1));
    } else {
      screen.print(" ");
    }
  }
  screen.set_text_colour(colour);
  screen.locate(row, col);
}

const std::string HIT_ANY_KEY = " Hit Any Key.";

// head + the path (shortened in front when it must be) + " Hit Any Key.",
// within one row.
std::string message_with_path(const std::string& head, const std::string& path) {
  const std::size_t room = TEXT_COLS > head.size() + HIT_ANY_KEY.size() ? TEXT_COLS - head.size() - HIT_ANY_KEY.size() : 4;
  return head + fitted_path(path, room) + HIT_ANY_KEY;
}

// The folder part of a path, with its last "\".
std::string folder_of(const std::string& path) {
  const std::size_t last = last_separator(path);
  return last == std::string::npos ? path : path.substr(0, last + 1);
}

void show_write_failure(MenuState& state, const std::string& path, int error, bool existed) {
  const std::string head = "保存できません(" + write_failure_words(classify_write_failure(state.host.dos, path, error)) + ")" +
                           (existed ? "元のまま" : "") + ": ";
  show_bottom_message(state, message_with_path(head, path), true);
}

// One data file in a save.
struct SaveItem {
  int bit = 0;                 // TABLES_SETTINGS or TABLES_APPS
  std::string path;
  std::string bytes;
  bool existed = false;
  int error = dos_error::none;
  StagedFile staged;
};

// ZOLT_SYS.CFG -> ZOLT_SYS.BAK.
std::string backup_path(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  return (dot == std::string::npos ? path : path.substr(0, dot)) + ".BAK";
}

// Keeps a damaged file's original bytes as .BAK before it is replaced; the
// file itself is not replaced when that fails.
void keep_damaged_original(MenuState& state, SaveItem& item) {
  if ((state.damaged_files & item.bit) == 0) return;
  const std::string& original =
      item.bit == TABLES_SETTINGS ? state.damaged_settings_bytes : state.damaged_table_bytes;
  const std::string backup = backup_path(item.path);
  item.error = state.host.dos.replace_file(backup, original);
  if (item.error != dos_error::none) return;
  state.damaged_files &= ~item.bit;
  (item.bit == TABLES_SETTINGS ? state.damaged_settings_bytes : state.damaged_table_bytes).clear();
  show_bottom_message(state, message_with_path("壊れていた元のファイルを残しました: ", backup), false);
}

}  // namespace

std::string trim(const std::string& s) {
  return sjis::trim(s);
}

std::string command_argument(MenuState& state, int n) {
  if (!state.command_line_parsed) {
    state.command_line_words = parse_command_line(state.raw_command_line);
    state.command_line_parsed = true;
  }
  if (n < 1 || static_cast<std::size_t>(n) >= state.command_line_words.size()) return "";
  return state.command_line_words[static_cast<std::size_t>(n)];
}

std::string build_path(MenuState& state, FileKind kind) {
  std::string path;
  if (kind == FILE_SETTINGS) {
    path = settings_directory(state) + "ZOLT_SYS.CFG";
  } else if (kind == FILE_TABLE) {
    path = settings_directory(state) + "ZOLT_APL.CFG";
  } else if (kind == FILE_HANDOVER_BATCH) {
    path = handover_drive(state) + ":\\ZOLT_BAT.BAT";
  } else if (kind == FILE_DEVICE_LIST) {
    path = handover_drive(state) + ":\\ZOLT_DEV.CFG";
  } else if (kind == FILE_TEMP_AUTOEXEC) {
    path = handover_drive(state) + ":\\AUTOEXEC." + state.startupExtension;
  } else if (kind == FILE_TEMP_CONFIG) {
    path = handover_drive(state) + ":\\CONFIG." + state.startupExtension;
  } else if (kind >= FILE_DEVICE_FIRST && kind <= FILE_DEVICE_FIRST + 15) {
    const std::string digits = "0" + std::to_string(kind - 5);
    path = settings_directory(state) + "ZOLT_DEV.C" + digits.substr(digits.size() - 2);
  } else {
    return "";
  }
  return trim(sjis::upper_ascii(path));
}

int entry_number(int page, int row) {
  return (page - 1) * 10 + row;
}

int page_of(int n) {
  return n >= 1 ? (n - 1) / 10 + 1 : 0;
}

int row_of(int n) {
  return n >= 1 ? (n - 1) % 10 + 1 : 0;
}

int load_tables(MenuState& state, int mask) {
  Dos& dos = state.host.dos;
  state.table[0] = AppRecord();
  state.unreadable_file.clear();
  state.missing_files = 0;
  // Exists but cannot be seen or read: named, and nothing else is done.
  const auto unreadable = [&](const std::string& path) {
    state.unreadable_file = path;
    return LOAD_UNREADABLE;
  };
  if (mask & TABLES_SETTINGS) {
    const std::string path = build_path(state, FILE_SETTINGS);
    const Presence presence = data_file_presence(dos, path);
    if (presence == Presence::unreadable) return unreadable(path);
    if (presence == Presence::missing) {
      state.missing_files |= TABLES_SETTINGS;
    } else {
      std::string bytes;
      if (dos.read_file(path, bytes) != dos_error::none) return unreadable(path);
      std::vector<std::string> lines = text_lines(bytes);
      if (lines.size() != SETTINGS_LINES) {
        state.damaged_files |= TABLES_SETTINGS;
        state.damaged_settings_bytes = bytes;
      }
      read_settings(state.settings, std::move(lines));
    }
  }
  if (mask & TABLES_APPS) {
    const std::string path = build_path(state, FILE_TABLE);
    const Presence presence = data_file_presence(dos, path);
    if (presence == Presence::unreadable) return unreadable(path);
    if (presence == Presence::missing) {
      state.missing_files |= TABLES_APPS;
    } else {
      std::string bytes;
      if (dos.read_file(path, bytes) != dos_error::none) return unreadable(path);
      if (bytes.size() != RECORD_SIZE * APP_COUNT) {
        state.damaged_files |= TABLES_APPS;
        state.damaged_table_bytes = bytes;
      }
      state.shortcut_map.resize(26, '0');
      for (int n = 1; n <= APP_COUNT; ++n) {
        const std::size_t offset = RECORD_SIZE * static_cast<std::size_t>(n - 1);
        AppRecord& r = state.table[static_cast<std::size_t>(n)];
        if (offset + RECORD_SIZE <= bytes.size()) {
          r = decode_record(std::string_view(bytes).substr(offset, RECORD_SIZE));
          normalise_record(r, state.settings.definedDevices, state.shortcut_map);
        } else {
          r = AppRecord();
        }
      }
    }
  }
  return state.missing_files != 0 ? LOAD_MISSING : LOAD_DONE;
}

int save_tables(MenuState& state, int mask) {
  Dos& dos = state.host.dos;
  std::vector<SaveItem> items;
  const auto add = [&](int bit, FileKind kind, std::string bytes) {
    SaveItem& item = items.emplace_back();
    item.bit = bit;
    item.path = build_path(state, kind);
    item.bytes = std::move(bytes);
  };
  if (mask & TABLES_SETTINGS) add(TABLES_SETTINGS, FILE_SETTINGS, settings_file_bytes(state.settings));
  if (mask & TABLES_APPS) add(TABLES_APPS, FILE_TABLE, table_file_bytes(state.table));
  // Every new file written and flushed before the first one is put in place.
  for (SaveItem& item : items) {
    std::uint8_t attributes = 0;
    item.existed = dos.get_attributes(item.path, attributes) == dos_error::none &&
                   (attributes & dos_attr::directory) == 0;   // a file that stays as it was
    keep_damaged_original(state, item);
    if (item.error == dos_error::none) item.error = dos.stage_replacement(item.path, item.bytes, item.staged);
  }
  // The renames one right after the other; the folders are flushed after.
  for (SaveItem& item : items) {
    if (item.error == dos_error::none) item.error = dos.commit_replacement(item.staged, false);
  }
  for (const SaveItem& item : items) {
    if (item.error == dos_error::none) dos.sync_replacement_folder(item.staged);
  }

  // What failed, told once each; a missing settings folder once for all.
  int result = 0;
  bool folder_told = false;
  for (SaveItem& item : items) {
    if (item.error == dos_error::none) continue;
    result = 1;
    const std::string folder = folder_of(item.path);
    const bool folder_missing = item.error == dos_error::path_not_found && folder.size() > 3 &&
                                data_file_presence(dos, folder.substr(0, folder.size() - 1)) == Presence::missing;
    if (folder_missing) {
      if (!folder_told) {
        show_bottom_message(state, message_with_path("保存できません(ディレクトリがありません): ", folder), true);
      }
      folder_told = true;
      continue;
    }
    show_write_failure(state, item.path, item.error, item.existed);
  }
  return result;
}

std::vector<std::string> remove_stale_files(MenuState& state) {
  std::vector<std::string> stayed;
  for (int kind = FILE_HANDOVER_BATCH; kind <= FILE_TEMP_CONFIG; ++kind) {
    const std::string path = build_path(state, kind);
    if (file_exists(state.host.dos, path, EXISTS_ANY) && state.host.dos.delete_file(path) != dos_error::none) {
      stayed.push_back(path);
    }
  }
  return stayed;
}

void remove_save_leftovers(MenuState& state) {
  for (const FileKind kind : {FILE_SETTINGS, FILE_TABLE}) {
    const std::string path = build_path(state, kind);
    state.host.dos.remove_stale_replacements(path);
    state.host.dos.remove_stale_replacements(backup_path(path));
  }
}

std::string encode_settings_file(const Settings& settings) {
  return settings_file_bytes(settings);
}

std::string encode_table_file(const AppTable& table) {
  return table_file_bytes(table);
}

AppRecord decode_table_record(std::string_view bytes) {
  return decode_record(bytes);
}

void normalise_table_record(AppRecord& record, int definedDevices, std::string& shortcut_map) {
  normalise_record(record, definedDevices, shortcut_map);
}

}  // namespace zolt
