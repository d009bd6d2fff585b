// The sysop's manual and the manual pages, as a sysop meets them.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "host/run_child.h"

namespace torva::testing {
namespace {

std::string source(const std::string& name) { return read_file(std::string(TORVA_SOURCE_DIR) + "/" + name); }

TEST(Manual, IsADosTextOfEightyColumnsThatExplainsEveryErrorAndLocation) {
  std::string doc = source("TORVA.DOC");
  size_t start = 0;
  int line = 0;
  // Each line is cut at the next CR LF, so a last line without one fails too. A CR or LF still
  // inside the cut text is a lone one, which the check for stray characters catches.
  while (start < doc.size()) {
    ++line;
    size_t end = doc.find("\r\n", start);
    ASSERT_NE(end, std::string::npos) << "line " << line << " does not end in CR LF";
    std::string text = doc.substr(start, end - start);
    EXPECT_LE(text.size(), 80u) << "line " << line;
    EXPECT_EQ(text.find_first_of("\r\n\t"), std::string::npos) << "line " << line;
    start = end + 2;
  }

  // Every location the trap can log, as the door's source numbers them.
  std::string locations = source("src/ratio/locations.h");
  // Matches a four-digit value followed by a comma, so an enumerator written without the comma
  // would go unchecked.
  std::regex numbered("= ([0-9]{4}),");
  int found = 0;
  for (std::sregex_iterator m(locations.begin(), locations.end(), numbered), none; m != none; ++m) {
    ++found;
    EXPECT_NE(doc.find("\r\n  " + (*m)[1].str() + "  "), std::string::npos) << "location " << (*m)[1];
  }
  // Without this, a pattern that matched nothing would let the loop above pass with no location
  // checked.
  EXPECT_GE(found, 10);
  for (int error : {5, 6, 52, 53, 55, 57, 61, 62, 64, 67, 70, 71, 75, 76}) {
    std::string number = std::to_string(error);
    // Numbers stand right-aligned in four columns at the start of a line: 5 is sought after three
    // blanks, 53 after two.
    EXPECT_NE(doc.find("\r\n" + std::string(4 - number.size(), ' ') + number + "  "), std::string::npos)
        << "error " << error;
  }
}

TEST(Manual, PagesRenderWithoutWarnings) {
  if (!std::filesystem::exists("/usr/bin/groff")) GTEST_SKIP() << "groff is not installed";
  for (const char* page : {"man/torva.1", "man/sfhost.1"}) {
    // -z suppresses the formatted page and -ww turns on all warnings, so anything on standard
    // error is a complaint, even when the status is 0.
    Ran ran = run_child({"groff", "-man", "-ww", "-z", std::string(TORVA_SOURCE_DIR) + "/" + page}, "/");
    EXPECT_EQ(ran.status, 0) << page;
    EXPECT_EQ(ran.err, "") << page;
  }
}

}  // namespace
}  // namespace torva::testing
