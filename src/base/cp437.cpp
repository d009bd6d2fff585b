#include "base/cp437.h"

#include "base/byte_scan.h"

#include <cstdint>
#include <cstring>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace torva {

namespace {

// What DOS shows for each byte. 0x80 to 0xFF agree with the usual IBM437
// converters; 1 to 31 and 127 are the screen glyphs, which converters give
// as control codes instead.
constexpr std::array<char32_t, 256> kGlyphs = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',  // 00
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C', U'\u25BA', U'\u25C4',
    U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',  // 10
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC', U' ',      U'!',
    U'"',      U'#',      U'$',      U'%',      U'&',      U'\'',     U'(',      U')',      U'*',      U'+',
    U',',      U'-',      U'.',      U'/',      U'0',      U'1',      U'2',      U'3',      U'4',      U'5',
    U'6',      U'7',      U'8',      U'9',      U':',      U';',      U'<',      U'=',      U'>',      U'?',
    U'@',      U'A',      U'B',      U'C',      U'D',      U'E',      U'F',      U'G',      U'H',      U'I',
    U'J',      U'K',      U'L',      U'M',      U'N',      U'O',      U'P',      U'Q',      U'R',      U'S',
    U'T',      U'U',      U'V',      U'W',      U'X',      U'Y',      U'Z',      U'[',      U'\\',     U']',
    U'^',      U'_',      U'`',      U'a',      U'b',      U'c',      U'd',      U'e',      U'f',      U'g',
    U'h',      U'i',      U'j',      U'k',      U'l',      U'm',      U'n',      U'o',      U'p',      U'q',
    U'r',      U's',      U't',      U'u',      U'v',      U'w',      U'x',      U'y',      U'z',      U'{',
    U'|',      U'}',      U'~',      U'\u2302', U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0',
    U'\u00E5', U'\u00E7',  // 80
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5', U'\u00C9', U'\u00E6',
    U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',  // 90
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192', U'\u00E1', U'\u00ED',
    U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',  // A0
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB', U'\u2591', U'\u2592',
    U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',  // B0
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510', U'\u2514', U'\u2534',
    U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',  // C0
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567', U'\u2568', U'\u2564',
    U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',  // D0
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580', U'\u03B1', U'\u00DF',
    U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',  // E0
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229', U'\u2261', U'\u00B1',
    U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',  // F0
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};

// Characters a keyboard or a pasted text may give for a glyph that has
// another code point in the table.
constexpr std::pair<char32_t, unsigned char> kAliases[] = {
    {U'\u03B2', 0xE1},  // beta for the sharp s
    {U'\u03BC', 0xE6},  // mu for the micro sign
    {U'\u2126', 0xEA},  // ohm sign
    {U'\u03D5', 0xED},  // phi symbol
    {U'\u2205', 0xED},  // empty set, drawn alike
    {U'\u2208', 0xEE},  // element of
};

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

struct Tables {
  std::array<std::string, 256> utf8;
  std::vector<std::pair<char32_t, unsigned char>> reverse;  // sorted by code point

  Tables() {
    for (int b = 0; b < 256; ++b) {
      append_utf8(utf8[static_cast<size_t>(b)], kGlyphs[static_cast<size_t>(b)]);
      // Byte 0 shares the blank's glyph; the blank keeps the code point.
      if (b != 0) reverse.emplace_back(kGlyphs[static_cast<size_t>(b)], static_cast<unsigned char>(b));
    }
    for (const auto& alias : kAliases) reverse.push_back(alias);
    std::sort(reverse.begin(), reverse.end());
  }
};

// Built once at start-up: looked up for every character the door prints.
const Tables kTables;
inline const Tables& tables() { return kTables; }

}  // namespace

std::string_view cp437_glyph(unsigned char byte) { return tables().utf8[byte]; }

void append_cp437_as_utf8(std::string& out, std::string_view cp437) {
  const std::size_t at = out.size();
  out.resize(at + 3 * cp437.size());
  out.resize(static_cast<std::size_t>(put_cp437_as_utf8(out.data() + at, cp437) - out.data()));
}

char* put_cp437_as_utf8(char* out, std::string_view cp437) {
  const Tables& t = tables();
  const char* p = cp437.data();
  const char* end = p + cp437.size();
  const char* same_from = p;  // from here on, each byte has been copied as itself
  for (;;) {
    // Printable ASCII is most of any text: it is checked and copied sixteen
    // bytes at a time. A block is stored whole before it is known to be all
    // plain; the room of three bytes a byte leaves space for that, and what
    // follows a non-plain byte is overwritten.
    for (std::size_t run; end - p >= 16; p += run, out += run) {
      std::memcpy(out, p, 16);
      run = plain_ascii_prefix(p, p + 16);
      if (run < 16) {
        p += run;
        out += run;
        break;
      }
    }
    // The last few bytes: the last sixteen are checked and copied again,
    // when the ones before p among them are plain (copied as themselves).
    if (p < end && end - p < 16 && end - same_from >= 16 && plain_ascii_prefix(end - 16, end) == 16) {
      std::memcpy(out - (p - (end - 16)), end - 16, 16);
      return out + (end - p);
    }
    while (p < end && static_cast<unsigned char>(*p - 0x20) < 0x5F) *out++ = *p++;
    if (p == end) return out;
    std::string_view glyph = t.utf8[static_cast<unsigned char>(*p)];
    for (char c : glyph) *out++ = c;
    same_from = ++p;
  }
}

std::string cp437_to_utf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  append_cp437_as_utf8(out, cp437);
  return out;
}

std::string cp437_lines_to_utf8(std::string_view lines) {
  std::string out;
  out.reserve(lines.size());
  for (size_t end; (end = lines.find('\n')) != std::string_view::npos; lines.remove_prefix(end + 1)) {
    append_cp437_as_utf8(out, lines.substr(0, end));
    out += '\n';
  }
  append_cp437_as_utf8(out, lines);
  return out;
}

std::string control_bytes_as_glyphs(std::string_view lines) {
  std::string out;
  out.reserve(lines.size());
  for (char c : lines) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\n') || byte == 0x7F) {
      out += cp437_glyph(byte);
    } else {
      out += c;
    }
  }
  return out;
}

int cp437_from_unicode(char32_t code_point) {
  if (code_point < 0x80) return static_cast<int>(code_point);
  const auto& reverse = tables().reverse;
  auto it = std::lower_bound(reverse.begin(), reverse.end(), std::pair<char32_t, unsigned char>{code_point, 0});
  if (it == reverse.end() || it->first != code_point) return -1;
  return it->second;
}

}  // namespace torva
