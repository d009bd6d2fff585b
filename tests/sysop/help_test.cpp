// torva --help, -h and --version as a sysop types them, each command's own
// --help, options no command takes, "--", commands mistyped, and torva with
// no word at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "host/run_child.h"
#include "support/board.h"

namespace torva::testing {
namespace {

TEST(Help, ListsEveryModeInEightyColumnsAndTouchesNoFile) {
  for (const char* word : {"--help", "-h", "--HELP"}) {
    TempDir board;
    Ran ran = run_child({TORVA_BINARY, word}, board.path());
    EXPECT_EQ(ran.status, 0) << word;
    EXPECT_EQ(ran.err, "") << word;
    for (const std::string& line : lines_of(ran.out)) EXPECT_LE(line.size(), 80u) << line;
    for (const char* mode : {"torva install", "torva config FILE", "torva report", "torva user NAME", "/D", "--lowered",
                             "--csv", "--log FILE", "--bulletin", "--level L", "--reset", "--base N", "--remove",
                             "--version", "USER or UNINSTALL", "torva uninstall", "--dry-run", "--purge"})
      EXPECT_NE(ran.out.find(mode), std::string::npos) << mode;
    EXPECT_TRUE(std::filesystem::is_empty(board.path())) << word;
  }
}

TEST(Help, VersionIsOneLine) {
  TempDir board;
  Ran ran = run_child({TORVA_BINARY, "--version"}, board.path());
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(ran.out, "torva 1.10\n");
  EXPECT_TRUE(std::filesystem::is_empty(board.path()));
}

TEST(Help, NoWordRunsTheDoorAndThenPointsToHelp) {
  TempDir board;
  Ran ran = run_child({TORVA_BINARY}, board.path());
  // The door run as before: no drop files, so the trap logs its entry.
  EXPECT_EQ(ran.status, 1);
  EXPECT_NE(read_file(board / "TRV.LOG").find("ERROR OCCURRED AT: "), std::string::npos);
  EXPECT_EQ(ran.err,
            "torva: error 53: file not found (SFDOORS.DAT) at 1100, reading the host's drop file\n"
            "torva: no configuration file was named; torva --help lists the commands\n");
  // A named configuration gets no such line.
  Ran named = run_child({TORVA_BINARY, "TRV.CFG"}, board.path());
  EXPECT_EQ(named.status, 1);
  EXPECT_EQ(named.err, "torva: error 53: file not found (SFDOORS.DAT) at 1100, reading the host's drop file\n");
}

const std::string kUsage =
    "usage: torva [--] CONFIG [/D] | config FILE | install | check | report | user NAME\n"
    "       | uninstall | --help | --version; torva COMMAND --help tells more\n";

// The whole command surface as a sysop meets it, on a board where a caller's
// drop files are still lying about: whatever is typed, asking for help, an
// option no command takes, "--" and a command mistyped read or write nothing
// of the board's, and never run the door.
TEST(CommandSurface, HelpUnknownOptionsEndOfOptionsAndMistypedCommandsWriteNothing) {
  Board board;
  board.caller("JANE ROE", "5", "4");
  board.users(user_file({"10,JANE ROE;00009;4", "10,--DARK KNIGHT--;00002;0"}));
  const std::string dir = board.tp.dir.path();
  struct Case {
    std::vector<std::string> words;
    int status;
    std::string out;  // how it begins; all of it when empty
    std::string err;
  };
  std::vector<Case> cases = {
      {{"--help"}, 0, "torva: a post/call ratio door for Spitfire boards", ""},
      {{"-h"}, 0, "torva: a post/call ratio door for Spitfire boards", ""},
      {{"-x"}, 2, "", "torva: unknown option \"-x\"; torva --help lists them\n" + kUsage},
      {{"--verison"}, 2, "", "torva: unknown option \"--verison\"; torva --help lists them\n" + kUsage},
      {{"-"}, 2, "", "torva: unknown option \"-\"; torva --help lists them\n" + kUsage},
      {{"--"}, 2, "", "torva: -- names no configuration file\n" + kUsage},
  };
  for (const char* command : {"config", "install", "check", "report", "user", "uninstall"}) {
    const std::string c = command;
    for (const char* help : {"--help", "-h", "--HELP"}) cases.push_back({{c, help}, 0, "usage: torva " + c, ""});
    cases.push_back({{c, "-x"}, 2, "", "torva " + c + ": unknown option \"-x\"; torva " + c + " --help lists them\n"});
  }
  // A name after "--" that begins with a dash is an option misplaced:
  // "torva config --HELP makes one" would be refused as an option.
  const std::string no_config =
      ": file not found (error 53); every word after -- is a name, not an option: put the options before the --\n";
  const std::vector<Case> more = {
      // Help comes before what the command would do with its other words.
      {{"user", "JANE ROE", "--remove", "--help"},
       0,
       "usage: torva user NAME [CONFIG] [--level L] [--reset] "
       "[--base N] [--remove]",
       ""},
      {{"config", "TRV.CFG", "-h"}, 0, "usage: torva config FILE", ""},
      {{"install", "trv.cfg"},
       2,
       "",
       "torva install: unknown word \"trv.cfg\"; torva install --help lists what it takes\n"},
      // "--" makes the next word a name.
      {{"check", "--", "--help"},
       2,
       "",
       "torva check: cannot check: --help is not in this directory; run torva check in the board's directory, or "
       "name the configuration: torva check FILE\n"},
      {{"report", "--", "--HELP"}, 2, "", "torva report: --HELP" + no_config},
      {{"user", "--", "--help"}, 1, "", ""},
      {{"uninstall", "--", "--purge"},
       2,
       "",
       "torva uninstall: unknown word \"--purge\"; torva uninstall --help lists what it takes\n"},
      {{"user", "--", "--DARK KNIGHT--"}, 0, "record:      10,--DARK KNIGHT--;00002;0", ""},
      {{"user", "--", "JOHN DOE", "--reset"}, 2, "", "torva user: --reset" + no_config},
  };
  cases.insert(cases.end(), more.begin(), more.end());
  // Near misses: within two edits (one for a four-letter name), as typed.
  for (const auto& [typed, meant] : std::vector<std::pair<std::string, std::string>>{{"reprot", "report"},
                                                                                     {"chek", "check"},
                                                                                     {"instal", "install"},
                                                                                     {"uninstal", "uninstall"},
                                                                                     {"users", "user"},
                                                                                     {"confg", "config"},
                                                                                     {"REPROT", "report"},
                                                                                     {"Chekc", "check"},
                                                                                     {"help", "--help"},
                                                                                     {"verison", "--version"}}) {
    cases.push_back(
        {{typed}, 2, "", "torva: unknown command \"" + typed + "\"; did you mean \"" + meant + "\"?\n" + kUsage});
    cases.push_back({{typed, "TRV.CFG", "/D"},
                     2,
                     "",
                     "torva: unknown command \"" + typed + "\"; did you mean \"" + meant + "\"?\n" + kUsage});
  }
  const auto before = files_under(dir);
  for (const Case& c : cases) {
    std::vector<std::string> argv{TORVA_BINARY};
    argv.insert(argv.end(), c.words.begin(), c.words.end());
    const Ran ran = run_child(argv, dir);
    std::string typed;
    for (const std::string& word : c.words) typed += " " + word;
    EXPECT_EQ(ran.status, c.status) << typed << "\n" << ran.err;
    if (c.out.empty()) {
      EXPECT_EQ(ran.out, "") << typed;
    } else {
      EXPECT_TRUE(ran.out.starts_with(c.out)) << typed << "\n" << ran.out;
    }
    // "--help" is a name there: the line about no such record names the user file's path.
    if (c.words != std::vector<std::string>{"user", "--", "--help"}) {
      EXPECT_EQ(ran.err, c.err) << typed;
    } else {
      EXPECT_NE(ran.err.find("no record of \"--help\""), std::string::npos) << ran.err;
    }
    for (const std::string& line : lines_of(ran.out)) EXPECT_LE(line.size(), 79u) << typed << ": " << line;
    EXPECT_TRUE(files_under(dir) == before) << typed << " changed a file";
  }
}

// What is not a command stays the door's: a word that names a file is a
// configuration name, however close to a command; and the host's run with a
// mistyped configuration name that resembles no command still ends in the
// trap, with its entry in TRV.LOG.
TEST(CommandSurface, TheDoorsTailIsTheDoorsUnlessItIsACommandMistyped) {
  Board board;
  board.caller("JANE ROE", "10", "4");
  const std::string dir = board.tp.dir.path();
  const std::string config = board.file("TRV.CFG");
  board.put("USERS", config);
  board.put("-odd.cfg", config);
  Ran users = run_child({TORVA_BINARY, "users"}, dir);
  EXPECT_EQ(users.status, 0) << users.err;
  EXPECT_EQ(users.err, "");
  EXPECT_EQ(board.users_text(), user_file({"10,JANE ROE;00000;4"}));
  Ran odd = run_child({TORVA_BINARY, "--", "-odd.cfg", "/D"}, dir);
  EXPECT_EQ(odd.status, 0) << odd.err;
  EXPECT_NE(odd.out.find("Y"), std::string::npos);
  Ran path = run_child({TORVA_BINARY, "./-odd.cfg"}, dir);
  EXPECT_EQ(path.status, 0) << path.err;
  // Counted at each call, the door's too, while she is not yet tested.
  EXPECT_EQ(board.users_text(), user_file({"10,JANE ROE;00002;4"}));
  EXPECT_FALSE(board.has("TRV.LOG"));

  // After "--" the word is the door's, never help.
  Ran help = run_child({TORVA_BINARY, "--", "--help"}, dir);
  EXPECT_EQ(help.status, 1);
  EXPECT_EQ(help.err, "torva: error 53: file not found (--HELP) at 1400, opening the configuration file\n");

  // TRV.CGF holds a dot and resembles no command: the trap, as ever.
  for (const char* tail : {"TRV.CGF", "TRVCFG", "TRV.CGF /D"}) {
    std::filesystem::remove(board.path("TRV.LOG"));
    Ran typo = run_child({TORVA_BINARY, tail}, dir);
    EXPECT_EQ(typo.status, 1) << tail;
    EXPECT_NE(typo.err.find("error 53: file not found (TRV"), std::string::npos) << typo.err;
    EXPECT_NE(board.file("TRV.LOG").find("ERROR OCCURRED AT: "), std::string::npos) << tail;
  }
}

}  // namespace
}  // namespace torva::testing
