// torva install --dry-run: the lines a real installation adds or changes,
// told before it, with nothing asked and nothing written.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>

#include "support/installer_board.h"
#include "support/tmux.h"

namespace torva {
namespace {

using testing::crlf;
using testing::file_exists;
using testing::read_file;
using testing::TestPlatform;
using testing::write_file;

const std::string kTorva = TORVA_BINARY;
const char* const kHostFiles[] = {"SF.BAT",      "SFDOOR.MNU",  "SFINIT.BAT",
                                  "SFSEC10.BAT", "SFSEC20.BAT", "WORK/TRVUSER.DAT"};

// Every file of the board, by its path inside it.
std::map<std::string, std::string> board_files(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) files[std::filesystem::relative(entry.path(), dir)] = read_file(entry.path());
  }
  return files;
}

// The lines of a file or of the output, a date in them made "DATE": the
// dry run is a process on today's date, the installation after it runs on
// the test's clock.
std::vector<std::string> split_lines(const std::string& bytes) {
  static const std::regex date(R"(\d\d-\d\d-\d\d\d\d)");
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    if (bytes[i] == '\n') {
      lines.push_back(std::regex_replace(line, date, "DATE"));
      line.clear();
    } else {
      line += bytes[i];
    }
  }
  if (!line.empty()) lines.push_back(std::regex_replace(line, date, "DATE"));
  return lines;
}

std::string crlf_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

// The fixture board with a TRV.CFG as the form saves it.
void board_with_config(TestPlatform& tp, const std::vector<std::string>& config) {
  testing::set_up_board(tp);
  write_file(tp.dir / "TRV.CFG", crlf_lines(config));
}

const std::vector<std::string> kConfig = {"TRV.ANS", "TRV.ASC", "10", "20", "3", "5", "SKIP.ANS", "SKIP.ASC",
                                          "WORK\\",  "10",      "0",  "",   "",  "",  ""};

// Run as a process without a terminal: each line the real installation
// then adds or changes is told, at its line, and nothing was written.
TEST(InstallDryRun, TellsEachLineTheInstallationThenWritesAndWritesNothing) {
  TestPlatform tp;
  board_with_config(tp, kConfig);
  const auto before = board_files(tp.dir.path());
  testing::Captured dry = testing::run_captured({kTorva, "install", "--dry-run"}, tp.dir.path());
  ASSERT_EQ(dry.status, 0) << dry.output;
  EXPECT_EQ(board_files(tp.dir.path()), before);
  EXPECT_NE(dry.output.find("Door B (the first free letter; torva install asks for the letter):\n"), std::string::npos)
      << dry.output;

  // The real run, answering y to both log-on batches and choosing door B.
  tp.face.type(std::string("kkyk") + std::string(15, '\n') + "y\ny\nkBk");
  ASSERT_EQ(tp.run("install"), 0) << tp.report;
  const std::regex told(
      R"re(^(\S+) line (\d+)(?: \(if you answer y\))?: would (add|change) "(.*?)"(?: to "(.*)")?$)re");
  std::map<std::string, int> lines_told;
  for (const std::string& line : split_lines(dry.output)) {
    std::smatch m;
    if (!std::regex_match(line, m, told)) continue;
    std::string name = m[1];
    if (name == "WORK\\TRVUSER.DAT") name = "WORK/TRVUSER.DAT";
    const size_t n = std::stoul(m[2]);
    const std::vector<std::string> now = split_lines(read_file(tp.dir / name));
    ASSERT_LE(n, now.size()) << line;
    if (m[3] == "add") {
      EXPECT_EQ(now[n - 1], m[4].str()) << line;
    } else {
      EXPECT_EQ(split_lines(before.at(name))[n - 1], m[4].str()) << line;
      EXPECT_EQ(now[n - 1], m[5].str()) << line;
    }
    ++lines_told[name];
  }
  // Every file the installation changed is told, with every line between
  // what it kept at its top and at its foot.
  for (const char* name : kHostFiles) {
    const std::vector<std::string> now = split_lines(read_file(tp.dir / name));
    const std::vector<std::string> was = before.count(name) ? split_lines(before.at(name)) : std::vector<std::string>{};
    size_t top = 0, foot = 0;
    while (top < now.size() && top < was.size() && now[top] == was[top]) ++top;
    while (foot < now.size() - top && foot < was.size() - top &&
           now[now.size() - 1 - foot] == was[was.size() - 1 - foot])
      ++foot;
    EXPECT_EQ(static_cast<size_t>(lines_told[name]), std::max(now.size(), was.size()) - top - foot) << name << "\n"
                                                                                                    << dry.output;
  }
  EXPECT_TRUE(dry.output.ends_with("lines to add or change; nothing was changed\n")) << dry.output;
}

