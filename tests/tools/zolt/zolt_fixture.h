// The host tool zolt's tests: records and settings as the menu writes them,
// a settings folder C:\ZOLT on the tools' test drives, and the documents the
// tests start from.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "menu/model/data_files.h"
#include "menu/model/menu_state.h"
#include "tools/tools_fixture.h"
#include "tools/zolt/zolt_document.h"

namespace zolt::test {

inline AppRecord record(int kind, const std::string& name, const std::string& category, const std::string& directory,
                        const std::string& extension, char shortcut, std::uint16_t devices = 0) {
  AppRecord r;
  r.launch_kind = static_cast<std::int16_t>(kind);
  set_field(r.name, sizeof r.name, name);
  set_field(r.category, sizeof r.category, category);
  set_field(r.directory, sizeof r.directory, directory);
  set_field(r.extension, sizeof r.extension, extension);
  r.shortcut = shortcut;
  r.device_selection = devices;
  return r;
}

// Raw bytes into a fixed field (for text that set_field would cut).
inline void put_bytes(char* field, std::size_t width, const std::string& bytes) {
  std::string padded = bytes;
  padded.resize(width, ' ');
  std::memcpy(field, padded.data(), width);
}

// The settings of the menu's first run.
inline Settings menu_settings() {
  Settings s;
  s.workEditor = "VZ";
  s.saverMinutes = 3;
  s.externalCommands[0] = "$$E1 $$A";
  s.externalCommands[1] = "$$E1 $$C";
  s.timedLaunch = "00:0011";
  s.fastBootParameters = "ODE5S ODE5O";
  s.selectionColour = 8;
  return s;
}

inline DataTables menu_tables() {
  DataTables data;
  data.settings = menu_settings();
  return data;
}

// A valid document with a few entries, the base of the import error tables.
inline std::string base_document() {
  DataTables data = menu_tables();
  data.settings.definedDevices = 0x0001;
  data.settings.deviceNames[0] = "mouse";
  data.table[1] = record(2, "one", "", "C:\\ONE", "ONE", 'K', 1);
  data.table[2] = record(1, "two", "", "C:\\TWO", "TWO", 'L');
  return write_document(data, {});
}

// The line of the first occurrence of text in the document, 1-based.
inline int line_of(const std::string& document, const std::string& text) {
  const std::size_t at = document.find(text);
  if (at == std::string::npos) return -1;
  return 1 + static_cast<int>(std::count(document.begin(), document.begin() + static_cast<long>(at), '\n'));
}

inline std::string replaced(std::string document, const std::string& from, const std::string& to) {
  const std::size_t at = document.find(from);
  if (at == std::string::npos) return "(" + from + " not in the document)";
  return document.replace(at, from.size(), to);
}

class ZoltTool : public ::testing::Test {
 protected:
  ZoltTool() { drives.tree.mkdir("c/ZOLT"); }

  Outcome zolt(const std::vector<std::string>& args, const std::string& input = {}) const {
    return run_process(bin_program("zolt"), args, drives.env(), drives.tree.path(drives.cwd), input);
  }

  // The data files as the menu writes them.
  void write_tables(const DataTables& data, const std::string& folder = "c/ZOLT") const {
    drives.tree.write(folder + "/ZOLT_SYS.CFG", encode_settings_file(data.settings));
    drives.tree.write(folder + "/ZOLT_APL.CFG", encode_table_file(data.table));
  }
  std::string settings_file(const std::string& folder = "c/ZOLT") const {
    return drives.tree.read(folder + "/ZOLT_SYS.CFG");
  }
  std::string table_file(const std::string& folder = "c/ZOLT") const {
    return drives.tree.read(folder + "/ZOLT_APL.CFG");
  }

  // Exports C:\ZOLT, imports the document into C:\ZOLT and into a fresh
  // folder, and expects the bytes of both files back in both.
  void expect_round_trip() const {
    const std::string settings = settings_file();
    const std::string table = table_file();
    const Outcome exported = zolt({"export", "-o", drives.tree.path("doc.toml"), "C:\\ZOLT"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    const Outcome back = zolt({"import", drives.tree.path("doc.toml"), "C:\\ZOLT"});
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(settings_file(), settings);
    EXPECT_EQ(table_file(), table);
    drives.tree.mkdir("c/COPY");
    const Outcome copy = zolt({"import", drives.tree.path("doc.toml"), "C:\\COPY"});
    ASSERT_EQ(copy.status, 0) << copy.err;
    EXPECT_EQ(settings_file("c/COPY"), settings);
    EXPECT_EQ(table_file("c/COPY"), table);
  }

  ToolDrives drives;
};

}  // namespace zolt::test
