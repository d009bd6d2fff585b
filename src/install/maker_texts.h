// The maker's words on the introduction screen: seven note lines and two
// contact lines. The second contact line starts with the board name in its
// first twelve columns, which the first key wait redraws as a banner.
#pragma once

#include <array>
#include <string_view>

namespace torva {

extern const std::array<std::string_view, 7> maker_note;
extern const std::array<std::string_view, 2> contact_lines;
constexpr int kBannerColumns = 12;
// The first twelve characters of the second contact line.
std::string_view banner_text();

}  // namespace torva