TEST(InstallDryRun, RefusesWhatTheInstallerRefusesAndNeedsATrvCfg) {
  struct Case {
    const char* name;
    std::optional<std::vector<std::string>> config;
    std::string user_file;
    const char* told;
  };
  std::vector<std::string> ratio = kConfig, empty_count = kConfig;
  ratio[4] = "1:3";
  empty_count[5] = "";
  const Case cases[] = {
      {"no TRV.CFG", std::nullopt, "", "TRV.CFG is not in this directory"},
      {"a ratio of 1:3", ratio, "",
       "TRV.CFG line 5: the post/call ratio \"1:3\" is not a whole number; the door reads it as 1"},
      {"line 6 empty", empty_count, "", "TRV.CFG line 6: the calls before checking is empty"},
      {"a user file without its title lines", kConfig, crlf({"10,JOHN DOE;00003;2"}),
       "WORK\\TRVUSER.DAT holds lines but not its two title lines"},
  };
  for (const Case& c : cases) {
    TestPlatform tp;
    testing::set_up_board(tp);
    if (c.config) write_file(tp.dir / "TRV.CFG", crlf_lines(*c.config));
    if (!c.user_file.empty()) write_file(tp.dir / "WORK/TRVUSER.DAT", c.user_file);
    const auto before = board_files(tp.dir.path());
    testing::Captured dry = testing::run_captured({kTorva, "install", "--dry-run"}, tp.dir.path());
    EXPECT_EQ(dry.status, 1) << c.name;
    EXPECT_EQ(board_files(tp.dir.path()), before) << c.name;
    // Refusals on standard output, what it means on standard error: the
    // captured output holds the first only.
    if (c.config) {
      EXPECT_NE(dry.output.find(c.told), std::string::npos) << c.name << "\n" << dry.output;
    }
    EXPECT_EQ(dry.output.find("would add"), std::string::npos) << c.name;
  }
}

// A board where TORVA is in already: nothing to add but the remarks the
// installer adds at each run.
TEST(InstallDryRun, AfterAnInstallationItTellsOnlyTheRemarksAnotherRunAdds) {
  TestPlatform tp;
  board_with_config(tp, kConfig);
  tp.face.type(std::string("kkyk") + std::string(15, '\n') + "y\ny\nkDk");
  ASSERT_EQ(tp.run("install"), 0) << tp.report;
  testing::Captured dry = testing::run_captured({kTorva, "install", "--dry-run"}, tp.dir.path());
  ASSERT_EQ(dry.status, 0) << dry.output;
  EXPECT_NE(dry.output.find("SFSEC20.BAT: runs the door at log-on already; unchanged\n"), std::string::npos)
      << dry.output;
  EXPECT_NE(dry.output.find("Door D (TORVA's door now; torva install asks for the letter):\n"), std::string::npos)
      << dry.output;
  EXPECT_EQ(dry.output.find("TRVUSER.DAT"), std::string::npos) << dry.output;
  EXPECT_EQ(dry.output.find("SFDOOR.MNU"), std::string::npos) << dry.output;
  EXPECT_NE(dry.output.find("SFINIT.BAT line 6: would add \"REM\"\n"), std::string::npos) << dry.output;
}

// A door line the sysop wrote in a form of his own under the letter: the
// dry run and the run both leave it the only one.
TEST(InstallDryRun, ADoorLineOfTheSysopsOwnFormGetsNoSecondOne) {
  for (const char* own : {"torva trv.cfg /d", "@c:\\doors\\torva.exe trv.cfg /d"}) {
    TestPlatform tp;
    board_with_config(tp, kConfig);
    const std::string sf_bat = crlf({"@ECHO OFF", ":DOOR_A", "GAME.EXE", "GOTO START", ":DOOR_D", own, "GOTO END",
                                     ":END"});
    write_file(tp.dir / "SF.BAT", sf_bat);
    testing::Captured dry = testing::run_captured({kTorva, "install", "--dry-run"}, tp.dir.path());
    ASSERT_EQ(dry.status, 0) << dry.output;
    EXPECT_NE(dry.output.find("Door D (TORVA's door now; torva install asks for the letter):\nSF.BAT: runs the door "
                              "under :DOOR_D already with \"" +
                              std::string(own) + "\"; unchanged\n"),
              std::string::npos)
        << dry.output;
    EXPECT_EQ(dry.output.find("SF.BAT line"), std::string::npos) << dry.output;

    tp.face.type(std::string("kkyk") + std::string(15, '\n') + "y\ny\nkDk");
    ASSERT_EQ(tp.run("install"), 0) << own << ": " << tp.report;
    EXPECT_EQ(read_file(tp.dir / "SF.BAT"), sf_bat) << own;
    EXPECT_FALSE(file_exists(tp.dir / "SFBAT.BAK")) << own;
  }
}

}  // namespace
}  // namespace torva
