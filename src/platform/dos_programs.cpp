// The DOS environment on the host and the search for programs.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/dos.h"
#include "platform/dos_internal.h"
#include "platform/dos_text.h"
#include "platform/host_path_search.h"
#include "platform/sjis.h"

namespace zolt {

using namespace dos_internal;

namespace {

// The DOS PATH lives apart from the host's own PATH.
constexpr char kDosPathVariable[] = "ZOLT_DOS_PATH";

// The host variable that holds a DOS variable; nullopt for a name the host
// cannot hold.
std::optional<std::string> host_variable(const std::string& name) {
  if (name.empty() || name.find('=') != std::string::npos || name.find('\0') != std::string::npos) {
    return std::nullopt;
  }
  if (sjis::upper_ascii(name) == "PATH") return std::string(kDosPathVariable);
  return strict_utf8(name);
}

// Extensions tried for a command word without one, in this order.
constexpr const char* kProgramExtensions[] = {"", ".COM", ".EXE", ".BAT"};

bool has_extension(const std::string& word) {
  const std::vector<std::string> parts = split_dos(word);
  if (parts.empty()) return false;
  const std::string& last = parts.back();
  const std::size_t dot = last.rfind('.');
  return dot != std::string::npos && dot != 0;
}

bool is_regular(const std::string& host_path) {
  struct stat st {};
  return stat(host_path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_batch(const std::string& name) {
  return name.size() >= 4 && sjis::upper_ascii(name.substr(name.size() - 4)) == ".BAT";
}

// A file of a host folder that may be started: a plain file that is
// executable, or a batch file (which the interpreter reads).
bool startable_host_file(const std::string& host_path) {
  return is_regular(host_path) && (is_batch(host_path) || access(host_path.c_str(), X_OK) == 0);
}

}  // namespace

std::optional<std::string> Dos::get_env(const std::string& name) const {
  std::optional<std::string> variable = host_variable(name);
  if (!variable) return std::nullopt;
  const char* value = std::getenv(variable->c_str());
  if (value == nullptr) return std::nullopt;
  return sjis::from_host(value);
}

void Dos::set_env(const std::string& name, const std::string& value) {
  std::optional<std::string> variable = host_variable(name);
  if (!variable || value.find('\0') != std::string::npos) return;
  // Shift-JIS that does not convert is kept as the bytes it is; get_env
  // reads such a value back unchanged.
  std::optional<std::string> utf8 = strict_utf8(value);
  setenv(variable->c_str(), utf8 ? utf8->c_str() : value.c_str(), 1);
}

void Dos::unset_env(const std::string& name) {
  if (std::optional<std::string> variable = host_variable(name)) unsetenv(variable->c_str());
}

std::optional<std::string> Dos::find_program(const std::string& word) const {
  if (word.empty() || word.find('\0') != std::string::npos) return std::nullopt;
  const bool extension_given = has_extension(word);

  // The word in a DOS folder, as given or with each extension.
  const auto in_dos_folder = [&](const std::string& prefix) -> std::optional<std::string> {
    for (const char* extension : kProgramExtensions) {
      if (extension_given && *extension != '\0') break;
      std::optional<ResolvedPath> resolved = resolve(prefix + word + extension);
      if (resolved && !resolved->is_device && is_regular(resolved->host_path)) return resolved->host_path;
    }
    return std::nullopt;
  };

  bool has_folder = word.find(':') != std::string::npos;
  for (std::size_t pos = 0; pos < word.size();) {
    const std::size_t length = sjis::char_length(word, pos);
    if (length == 1 && (word[pos] == '\\' || word[pos] == '/')) has_folder = true;
    pos += length;
  }
  if (has_folder) return in_dos_folder("");

  if (std::optional<std::string> found = in_dos_folder("")) return found;
  if (std::optional<std::string> dos_path = get_env("PATH")) {
    std::size_t pos = 0;
    while (pos <= dos_path->size()) {
      std::size_t next = dos_path->find(';', pos);
      if (next == std::string::npos) next = dos_path->size();
      std::string folder = dos_path->substr(pos, next - pos);
      pos = next + 1;
      folder = sjis::trim(folder);
      if (folder.empty()) continue;
      if (!(ends_in_separator(folder) || folder.back() == '/' || (folder.size() == 2 && folder[1] == ':'))) {
        folder += '\\';
      }
      if (std::optional<std::string> found = in_dos_folder(folder)) return found;
    }
  }

  // The folder of this system's own programs, names matched without regard
  // to case ("deldrv.exe" finds DELDRV.EXE).
  const std::string own = own_program_folder();
  if (!own.empty()) {
    const std::vector<HostName> names = list_folder(own);
    for (const char* extension : kProgramExtensions) {
      if (extension_given && *extension != '\0') break;
      const std::string wanted = word + extension;
      const HostName* match = nullptr;
      for (const HostName& name : names) {
        if (name.dos == wanted) {
          match = &name;
          break;
        }
        if (match == nullptr && same_name(name.dos, wanted)) match = &name;
      }
      if (match != nullptr) {
        const std::string host = host_join(own, match->host);
        if (startable_host_file(host)) return host;
      }
    }
  }

  // Last the host's own search path, with the word as the host spells it
  // (and in lower case, since DOS words are often typed in capitals).
  std::optional<std::string> utf8 = strict_utf8(word);
  if (utf8) {
    std::string lower = *utf8;
    for (char& c : lower) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    // The current directory has been searched already, in DOS terms.
    for (const std::string& folder : host_path_folders()) {
      for (const std::string& name : {*utf8, lower}) {
        const std::string candidate = host_join(folder, name);
        if (startable_host_file(candidate)) return candidate;
      }
    }
  }
  return std::nullopt;
}

std::string Dos::command_interpreter() const {
  if (std::optional<std::string> comspec = get_env("COMSPEC")) {
    const std::string& value = *comspec;
    if (value.size() >= 2 && value[1] == ':') {
      // A DOS path; one that does not resolve (an unmapped drive, a missing
      // folder) falls back to the interpreter of this system below.
      if (std::optional<ResolvedPath> resolved = resolve(value)) {
        if (!resolved->is_device) return resolved->host_path;
      }
    } else if (!value.empty()) {
      // A host path, as the host holds it.
      const char* raw = std::getenv("COMSPEC");
      return raw != nullptr ? std::string(raw) : value;
    }
  }
  const std::string own = own_program_folder();
  return host_join(own.empty() ? "." : own, "COMMAND");
}

std::string own_program_path() {
  std::string buffer(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return "";
  buffer.resize(static_cast<std::size_t>(length));
  return buffer;
}

std::string own_program_folder() {
  const std::string path = own_program_path();
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace zolt
