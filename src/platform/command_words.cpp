#include "platform/command_words.h"

#include "platform/sjis.h"

namespace zolt {

std::string program_word(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '@')) ++i;
  if (i < line.size() && line[i] == '"') {
    const std::size_t end = line.find('"', i + 1);
    return std::string(line.substr(i + 1, end == std::string_view::npos ? std::string_view::npos : end - i - 1));
  }
  const std::string text(line);
  std::size_t end = i;
  while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '>' && text[end] != '<' &&
         text[end] != '|')
    end += sjis::char_length(text, end);
  return text.substr(i, end - i);
}

bool names_interpreter_command(std::string_view word) {
  if (word.size() == 2 && word[1] == ':' && ((word[0] >= 'A' && word[0] <= 'Z') || (word[0] >= 'a' && word[0] <= 'z')))
    return true;
  // The name ends at a character that may follow it without a blank.
  const std::string name = sjis::upper_ascii(std::string(word.substr(0, word.find_first_of(".\\/,;=+"))));
  for (std::string_view known : INTERPRETER_COMMAND_NAMES) {
    if (name == known) return true;
  }
  return false;
}

}  // namespace zolt
