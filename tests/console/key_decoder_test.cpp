#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace torva {
namespace {

using Keys = std::vector<std::string>;

const std::string kEsc = "\x1b";
std::string up() { return scan_key(kScanUp); }

Keys decode(const std::vector<std::string>& pieces, bool expire) {
  TtyKeyDecoder decoder;
  Keys keys;
  std::string key;
  for (const auto& piece : pieces) {
    decoder.feed(piece);
    while (decoder.next(key)) keys.push_back(key);
  }
  if (expire) decoder.expire();
  while (decoder.next(key)) keys.push_back(key);
  return keys;
}

TEST(TtyKeyDecoder, TurnsTerminalBytesIntoKeys) {
  struct Case {
    std::vector<std::string> pieces;
    bool expire;
    Keys keys;
  } cases[] = {
      {{"aZ1"}, false, {"a", "Z", "1"}},
      {{"\r"}, false, {kEnterKey}},
      {{"\n"}, false, {kEnterKey}},
      {{"\r\n"}, false, {kEnterKey}},
      {{"\r", "\n"}, false, {kEnterKey}},
      {{"\r\r\n\n"}, false, {kEnterKey, kEnterKey, kEnterKey}},
      {{"\x7f\x08"}, false, {kBackspaceKey, kBackspaceKey}},
      {{"\x1b[A\x1b[B\x1b[C\x1b[D"}, false, {up(), scan_key(80), scan_key(77), scan_key(75)}},
      {{"\x1bOA\x1bOH\x1bOF"}, false, {up(), scan_key(71), scan_key(79)}},
      {{"\x1b[H\x1b[F\x1b[1~\x1b[4~\x1b[7~\x1b[8~"},
       false,
       {scan_key(71), scan_key(79), scan_key(71), scan_key(79), scan_key(71), scan_key(79)}},
      {{"\x1b[2~\x1b[3~\x1b[5~\x1b[6~"}, false, {scan_key(82), scan_key(83), scan_key(73), scan_key(81)}},
      {{"\x1bOP\x1bOS\x1b[11~\x1b[[A\x1b[[E"},
       false,
       {scan_key(59), scan_key(62), scan_key(59), scan_key(59), scan_key(63)}},
      {{"\x1b[15~\x1b[17~\x1b[21~\x1b[23~\x1b[24~"},
       false,
       {scan_key(63), scan_key(64), scan_key(68), scan_key(133), scan_key(134)}},
      {{"\x1b[1;5A\x1b[1;2P"}, false, {up(), scan_key(59)}},  // modifiers do not matter
      {{"\x1b", "[", "A"}, false, {up()}},                    // a sequence split over reads
      {{"\x1b[99~\x1b[I\x1b[200~x"}, false, {"x"}},           // unknown sequences vanish whole
      {{"\x1b"}, false, {}},                                  // may still become a sequence
      {{"\x1b"}, true, {kEsc}},                               // a lone ESC is the Escape key
      {{"\x1b["}, true, {kEsc, "["}},
      // Alt and a key arrive as ESC and the key: one key of two characters.
      {{"\x1bx"}, false, {scan_key(45)}},
      {{"\x1b"
        "B\x1b"
        "b\x1bq\x1bm"},
       false,
       {scan_key(48), scan_key(48), scan_key(16), scan_key(50)}},
      {{"\x1b"
        "1\x1b"
        "0\x1b-"},
       false,
       {scan_key(120), scan_key(129), scan_key(130)}},
      {{"\x1b!y"}, false, {"y"}},              // an Alt key DOS has no code for vanishes whole
      {{"\x1b", "b"}, false, {scan_key(48)}},  // split over two reads
      {{"\x1b\x1b[A"}, false, {kEsc, up()}},
      {{"\x1b\r"}, false, {kEsc, kEnterKey}},
      {{"é╔"}, false, {"\x82", "\xC9"}},
      {{"\xC3", "\xA9"}, false, {"\x82"}},
      {{"€☺←x"}, false, {"x"}},  // no CP437 byte, or only a control code's glyph
      {{"\xC3"}, true, {}},      // an unfinished character is dropped
      {{"a\xC3(b\xFF"}, false, {"a", "(", "b"}},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& p : c.pieces) shown += p + "|";
    EXPECT_EQ(decode(c.pieces, c.expire), c.keys) << shown;
  }
}

}  // namespace
}  // namespace torva
