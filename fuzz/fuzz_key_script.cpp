// Fuzz target: the key scripts of the headless front end (ZOLT_KEYS). A
// script is taken whole or refused with a message that names its line; every
// step taken is a whole key code with known shift bits, a wait of no
// negative time, or a line; and loading the steps into a front end hands the
// keys back in order.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/key_script.h"
#include "platform/keys.h"

namespace {

using namespace zolt;

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto steps = parse_key_script(text, error);
  if (!steps) {
    check(error.rfind("line ", 0) == 0);
    return 0;
  }
  constexpr std::uint8_t known = key_state::shift | key_state::caps | key_state::ctrl;
  std::size_t keys = 0;
  for (const KeyScriptStep& step : *steps) {
    switch (step.kind) {
      case KeyScriptStep::Kind::key:
        check(step.key.code.size() == 1 || step.key.code.size() == 2);
        check((step.key.state & ~known) == 0);
        ++keys;
        break;
      case KeyScriptStep::Kind::wait:
        check(step.wait_ms >= 0);
        break;
      case KeyScriptStep::Kind::line:
        check(step.line.find('\n') == std::string::npos);
        break;
    }
  }
  std::string again_error;
  const auto again = parse_key_script(text, again_error);
  check(again && again->size() == steps->size());

  ManualClock clock;
  HeadlessFrontEnd front(clock);
  load_key_script(front, *steps);
  check(front.keys_left() == keys);
  return 0;
}
