// The window front end comes from a module of its own, which only
// ZOLT_DISPLAY=window loads: the programs themselves link none of its
// libraries.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

namespace zolt {
namespace {

std::string run(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
    ::pclose(pipe);
  }
  return out;
}

TEST(WindowModule, TheProgramsLinkNoWindowLibrariesAndTheModuleDoes) {
  for (const char* program : {"ZOLT_EXE.EXE", "ZOLT306", "COMMAND"}) {
    const std::string libraries = run(std::string("ldd '") + ZOLT_BIN_DIR + "/" + program + "' 2>&1");
    ASSERT_NE(libraries.find("libc.so"), std::string::npos) << program << ": " << libraries;
    EXPECT_EQ(libraries.find("libSDL2"), std::string::npos) << program;
    EXPECT_EQ(libraries.find("libfreetype"), std::string::npos) << program;
    EXPECT_EQ(libraries.find("libpng"), std::string::npos) << program;
  }
  const std::string module = std::string(ZOLT_BIN_DIR) + "/zolt_window.so";
  EXPECT_NE(run("ldd '" + module + "' 2>&1").find("libSDL2"), std::string::npos);
  EXPECT_NE(run("nm -D --defined-only '" + module + "' 2>&1").find("zolt_make_window_front_end"), std::string::npos);
}

}  // namespace
}  // namespace zolt
