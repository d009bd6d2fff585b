#include "base/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace torva {
namespace {

// The code point of a one-character UTF-8 text.
char32_t decode_utf8(std::string_view s) {
  unsigned char lead = static_cast<unsigned char>(s[0]);
  if (lead < 0x80) return lead;
  size_t length = lead >= 0xE0 ? 3 : 2;
  char32_t c = lead & (length == 3 ? 0x0F : 0x1F);
  for (size_t i = 1; i < length; ++i) c = (c << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
  return c;
}

TEST(Cp437, GlyphsOfControlCodesBoxesAndLetters) {
  struct Case {
    unsigned char byte;
    const char* utf8;
  } cases[] = {
      {0x00, " "}, {0x01, "☺"}, {0x02, "☻"}, {0x07, "•"}, {0x0A, "◙"}, {0x0D, "♪"},      {0x10, "►"}, {0x11, "◄"},
      {0x1A, "→"}, {0x1B, "←"}, {0x1F, "▼"}, {0x7F, "⌂"}, {'A', "A"},  {'~', "~"},       {0x80, "Ç"}, {0xB0, "░"},
      {0xB3, "│"}, {0xBA, "║"}, {0xBB, "╗"}, {0xC4, "─"}, {0xC9, "╔"}, {0xCD, "═"},      {0xDA, "┌"}, {0xDB, "█"},
      {0xE0, "α"}, {0xE1, "ß"}, {0xE3, "π"}, {0xFB, "√"}, {0xFE, "■"}, {0xFF, "\u00A0"},
  };
  for (const auto& c : cases) EXPECT_EQ(cp437_glyph(c.byte), c.utf8) << "byte " << int(c.byte);
}

TEST(Cp437, TextsNeverCarryControlBytes) {
  EXPECT_EQ(cp437_to_utf8("\x1b[31mJo\xC9\xCD\xBB\x01"), "←[31mJo╔═╗☺");
  std::string every;
  for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
  for (char ch : cp437_to_utf8(every)) {
    const auto c = static_cast<unsigned char>(ch);
    EXPECT_TRUE(c >= 0x20 && c != 0x7F) << int(c);
  }
}

// Texts are scanned sixteen bytes at a time with an overlapping last load:
// a byte of the upper half or a control code at any place of texts of many
// lengths must still become its glyph.
TEST(Cp437, OddBytesAnywhereInTextsOfAnyLength) {
  for (size_t length = 1; length <= 40; ++length) {
    for (size_t at = 0; at < length; ++at) {
      for (char odd : {'\x01', '\x7f', '\xc9'}) {
        std::string text(length, 'a');
        text[at] = odd;
        std::string expected(at, 'a');
        expected += cp437_glyph(static_cast<unsigned char>(odd));
        expected.append(length - at - 1, 'a');
        ASSERT_EQ(cp437_to_utf8(text), expected) << "length " << length << ", at " << at;
      }
    }
  }
}

TEST(Cp437, EveryGlyphLeadsBackToItsByte) {
  for (int b = 1; b < 256; ++b) {
    EXPECT_EQ(cp437_from_unicode(decode_utf8(cp437_glyph(static_cast<unsigned char>(b)))), b) << b;
  }
  EXPECT_EQ(cp437_from_unicode(U' '), 0x20);       // the blank, not byte 0
  EXPECT_EQ(cp437_from_unicode(U'\u03B2'), 0xE1);  // a typed beta finds the sharp s
  EXPECT_EQ(cp437_from_unicode(U'\u20AC'), -1);    // no euro sign on the code page
  EXPECT_EQ(cp437_from_unicode(U'\u4E00'), -1);
}

TEST(Cp437, UpperHalfAgreesWithTheSystemConverter) {
  iconv_t converter = iconv_open("UTF-8", "IBM437");
  if (converter == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no IBM437 converter on this system";
  for (int b = 0x80; b < 0x100; ++b) {
    char in = static_cast<char>(b);
    char out[8] = {};
    char* in_ptr = &in;
    char* out_ptr = out;
    size_t in_left = 1, out_left = sizeof out;
    ASSERT_NE(iconv(converter, &in_ptr, &in_left, &out_ptr, &out_left), static_cast<size_t>(-1)) << b;
    EXPECT_EQ(std::string(out, sizeof out - out_left), cp437_glyph(static_cast<unsigned char>(b))) << "byte " << b;
  }
  iconv_close(converter);
}

}  // namespace
}  // namespace torva
