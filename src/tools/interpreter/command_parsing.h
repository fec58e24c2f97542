// Taking apart the arguments of the interpreter's DOS commands (COPY, DEL,
// REN, MD, RD, FOR, ...), as pure functions over the text after the
// command's name, and the name and prompt rules they share. Messages are
// those of MS-DOS 5/6 ("Invalid switch - /X").
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace zolt {

// The words of a DOS command's arguments: they are separated by blanks,
// tabs, ",", ";" and "=" outside double quotes (which group and are
// removed), and a "/" outside quotes starts a switch, a word of its own
// ("A.TXT/B" is "A.TXT" and "/B"). A double-byte character is never split:
// its second byte is never a delimiter.
std::vector<std::string> split_dos_words(const std::string& tail);

// -- COPY ------------------------------------------------------------------
struct CopyItem {
  std::string path;
  char mode = 0;   // 'A' (text) or 'B' (binary) as written for it; 0 = the default
};

struct CopyArguments {
  std::vector<CopyItem> sources;          // in order; more than one only when joined
  bool joined = false;                    // the sources were joined with "+"
  std::optional<CopyItem> destination;    // none: the current folder, or the first source when joined
  bool verify = false;                    // /V (the host always writes what it was given)
  // /Y (never ask before writing over a file: -1), /-Y (always ask: +1),
  // neither (0: ask at the prompt, not in a batch file, as MS-DOS 6.2).
  int confirm = 0;
};

// COPY [/A|/B] source [/A|/B] [+ source [/A|/B] ...] [destination [/A|/B]]
// [/V] [/Y|/-Y]. A /A or /B stands for the name before it and every name
// after it, until the next one. copycmd is the COPYCMD variable ("/Y" or
// "/-Y"), which the switches of the line override. Returns "" or the
// message: "Required parameter missing", "Invalid switch - /X",
// "Too many parameters - X".
std::string parse_copy_arguments(const std::string& tail, const std::string& copycmd, CopyArguments& out);

// -- DEL / ERASE -----------------------------------------------------------
struct DeleteArguments {
  std::string path;
  bool ask_each = false;   // /P
};
std::string parse_delete_arguments(const std::string& tail, DeleteArguments& out);

// True when a DEL of this pattern empties a folder and is asked first
// ("*.*", "????????.???"): both parts of the last name are wildcards only.
bool deletes_whole_folder(const std::string& pattern);

// -- REN / RENAME ----------------------------------------------------------
struct RenameArguments {
  std::string from;   // may hold a drive, a folder and wildcards
  std::string to;     // a name only (wildcards allowed)
};
// "Required parameter missing", "Too many parameters - X", and "Invalid
// parameter - X" for a new name with a drive or a folder.
std::string parse_rename_arguments(const std::string& tail, RenameArguments& out);

// -- MD, RD, TRUENAME, VOL, DATE, TIME: one path or nothing -------------------
// The one argument (empty when none is given, and required is false).
// "Required parameter missing", "Invalid switch - /X", "Too many parameters - X".
std::string parse_one_argument(const std::string& tail, bool required, std::string& out);

// -- BREAK and VERIFY ------------------------------------------------------
// "" (show the state), "ON" or "OFF"; nullopt for anything else ("Must
// specify ON or OFF").
std::optional<std::string> parse_on_off(const std::string& tail);

// -- FOR ---------------------------------------------------------------------
struct ForLine {
  char variable = 0;                 // the V of %V
  std::vector<std::string> set;      // the words between the parentheses
  std::size_t command_at = 0;        // where the command after DO starts in the text
};
// FOR %V IN (set) DO command: the text after FOR, with batch expansion done
// (%%V has become %V). The set's words are separated as DOS separates
// arguments. Returns "" or "Syntax error".
std::string parse_for_line(const std::string& tail, ForLine& out);

// -- names -------------------------------------------------------------------
// The new name that a wildcard name gives for an existing one, as REN and
// COPY make it: each part (the name before the last dot and the extension)
// taken character by character, "?" takes the old name's character at its
// place (nothing when there is none), "*" takes the rest of the old part,
// any other character stands for itself. "*.BAK" for "A.TXT" is "A.BAK".
std::string wildcard_name(const std::string& pattern, const std::string& name);

// True when the text holds "*" or "?" (never a second byte).
bool has_wildcards(const std::string& text);

// The part of a path up to its last separator ("\" or "/") or its drive
// ("SUB\" of "SUB\*.TXT", "C:" of "C:*.TXT"), as written.
std::string folder_part(const std::string& path);
// The last name of a path (after folder_part).
std::string name_part(const std::string& path);

// -- PROMPT ------------------------------------------------------------------
// What a prompt's $ codes stand for.
struct PromptValues {
  std::string path;      // $P: "C:\DIR" (or the message for a drive not ready)
  char drive = 'C';      // $N
  std::string date;      // $D: "Mon 12-21-2026"
  std::string time;      // $T: "13:05:09.42"
  std::string version;   // $V: "MS-DOS Version 5.00"
};
// The prompt that PROMPT's text gives: $P $N $G (>) $L (<) $B (|) $Q (=)
// $$ ($) $T $D $V $H (backspace, as BS blank BS) $E (ESC) $_ (CR LF), the
// letters in either case; any other $ code gives nothing.
std::string expand_prompt(const std::string& spec, const PromptValues& values);

}  // namespace zolt
