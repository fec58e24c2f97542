// The DOS runner's settings: the engine chosen by ZOLT_DOS_RUNNER (DOSBox,
// none, or a command template), the display and the time limit, and the
// filling in of a template's placeholders (see dos_runner.h). A template
// is split into words before anything is put in and is started directly,
// so no value ever reaches a shell or becomes more words.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/sjis.h"
#include "tools/dos_runner/dos_runner.h"

namespace zolt {

namespace {

// The longest time limit: a day.
constexpr long TIMEOUT_MAX = 86400;

// Splits a template at blanks; double quotes group and are removed.
std::optional<std::vector<std::string>> split_template(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, in_word = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      in_word = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word.push_back(c);
      in_word = true;
    }
  }
  if (quoted) return std::nullopt;
  if (in_word) words.push_back(word);
  return words;
}

std::string host_text(const std::string& sjis) { return sjis::to_utf8(sjis); }

}  // namespace

DosRunnerSettings DosRunnerSettings::from_environment(std::vector<std::string>& messages) {
  DosRunnerSettings s;
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  s.display = (display != nullptr && *display != '\0') || (wayland != nullptr && *wayland != '\0');
  s.timeout_seconds = s.display ? 0 : 300;
  if (const char* timeout = std::getenv("ZOLT_DOS_TIMEOUT"); timeout != nullptr && *timeout != '\0') {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(timeout, &end, 10);
    if (*end == '\0' && errno == 0 && value >= 0 && value <= TIMEOUT_MAX) {
      s.timeout_seconds = static_cast<int>(value);
    } else {
      messages.push_back("ZOLT_DOS_TIMEOUT=" + sjis::from_host(timeout) +
                         " is not a number of seconds from 0 to 86400; " +
                         (s.timeout_seconds > 0 ? "the limit stays " + std::to_string(s.timeout_seconds) + " s"
                                                : std::string("there stays no limit")));
    }
  }
  if (const char* sandbox = std::getenv("ZOLT_DOS_SANDBOX"); sandbox != nullptr && *sandbox != '\0') {
    if (std::strcmp(sandbox, "off") == 0) {
      s.sandbox = false;
    } else if (std::strcmp(sandbox, "on") != 0) {
      messages.push_back("ZOLT_DOS_SANDBOX=" + sjis::from_host(sandbox) + " is neither on nor off; the sandbox stays on");
    }
  }
  if (const char* read = std::getenv("ZOLT_DOS_SANDBOX_READ"); read != nullptr) {
    std::string folders = read;
    std::size_t start = 0;
    while (start <= folders.size()) {
      std::size_t colon = folders.find(':', start);
      if (colon == std::string::npos) colon = folders.size();
      const std::string folder = folders.substr(start, colon - start);
      if (!folder.empty() && folder[0] == '/') {
        s.sandbox_read.push_back(folder);
      } else if (!folder.empty()) {
        messages.push_back("ZOLT_DOS_SANDBOX_READ: " + sjis::from_host(folder) + " is not a full host path; left out");
      }
      start = colon + 1;
    }
  }
  const char* runner = std::getenv("ZOLT_DOS_RUNNER");
  if (runner == nullptr || *runner == '\0') return s;
  if (std::strcmp(runner, "none") == 0) {
    s.engine = Engine::none;
    return s;
  }
  auto words = split_template(runner);
  if (!words || words->empty()) {
    messages.push_back("ZOLT_DOS_RUNNER: " + sjis::from_host(runner) + " (an unclosed quote or no program)");
    s.engine = Engine::none;
    return s;
  }
  s.engine = Engine::command_template;
  s.template_words = *words;
  for (const std::string& word : s.template_words) {
    if (word.find("{conf}") != std::string::npos) s.template_runs_helper = true;
  }
  return s;
}

std::optional<std::vector<std::string>> expand_runner_template(
    const std::vector<std::string>& words, const DosRunPlan& plan, const Dos& dos,
    const DosProgram& program, std::string& error) {
  std::string args;
  for (std::size_t i = 0; i < program.raw_args.size(); ++i) {
    if (i > 0) args += " ";
    args += program.raw_args[i];
  }
  const int drive = dos.current_drive();
  std::string host_folder;
  if (auto here = dos.resolve(std::string(1, static_cast<char>('A' + drive)) + ":\\" +
                              dos.current_directory(drive))) {
    host_folder = here->host_path;
  }
  const std::vector<std::pair<std::string, std::string>> values = {
      {"conf", plan.work_folder + "/dosbox.conf"},
      {"work", plan.work_folder},
      {"work_drive", std::string(1, plan.work_letter)},
      {"drive", std::string(1, static_cast<char>('A' + drive))},
      {"folder", host_text(plan.folder_dos)},
      {"host_folder", host_folder},
      {"program", host_text(plan.program_dos)},
      {"program_host", program.host_path},
      {"args", host_text(args)},
  };
  std::vector<std::string> out;
  for (const std::string& word : words) {
    if (word == "{argv}") {
      for (const std::string& a : program.args) out.push_back(host_text(a));
      continue;
    }
    if (word == "{mounts}") {
      for (const DosRunPlan::Mount& m : plan.mounts) out.push_back(std::string(1, m.letter) + "=" + m.host_folder);
      continue;
    }
    std::string expanded;
    for (std::size_t i = 0; i < word.size();) {
      if (word.compare(i, 2, "{{") == 0 || word.compare(i, 2, "}}") == 0) {
        expanded.push_back(word[i]);
        i += 2;
        continue;
      }
      if (word[i] != '{') {
        expanded.push_back(word[i++]);
        continue;
      }
      const std::size_t close = word.find('}', i);
      if (close == std::string::npos) {
        error = "ZOLT_DOS_RUNNER: unclosed placeholder in " + sjis::from_host(word);
        return std::nullopt;
      }
      const std::string name = word.substr(i + 1, close - i - 1);
      bool known = false;
      for (const auto& [key, value] : values) {
        if (key == name) {
          expanded += value;
          known = true;
        }
      }
      if (!known) {
        error = "ZOLT_DOS_RUNNER: unknown placeholder {" + sjis::from_host(name) + "}";
        return std::nullopt;
      }
      i = close + 1;
    }
    out.push_back(expanded);
  }
  if (out.empty()) {
    error = "ZOLT_DOS_RUNNER: no program";
    return std::nullopt;
  }
  return out;
}

}  // namespace zolt
