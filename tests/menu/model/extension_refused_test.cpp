// The test of an extension.
#include <gtest/gtest.h>

#include <string>

#include "menu/menu_fixture.h"
#include "menu/model/extension_refused.h"
#include "menu/model/menu_state.h"

namespace zolt {
namespace {

using ExtensionRefused = test::MenuTest;

TEST_F(ExtensionRefused, Table) {
  const struct {
    std::string extension;
    std::string startup_extension;
    int refused;
  } cases[] = {
      {"SYS", "TMP", 1},  {"bat", "TMP", 1},   {" Exe ", "TMP", 1}, {"com", "TMP", 1},  {"TMP", "TMP", 1},
      {"tmp", "TMP", 1},  {"TMP", " tmp", 1},  {"TMP", "ZZZ", 0},   {"ZZZ", "ZZZ", 1},  {"A.B", "TMP", 1},
      {"*", "TMP", 1},    {"1:2", "TMP", 1},   {"A?", "TMP", 1},    {"\\", "TMP", 1},   {"/", "TMP", 1},
      {",", "TMP", 1},    {"+", "TMP", 1},     {"=", "TMP", 1},     {">", "TMP", 1},    {"<", "TMP", 1},
      {"io1", "TMP", 0},  {"", "TMP", 0},      {"   ", "TMP", 0},    {"SY", "TMP", 0},   {"SYSX", "TMP", 0},
      // 表 and ソ have the second byte 5Ch, the folder separator.
      {"表", "TMP", 0},   {"ソA", "TMP", 0},   {"表\\", "TMP", 1},
  };
  for (const auto& c : cases) {
    state().startupExtension = c.startup_extension;
    EXPECT_EQ(extension_refused(state(), c.extension), c.refused) << c.extension << " / " << c.startup_extension;
  }
}

}  // namespace
}  // namespace zolt
