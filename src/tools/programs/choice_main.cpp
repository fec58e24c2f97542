// CHOICE: asks for a key and returns its place as the ERRORLEVEL (see choice.h).
#include <exception>
#include <string>
#include <vector>

#include "platform/console_io.h"
#include "platform/dos.h"
#include "platform/sjis.h"
#include "tools/programs/choice.h"

int main(int argc, char** argv) {
  zolt::ignore_file_size_signal();
  try {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(zolt::sjis::from_host(argv[i]));
    if (args.size() == 1 && args[0] == "/?") {
      zolt::console_write(1, std::string(zolt::CHOICE_USAGE) + "\r\n");
      return 0;
    }
    zolt::ChoiceRequest request;
    if (const std::string error = zolt::parse_choice_arguments(args, request); !error.empty()) {
      zolt::console_write(2, error + "\r\n");
      return 255;
    }
    return zolt::run_choice(request, 0, 1);
  } catch (const std::exception& e) {
    zolt::console_write(2, std::string("CHOICE: ") + e.what() + "\r\n");
  } catch (...) {
    zolt::console_write(2, "CHOICE: internal error\r\n");
  }
  return 255;
}
