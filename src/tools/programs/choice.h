// CHOICE (MS-DOS 6): asks for one key of a list and gives its place in the
// list as the ERRORLEVEL, for menus in batch files.
//
//   CHOICE [/C[:]keys] [/N] [/S] [/T[:]c,nn] [text]
//
// /C the keys (default YN), /N no "[Y,N]?" after the text, /S letters as
// typed (otherwise in either case), /T the key c is taken after nn seconds
// (0-99) without a key. The prompt is the text followed by the list
// ("Continue[Y,N]?"), the key pressed is shown after it; a key that is not
// in the list rings the bell. The ERRORLEVEL is 1 for the first key, 2 for
// the second, ...; 255 on an error (or when the input ends with no default
// to take).
#pragma once

#include <string>
#include <vector>

namespace zolt {

struct ChoiceRequest {
  std::string keys = "YN";
  bool show_keys = true;        // not /N
  bool case_sensitive = false;  // /S
  char default_key = 0;         // /T's c
  int timeout_seconds = -1;     // /T's nn; -1 = wait for ever
  std::string text;
};

inline constexpr const char* CHOICE_USAGE = "Usage: CHOICE [/C[:]choices] [/N] [/S] [/T[:]c,nn] [text]";

// "" or the message (DOS 6's): "CHOICE: invalid choice switch syntax.
// Expected form: /C[:]choices", "CHOICE: Incorrect timeout syntax.  Expected
// form Tc,nn or T:c,nn", "CHOICE: Timeout default not in specified (or
// default) choices.", "Invalid switch - /X".
std::string parse_choice_arguments(const std::vector<std::string>& args, ChoiceRequest& request);

// "text[Y,N]?" (or the text alone with /N).
std::string choice_prompt(const ChoiceRequest& request);

// The place (1 ...) of key in the list, or 0 when it is none of them.
int choice_index(const ChoiceRequest& request, char key);

// Asks: keys from in_fd, the prompt and the answer to out_fd. Returns the
// ERRORLEVEL.
int run_choice(const ChoiceRequest& request, int in_fd, int out_fd);

}  // namespace zolt
