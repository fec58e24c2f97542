// The host PATH search: absolute folders only, plain executable files only,
// the first hit in PATH order, a name with "/" taken as the path it is.
#include "platform/host_path_search.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "temp_drives.h"

namespace zolt {
namespace {

class HostPathSearch : public ::testing::Test {
 protected:
  HostPathSearch() : saved_({"PATH"}) {
    std::string pattern = (std::filesystem::temp_directory_path() / "zolt_host_path_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
  }
  ~HostPathSearch() override {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  std::string file(const std::string& rel, mode_t mode) {
    const std::string path = root_ + "/" + rel;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "#!/bin/sh\n";
    ::chmod(path.c_str(), mode);
    return path;
  }
  std::string root_;
  test::SavedProcessState saved_;
};

TEST_F(HostPathSearch, FirstPlainExecutableAlongAbsoluteFolders) {
  file("plain/tool", 0644);              // not executable
  std::filesystem::create_directories(root_ + "/folder/tool");   // a folder by that name
  file("rel/tool", 0755);                // found only through a relative entry
  const std::string first = file("first/tool", 0755);
  file("second/tool", 0755);
  ASSERT_EQ(::chdir(root_.c_str()), 0);
  const std::string path = ":rel:" + root_ + "/plain:" + root_ + "/folder:" + root_ + "/first/:" + root_ + "/second";
  setenv("PATH", path.c_str(), 1);

  EXPECT_EQ(host_path_folders(),
            (std::vector<std::string>{root_ + "/plain", root_ + "/folder", root_ + "/first/", root_ + "/second"}));
  EXPECT_EQ(find_on_host_path("tool"), first);
  EXPECT_EQ(find_on_host_path("missing"), std::nullopt);
  EXPECT_EQ(find_on_host_path(""), std::nullopt);
  // With a "/", no search: the path itself, when it can be started.
  EXPECT_EQ(find_on_host_path("rel/tool"), "rel/tool");
  EXPECT_EQ(find_on_host_path(root_ + "/plain/tool"), std::nullopt);
  EXPECT_EQ(find_on_host_path(root_ + "/folder/tool"), std::nullopt);

  setenv("PATH", "", 1);
  EXPECT_EQ(find_on_host_path("tool"), std::nullopt);
  unsetenv("PATH");
  EXPECT_EQ(host_path_folders(), (std::vector<std::string>{"/usr/local/bin", "/usr/bin", "/bin"}));
  EXPECT_EQ(find_on_host_path("sh").has_value(), true);
}

}  // namespace
}  // namespace zolt
