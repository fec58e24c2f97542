// Numbers typed as text into the settings dialogs.
#pragma once

#include <string>

namespace zolt {

// The number that the text starts with, as BASIC's VAL reads it: blanks
// skipped, an optional sign, digits with an optional decimal point and an
// optional exponent (E or D); whatever follows is ignored, and text that is
// not a number reads as 0.
double numeric_value(const std::string& text);

// The decimal form of a number without blanks: integral values without a
// point ("5", "-1"), others with up to seven significant digits ("2.5").
std::string decimal_form(double value);

// The nearest integer, a value exactly halfway going to the even neighbour;
// kept within the 16-bit range -32768..32767.
int nearest_even_integer(double value);

}  // namespace zolt
