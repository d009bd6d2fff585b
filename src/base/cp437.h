// Code page 437 shown as Unicode: every byte has a glyph, the control codes
// 1 to 31 and 127 included (27 is a left arrow), so that no byte a caller or a
// file put into a text ever reaches a terminal raw.
#pragma once

#include <string>
#include <string_view>

namespace torva {

// The UTF-8 form of one byte's glyph (byte 0 shows as a blank).
std::string_view cp437_glyph(unsigned char byte);
std::string cp437_to_utf8(std::string_view cp437);
void append_cp437_as_utf8(std::string& out, std::string_view cp437);
// Lines parted by "\n" (a report for standard error), each line's bytes as
// their glyphs: a name read from a file can put no control byte on the
// sysop's terminal there either.
std::string cp437_lines_to_utf8(std::string_view lines);
// The same for a text already in UTF-8 (what sfhost is given and prints):
// only the control bytes become glyphs, every other byte stands.
std::string control_bytes_as_glyphs(std::string_view lines);
// Writes the UTF-8 form at `out`, which has room for three bytes a byte;
// returns the end of what was written.
char* put_cp437_as_utf8(char* out, std::string_view cp437);
// The CP437 byte of a Unicode code point, or -1 when it has none.
int cp437_from_unicode(char32_t code_point);

}  // namespace torva
