// Byte scans on the door's hot path (every line of a long user file is read,
// copied and traced), sixteen bytes at a time where the processor has SSE2.
// Each is hand-written because the plain loop misses the log-on run's
// targets (1.6 times the durable copy at 1,000,000 records, 1.3 at 32,767)
// or slows torva report: the line-end scan's figure is time, the others'
// instructions (callgrind), for the log-on run 257 M at 1,000,000 records
// and 8.4 M at 32,767 as they stand.
#pragma once

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace torva {

// The first CR or LF in [begin, end), or end. As a plain loop, the log-on
// run at 1,000,000 records took 61 - 90 ms in make bench against 51 - 57 ms
// (two runs each, in turn, at a load of about 20), 1.16 - 1.69 times as long
// round by round: the 1.31 - 1.49 times the durable copy of a quiet moment
// would be 1.52 at the best, mostly past the run's 1.6. (std::memchr for
// one and then the other is no way out: a file of the one line end alone
// would be searched to its end for the other at every line.)
inline const char* find_line_end(const char* begin, const char* end) {
  const char* p = begin;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  for (; end - p >= 16; p += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
    if (hits) return p + __builtin_ctz(static_cast<unsigned>(hits));
  }
#endif
  for (; p < end; ++p)
    if (*p == '\r' || *p == '\n') return p;
  return end;
}

// Just past the last CR or LF in [begin, end), or begin when there is none.
// Looked for from the end: the last line of a buffer is short.
inline const char* after_last_line_end(const char* begin, const char* end) {
  for (const char* p = end; p > begin; --p)
    if (p[-1] == '\r' || p[-1] == '\n') return p;
  return begin;
}

// How many bytes from the start are printable ASCII (0x20 to 0x7E): what
// makes CP437 text UTF-8. torva report's million lines, made UTF-8 a byte
// at a time instead, took 2.74 G instructions against 2.07 G.
inline std::size_t plain_ascii_prefix(const char* begin, const char* end) {
  const char* p = begin;
#if defined(__SSE2__)
  const __m128i below = _mm_set1_epi8(0x20), del = _mm_set1_epi8(0x7F);
  for (; end - p >= 16; p += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Signed compares: bytes from 0x80 up are negative and fail the first.
    __m128i plain = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_sub_epi8(below, _mm_set1_epi8(1))), _mm_cmplt_epi8(v, del));
    int mask = _mm_movemask_epi8(plain);
    if (mask != 0xFFFF)
      return static_cast<std::size_t>(p - begin) +
             static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(~mask)));
  }
  if (p < end && end - begin >= 16) {
    // The last few bytes: one more load, overlapping bytes already passed.
    const char* q = end - 16;
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    __m128i plain = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_sub_epi8(below, _mm_set1_epi8(1))), _mm_cmplt_epi8(v, del));
    unsigned bad = ~static_cast<unsigned>(_mm_movemask_epi8(plain)) & 0xFFFFu;
    bad &= ~((1u << (p - q)) - 1u);
    return bad ? static_cast<std::size_t>(q - begin) + static_cast<std::size_t>(__builtin_ctz(bad))
               : static_cast<std::size_t>(end - begin);
  }
#endif
  for (; p < end; ++p)
    if (static_cast<unsigned char>(*p - 0x20) >= 0x5F) break;
  return static_cast<std::size_t>(p - begin);
}

// The transcript's pass over a run of lines (see TranscriptFace). Split by
// take_line with each line made UTF-8 on its own instead: 326 M and 10.3 M
// instructions.
//
// Copies printable ASCII bytes from [p, end) to `out`, up to `limit` of them,
// and stops at the first other byte: how many were copied. Sixteen bytes go
// at a time, stored before they are looked at, so `out` needs room for
// `limit` + 16 bytes.
inline std::size_t copy_plain_ascii(char* out, const char* p, const char* end, std::size_t limit) {
  const char* const start = p;
  if (static_cast<std::size_t>(end - p) > limit) end = p + limit;
#if defined(__SSE2__)
  const __m128i below = _mm_set1_epi8(0x1F), del = _mm_set1_epi8(0x7F);
  for (; end - p >= 16; p += 16, out += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
    // Signed compares: bytes from 0x80 up are negative and fail the first.
    int plain = _mm_movemask_epi8(_mm_and_si128(_mm_cmpgt_epi8(v, below), _mm_cmplt_epi8(v, del)));
    if (plain != 0xFFFF)
      return static_cast<std::size_t>(p - start) +
             static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(~plain)));
  }
#endif
  for (; p < end && static_cast<unsigned char>(*p - 0x20) < 0x5F; ++p) *out++ = *p;
  return static_cast<std::size_t>(p - start);
}

// Whether [begin, end) is whole lines that all end in CR LF: every CR has
// its LF after it, every LF its CR before it, and the last byte is an LF.
// As a plain loop: 411 M and 13.3 M instructions.
inline bool crlf_lines_only(const char* begin, const char* end) {
  if (begin == end || end[-1] != '\n') return false;
  const char* p = begin;
  bool cr_before = false;  // the byte before p is a CR
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  for (; end - p >= 16; p += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    unsigned crs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)));
    unsigned lfs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)));
    if (lfs != (((crs << 1) | (cr_before ? 1u : 0u)) & 0xFFFFu)) return false;
    cr_before = (crs >> 15) != 0;
  }
#endif
  for (; p < end; ++p) {
    if ((*p == '\n') != cr_before) return false;
    cr_before = *p == '\r';
  }
  return !cr_before;
}

}  // namespace torva
