// The menu program's command line and the file locations built from it.
//
// - No command-line word: the settings directory is "\" (the root of the
//   current drive) and the hand-over drive is the current drive.
#include "menu/model/command_line.h"

#include "platform/dos_text.h"
#include "platform/sjis.h"

namespace zolt {

namespace {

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

// Step 1: leading blanks removed, the letters a-z in upper case (the second
// byte of a double-byte character is never changed), one blank in front and
// a NUL at the end.
std::string prepared_line(std::string_view raw) {
  std::size_t start = 0;
  while (start < raw.size() && raw[start] == ' ') ++start;
  std::string line = " " + std::string(raw.substr(start));
  for (std::size_t i = 0; i < line.size();) {
    const std::size_t n = char_len(line, i);
    if (n == 1 && line[i] >= 'a' && line[i] <= 'z') line[i] = static_cast<char>(line[i] - 'a' + 'A');
    i += n;
  }
  line.push_back('\0');
  return line;
}

std::string settings_directory(const CommandWords& words) {
  // A double-byte character whose second byte is 5Ch does not end in "\".
  return with_separator(sjis::trim(command_word(words, 2)));
}

std::string handover_drive(const CommandWords& words, int current_drive) {
  const std::string word = sjis::trim(command_word(words, 1));
  if (word.empty()) {
    // Started without any word: the current drive is the one the launcher
    // would have passed.
    return std::string(1, static_cast<char>('A' + current_drive));
  }
  return word.substr(0, sjis::char_length(word, 0));
}

}  // namespace

CommandWords parse_command_line(std::string_view raw) {
  const std::string line = prepared_line(raw);
  CommandWords words(MAX_COMMAND_WORDS + 1);
  std::size_t w = 0;
  auto append = [&](std::string_view piece) {
    if (w <= MAX_COMMAND_WORDS) words[w].append(piece);
  };
  std::size_t pos = 0;
  const std::string_view text(line);
  while (pos < text.size() && w <= MAX_COMMAND_WORDS) {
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
        if (w <= MAX_COMMAND_WORDS && !words[w].empty()) ++w;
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

std::string command_word(const CommandWords& words, int n) {
  if (n < 1 || static_cast<std::size_t>(n) >= words.size()) return "";
  return words[static_cast<std::size_t>(n)];
}

std::string data_file_path(const CommandWords& words, int current_drive, std::string_view startup_extension,
                           FileKind kind) {
  const std::string extension(startup_extension);
  std::string path;
  if (kind == FILE_SETTINGS) {
    path = settings_directory(words) + "ZOLT_SYS.CFG";
  } else if (kind == FILE_TABLE) {
    path = settings_directory(words) + "ZOLT_APL.CFG";
  } else if (kind == FILE_HANDOVER_BATCH) {
    path = handover_drive(words, current_drive) + ":\\ZOLT_BAT.BAT";
  } else if (kind == FILE_DEVICE_LIST) {
    path = handover_drive(words, current_drive) + ":\\ZOLT_DEV.CFG";
  } else if (kind == FILE_TEMP_AUTOEXEC) {
    path = handover_drive(words, current_drive) + ":\\AUTOEXEC." + extension;
  } else if (kind == FILE_TEMP_CONFIG) {
    path = handover_drive(words, current_drive) + ":\\CONFIG." + extension;
  } else if (kind >= FILE_DEVICE_FIRST && kind <= FILE_DEVICE_FIRST + 15) {
    const std::string digits = "0" + std::to_string(kind - 5);
    path = settings_directory(words) + "ZOLT_DEV.C" + digits.substr(digits.size() - 2);
  } else {
    return "";
  }
  return sjis::trim(sjis::upper_ascii(path));
}

}  // namespace zolt
