// A settings folder of the drive map as the menu program sees it, for the
// host tool zolt: the menu's own state, file locations, load and file
// formats, without the menu running.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "menu/model/menu_state.h"
#include "menu/model/write_failure.h"
#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/headless.h"
#include "platform/host.h"
#include "platform/processes.h"
#include "tools/zolt/zolt_document.h"

namespace zolt {

class SettingsFolder {
 public:
  // folder: the settings folder as a DOS path in Shift-JIS; empty = the
  // menu's default (the variable ZOLT as the launcher reads it, else the root
  // of the current drive). It reaches the menu's command-line reading as the
  // launcher passes it, so every file is the one the menu would use.
  SettingsFolder(Dos& dos, const std::string& folder);

  MenuState& state() { return state_; }
  Dos& dos() { return dos_; }
  // The settings directory as the menu forms it ("C:\ZOLT\"), and the paths.
  std::string directory();
  std::string settings_path();
  std::string table_path();

  // load_tables (3), as the menu's start-up does. False after a message on
  // err (files missing or unreadable).
  bool load(std::ostream& err);
  DataTables tables() const;

  // Replaces the requested files (TABLES_SETTINGS, TABLES_APPS) with the
  // menu's own save, both or neither: both staged and flushed, then put in
  // place as one change (a kill at any moment leaves both old, or both new
  // once the next start of the menu or zolt has finished it). False after a
  // message on err.
  bool replace_files(const DataTables& data, int mask, std::ostream& err);
  // What the menu's start does before it reads the files: a save of an
  // earlier program killed between its renames is finished, and what killed
  // saves left beside the files is removed. False (after a message) when the
  // folder cannot be written to finish it.
  bool finish_earlier_saves(std::ostream& err);

 private:
  Dos& dos_;
  SystemClock clock_;
  HeadlessFrontEnd front_;
  RecordingProcesses processes_;
  Host host_;
  MenuState state_;
};

// Text for messages on the host's terminal: Shift-JIS to UTF-8, with
// control characters shown as "?", so that no name can act on the terminal.
std::string utf8(const std::string& sjis);
std::string printable(const std::string& utf8_text);

// A write failure in a few words, for messages.
std::string write_failure_text(WriteFailure failure);

// The comment lines at the top of a document for the folder.
std::vector<std::string> document_heading(SettingsFolder& folder, const std::string& what);

}  // namespace zolt
