// The Japanese input method switch.
#include "platform/input_method.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos.h"
#include "platform/sjis.h"

namespace zolt {

bool device_exists(const Dos& dos, const std::string& name) {
  const std::optional<ResolvedPath> path = dos.resolve(name);
  if (!path) return false;
  if (path->is_device) return true;
  const int fd = ::open(path->host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  const bool is_folder = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
  ::close(fd);
  return !is_folder;
}

InputMethodInterface set_input_method(const Dos& dos, const std::string& on_off) {
  const std::string wanted = sjis::upper_ascii(on_off);
  if (wanted != "ON" && wanted != "OFF") return InputMethodInterface::none;
  if (device_exists(dos, "ATOKF%%%")) return InputMethodInterface::atok;
  if (device_exists(dos, "MS$KANJI")) return InputMethodInterface::ms_kanji;
  return InputMethodInterface::none;
}

}  // namespace zolt
