// DOS numbers its eight base colours blue first (1 blue, 4 red), ANSI red
// first (1 red, 4 blue). The mapping between them is its own inverse.
#pragma once

namespace torva {

inline constexpr int kColourOrderSwap[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The DOS colour of ANSI colour number n (0 to 7), and the other way round.
constexpr int dos_colour_of_ansi(int n) { return kColourOrderSwap[n & 7]; }
constexpr int ansi_colour_of_dos(int n) { return kColourOrderSwap[n & 7]; }

}  // namespace torva
