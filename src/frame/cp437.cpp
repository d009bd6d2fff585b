// Placeholder until the glyph table lands.
#include "frame/cp437.h"
namespace torva {
std::string_view cp437_glyph(unsigned char) { return "?"; }
std::string cp437_to_utf8(std::string_view s) { return std::string(s); }
int cp437_from_unicode(char32_t) { return -1; }
}  // namespace torva
