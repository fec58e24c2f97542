// The Japanese input method switch and the device test it rests on.
#pragma once

#include <string>

namespace zolt {

class Dos;

// Opens name (a DOS device or file name) for reading and closes it at once:
// true when that succeeds. The character devices of the host are NUL and
// CON; a folder cannot be opened this way.
bool device_exists(const Dos& dos, const std::string& name);

// The input method interface that set_input_method found.
enum class InputMethodInterface { none, atok, ms_kanji };

// Switches the Japanese input method "ON" or "OFF" (compared in upper case)
// through the first interface present: the device "ATOKF%%%" (ATOK), else
// the device "MS$KANJI". Returns the one found. The host has neither
// interface's entry (interrupt 6Fh, the kana-kanji far call), and the input
// method of the user's terminal is not ours to switch, so no call is made
// and editing proceeds as with no input method installed.
InputMethodInterface set_input_method(const Dos& dos, const std::string& on_off);

}  // namespace zolt
