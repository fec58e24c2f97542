// The window front end comes from a module of its own, which only
// ZOLT_DISPLAY=window loads: the programs themselves link none of its
// libraries.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstdio>
#include <cstdlib>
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
  for (const char* program : {"ZOLT_EXE.EXE", "ZOLT_EXE.EXE-window", "ZOLT306", "COMMAND"}) {
    const std::string libraries = run(std::string("ldd '") + ZOLT_BIN_DIR + "/" + program + "' 2>&1");
    // ldd read the program: it names the C library, or the program has no
    // shared library at all (the launcher is linked statically).
    ASSERT_TRUE(libraries.find("libc.so") != std::string::npos ||
                libraries.find("statically linked") != std::string::npos)
        << program << ": " << libraries;
    EXPECT_EQ(libraries.find("libSDL2"), std::string::npos) << program;
    // The menu draws the picture for terminals that show images with the
    // window's fonts and PNG code; linked statically, it loads none of them,
    // and only a build without static linking (the sanitizers') shows them.
    if (std::string(program) == "ZOLT_EXE.EXE") continue;
    EXPECT_EQ(libraries.find("libfreetype"), std::string::npos) << program;
    EXPECT_EQ(libraries.find("libpng"), std::string::npos) << program;
  }
  const std::string module = std::string(ZOLT_BIN_DIR) + "/zolt_window.so";
  EXPECT_NE(run("ldd '" + module + "' 2>&1").find("libSDL2"), std::string::npos);
  EXPECT_NE(run("nm -D --defined-only '" + module + "' 2>&1").find("zolt_make_window_front_end"), std::string::npos);
}

// ZOLT_EXE.EXE is linked statically and cannot load the module: asked for
// the window, it becomes its twin beside it, which loads the module. Each
// program is copied alone into a folder of its own, so each step of the way
// shows in the line that says why the window could not be had.
TEST(WindowModule, TheStaticMenuHandsTheWindowOverToItsTwin) {
  char pattern[] = "/tmp/zolt-handover.XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  ASSERT_EQ(std::system(("mkdir '" + dir + "/c' && cp '" + ZOLT_BIN_DIR + "/ZOLT_EXE.EXE' '" + dir + "/'").c_str()), 0);
  const std::string start = "cd '" + dir + "' && env -i PATH=/usr/bin:/bin HOME='" + dir + "' ZOLT_DRIVES=C='" + dir +
                            "/c' ZOLT_DISPLAY=window SDL_VIDEODRIVER=dummy '" + dir +
                            "/ZOLT_EXE.EXE' C 'C:\\ZOLT' </dev/null 2>&1";
  const std::string alone = run(start);
  EXPECT_NE(alone.find("ZOLT_DISPLAY=window: " + dir +
                       "/ZOLT_EXE.EXE-window cannot be started (No such file or directory); using the terminal\n"),
            std::string::npos)
      << alone;
  // The twin, without the module: it was started (with the same words and
  // drives) and it is the one that says the module is missing.
  ASSERT_EQ(std::system(("cp '" + std::string(ZOLT_BIN_DIR) + "/ZOLT_EXE.EXE-window' '" + dir + "/'").c_str()), 0);
  const std::string twin = run(start);
  EXPECT_EQ(twin.find("cannot be started"), std::string::npos) << twin;
  EXPECT_NE(twin.find("ZOLT_DISPLAY=window: the window module cannot be loaded ("), std::string::npos) << twin;
  std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
}  // namespace zolt
