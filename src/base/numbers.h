// Conversions between numbers and their texts, in the forms the host's files
// and the sysop's screens expect (the leading blank of a non-negative number,
// seven significant digits of a single-precision value, no zero before the
// point).
#pragma once

#include <cstdint>
#include <string_view>

#include "base/text.h"

namespace torva {

Text number_text(std::int16_t value);
Text number_text(std::int32_t value);
Text number_text(float value);
// number_text's seven digits always written out in fixed form, however
// large or small the value: 1/30 gives " .03333333", 1E+08 " 100000000".
Text fixed_number_text(float value);

// A number as print_text writes it on the console or into a file:
// number_text followed by one blank.
Text printed_number(std::int32_t value);
Text printed_number(float value);

// The leading number of a text; 0 when there is none. Blanks, tabs and line
// feeds are ignored wherever they stand.
double number_value(std::string_view text);

// Nearest integer, ties to the even neighbour; error 6 outside the range.
std::int32_t to_int32(double value);

// The decimal digits of a value with a minus sign when negative, no blank.
Text plain_digits(std::int32_t value);

}  // namespace torva
