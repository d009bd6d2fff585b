/*
 * Keeps the fixed text that introduce() prints line by line, and cuts the banner from that same
 * text so the two cannot differ.
 */
#include "install/maker_texts.h"

namespace torva {

// The seven lines fill rows 14 to 20 of the introduction screen; one more would make it scroll
// before the row introduce() counts on.
const std::array<std::string_view, 7> maker_note = {
    "TORVA is free of charge. You may run it on your board for as long as you",
    "like, and nothing is owed for it, now or later.",
    "If you do use it, the maker would be glad to hear so: a short note saying",
    "that your board runs TORVA helps decide what to improve next.",
    "Reports of problems and ideas for new features are welcome as well.",
    "Please keep TORVA.DOC with the program whenever you pass it on.",
    "Thank you for giving TORVA a try!",
};

// The order matters: banner_text() reads the second line and needs the board name at its very
// start.
const std::array<std::string_view, 2> contact_lines = {
    "Notes for the maker can be left on the program's home board:",
    "TORVA Board  (message area: Door Support, addressed to the maker)",
};

// Twelve columns give "TORVA Board" and one of the two spaces after it; the view points into the
// literal, so it stays valid.
std::string_view banner_text() { return contact_lines[1].substr(0, kBannerColumns); }

}  // namespace torva
