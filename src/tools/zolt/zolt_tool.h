// The host tool zolt: a settings folder of the drive map as a text
// document, without the menu running.
//
//   zolt export [-o FILE] [SETTINGS-FOLDER]         both data files as one document
//   zolt import [--dry-run] FILE [SETTINGS-FOLDER]  the document back into both files
//   zolt check [SETTINGS-FOLDER]                    what the load changes, what a launch would fail on
//   zolt scan [--add] FOLDER [SETTINGS-FOLDER]      entries for the folders below FOLDER
//   zolt help [COMMAND], zolt COMMAND --help, zolt --version
//
// SETTINGS-FOLDER and FOLDER are DOS paths; the settings folder defaults to
// the menu's own (ZOLT, else the root of the current drive). FILE is a host
// file ("-" for standard input or output). Exit status: 0 done (check: all
// well), 1 problems reported, 2 usage error.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace zolt {

class Dos;

inline constexpr int ZOLT_OK = 0;
inline constexpr int ZOLT_PROBLEMS = 1;
inline constexpr int ZOLT_USAGE_ERROR = 2;

// args: the words after the program name, as the host gave them (UTF-8).
// out and err take UTF-8 text.
int run_zolt(Dos& dos, const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

int zolt_export(Dos& dos, const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int zolt_import(Dos& dos, const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int zolt_check(Dos& dos, const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int zolt_scan(Dos& dos, const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// What needs no drives: --version, help, --help (answered true), else
// answered false. The program asks this before it reads the drive map.
int zolt_information(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool& answered);

// A usage error: the message and the usage on err (that of command alone
// when it names one).
int zolt_usage_error(std::ostream& err, const std::string& message, const std::string& command = {});

}  // namespace zolt
