#include "tools/programs/choice.h"

#include "platform/console_io.h"
#include "platform/console_keys.h"
#include "platform/sjis.h"

namespace zolt {

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string unquoted(const std::string& s) {
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
  return s;
}

constexpr const char* kBadChoices = "CHOICE: invalid choice switch syntax. Expected form: /C[:]choices";
constexpr const char* kBadTimeout = "CHOICE: Incorrect timeout syntax.  Expected form Tc,nn or T:c,nn";

}  // namespace

std::string parse_choice_arguments(const std::vector<std::string>& args, ChoiceRequest& request) {
  request = ChoiceRequest{};
  std::vector<std::string> words;
  for (const std::string& arg : args) {
    if (arg.size() < 2 || arg[0] != '/') {
      words.push_back(unquoted(arg));
      continue;
    }
    const char s = upper(arg[1]);
    std::string value = arg.substr(2);
    if ((s == 'C' || s == 'T') && !value.empty() && value[0] == ':') value.erase(0, 1);
    if (s == 'C') {
      // Single-byte keys, each once.
      if (value.empty()) return kBadChoices;
      for (std::size_t i = 0; i < value.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(value[i]);
        if (sjis::is_lead(c) || c < 0x21 || c == '/') return kBadChoices;
      }
      request.keys = value;
    } else if (s == 'N' && value.empty()) {
      request.show_keys = false;
    } else if (s == 'S' && value.empty()) {
      request.case_sensitive = true;
    } else if (s == 'T') {
      // c,nn with nn of one or two digits.
      if (value.size() < 3 || value[1] != ',' || value.size() > 4 ||
          value.find_first_not_of("0123456789", 2) != std::string::npos) {
        return kBadTimeout;
      }
      request.default_key = value[0];
      request.timeout_seconds = std::stoi(value.substr(2));
    } else {
      return "Invalid switch - " + arg;
    }
  }
  for (const std::string& w : words) request.text += (request.text.empty() ? "" : " ") + w;
  if (request.default_key != 0 && choice_index(request, request.default_key) == 0) {
    return "CHOICE: Timeout default not in specified (or default) choices.";
  }
  return "";
}

std::string choice_prompt(const ChoiceRequest& request) {
  std::string prompt = request.text;
  if (!request.show_keys) return prompt;
  prompt += "[";
  for (std::size_t i = 0; i < request.keys.size(); ++i) {
    if (i > 0) prompt += ",";
    prompt += request.case_sensitive ? request.keys[i] : upper(request.keys[i]);
  }
  return prompt + "]?";
}

int choice_index(const ChoiceRequest& request, char key) {
  for (std::size_t i = 0; i < request.keys.size(); ++i) {
    const char k = request.keys[i];
    if (request.case_sensitive ? k == key : upper(k) == upper(key)) return static_cast<int>(i) + 1;
  }
  return 0;
}

int run_choice(const ChoiceRequest& request, int in_fd, int out_fd) {
  console_write(out_fd, choice_prompt(request));
  const bool terminal = console_is_terminal(in_fd);
  for (;;) {
    const ConsoleKey key = console_read_char(in_fd, request.timeout_seconds < 0 ? -1 : request.timeout_seconds * 1000);
    char pressed = 0;
    if (key.kind == ConsoleKey::Kind::key) {
      if (key.text.size() != 1) {
        console_control(out_fd, "\a");
        continue;
      }
      pressed = key.text[0];
      // The line ends of keys read from a file or a pipe are no keys.
      if (!terminal && (pressed == '\r' || pressed == '\n')) continue;
    } else if (request.default_key != 0) {
      // No key in time (or none can come): the default.
      pressed = request.default_key;
    } else {
      console_write(out_fd, "\r\n");
      return 255;
    }
    const int index = choice_index(request, pressed);
    if (index == 0) {
      console_control(out_fd, "\a");
      continue;
    }
    const char shown = request.keys[static_cast<std::size_t>(index - 1)];
    console_write(out_fd, std::string(1, request.case_sensitive ? shown : upper(shown)) + "\r\n");
    return index;
  }
}

}  // namespace zolt
