// CHOICE: asks for a key and returns its place as the ERRORLEVEL (see choice.h).
#include "platform/console_io.h"
#include "tools/programs/choice.h"
#include "tools/programs/dos_tool.h"

int main(int argc, char** argv) {
  return zolt::run_dos_tool(argc, argv, "CHOICE", zolt::CHOICE_USAGE, 255, [](const std::vector<std::string>& args) {
    zolt::ChoiceRequest request;
    if (const std::string error = zolt::parse_choice_arguments(args, request); !error.empty()) {
      zolt::console_write(2, error + "\r\n");
      return 255;
    }
    return zolt::run_choice(request, 0, 1);
  });
}
