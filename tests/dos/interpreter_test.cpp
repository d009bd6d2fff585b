#include "dos/interpreter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "dos/command_line.h"
#include "support/test_platform.h"

namespace torva {
namespace {

using testing::crlf;
using testing::file_exists;
using testing::read_file;
using testing::TestPlatform;
using testing::write_file;

struct ParseCase {
  const char* line;
  const char* text;
  OutputKind output;
  const char* name;
};

TEST(CommandLine, CutsRedirectionWhereverItStandsAndKeepsTheBlanks) {
  const ParseCase cases[] = {
      // DOS: the redirection is cut out and the blanks around it stay.
      {"copy sf.bat sfbat.bak > nul", "copy sf.bat sfbat.bak ", OutputKind::nul, ""},
      {"DIR /B *.* > INSTALL.DIR", "DIR /B *.* ", OutputKind::replace, "INSTALL.DIR"},
      // DOS: a redirection may stand before the text; the line ends at LF.
      {"echo >> sfinit.bat @ECHO OFF\n\r\n\r", "echo  @ECHO OFF", OutputKind::append, "sfinit.bat"},
      // DOS: no blank is needed around ">"; the text goes on after the name.
      {"echo a>b c", "echo a c", OutputKind::replace, "b"},
      {"echo a >NUL", "echo a ", OutputKind::nul, ""},
      // DOS: of two redirections the last one holds.
      {"echo a > first >> second", "echo a  ", OutputKind::append, "second"},
      // DOS: CON is the console device.
      {"echo a > con", "echo a ", OutputKind::console, ""},
      // DOS: a CR ends the command line too.
      {"echo a\rdel x", "echo a", OutputKind::console, ""},
      {"", "", OutputKind::console, ""},
  };
  for (const ParseCase& c : cases) {
    CommandLine parsed = parse_command_line(c.line);
    EXPECT_EQ(parsed.text, c.text) << c.line;
    EXPECT_EQ(parsed.output, c.output) << c.line;
    if (c.output == OutputKind::replace || c.output == OutputKind::append) {
      EXPECT_EQ(parsed.output_name, c.name) << c.line;
    }
    EXPECT_FALSE(parsed.bad_redirection) << c.line;
  }
  EXPECT_TRUE(parse_command_line("echo a >").bad_redirection);
}

class InterpreterTest : public ::testing::Test {
 protected:
  void run(std::string_view line) { ASSERT_NO_THROW(t.platform.run_command(line)) << line; }
  std::string path(std::string_view name) const { return t.dir / name; }
  void put(std::string_view name, std::string_view bytes) const { write_file(path(name), bytes); }
  void make_directory(std::string_view name) const { ASSERT_EQ(::mkdir(path(name).c_str(), 0755), 0); }
  std::string shown() const { return t.face.transcript(); }
  std::set<std::string> entries() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(t.dir.path())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  TestPlatform t;
};

struct EffectCase {
  const char* line;
  const char* before;  // bytes of "out.txt" before the line runs, or null for none
  const char* after;   // bytes of "out.txt" afterwards, or null when it must not exist
  const char* shown;
};

TEST_F(InterpreterTest, EchoToConsoleAndRedirectedFiles) {
  const EffectCase cases[] = {
      {"echo hello", nullptr, nullptr, "hello\n"},
      // DOS: ECHO alone tells the echo state.
      {"ECHO", nullptr, nullptr, "ECHO is on\n"},
      // DOS: the blanks after ECHO go, those at the end stay.
      {"Echo   spaced out  ", nullptr, nullptr, "spaced out  \n"},
      // DOS: ECHO OFF sets the state and prints nothing.
      {"echo off", nullptr, nullptr, ""},
      // DOS: a redirection may stand before the text.
      {"echo > out.txt hi there", nullptr, "hi there\r\n", ""},
      // DOS: ">" replaces the file; the blank before ">" is text.
      {"echo hi > out.txt", "old line\r\n", "hi \r\n", ""},
      // DOS: ">>" appends a CR LF line.
      {"echo >> out.txt REM ", "A\r\n", "A\r\nREM \r\n", ""},
      {"ECHO second>>OUT.TXT", "first\r\n", "first\r\nsecond\r\n", ""},
      // DOS: NUL is the device in any case, never a file.
      {"echo gone > nul", "kept\r\n", "kept\r\n", ""},
      {"echo gone > NUL", nullptr, nullptr, ""},
      // DOS: "@" only keeps a batch line from being echoed.
      {"@echo quiet", nullptr, nullptr, "quiet\n"},
  };
  for (const EffectCase& c : cases) {
    SCOPED_TRACE(c.line);
    std::filesystem::remove(path("out.txt"));
    if (c.before) put("out.txt", c.before);
    t.face.clear_transcript();
    run(c.line);
    if (c.after) {
      EXPECT_EQ(read_file(path("out.txt")), c.after);
    } else {
      EXPECT_FALSE(file_exists(path("out.txt")));
    }
    EXPECT_EQ(shown(), c.shown);
  }
  EXPECT_EQ(entries(), std::set<std::string>{}) << "no NUL, OUT.TXT or stray file was created";
}

TEST_F(InterpreterTest, StartupBatchLineIsAppendedOnlyWhenTheFileIsMissing) {
  // DOS: IF NOT EXIST runs the rest of the line; ">>" creates the file.
  const std::string line = "if not exist sfinit.bat echo >> sfinit.bat @ECHO OFF\n\r\n\r";
  run(line);
  EXPECT_EQ(read_file(path("sfinit.bat")), "@ECHO OFF\r\n");
  run(line);
  EXPECT_EQ(read_file(path("sfinit.bat")), "@ECHO OFF\r\n");
  run("echo >> sfinit.bat REM ");
  EXPECT_EQ(read_file(path("sfinit.bat")), crlf({"@ECHO OFF", "REM "}));
  EXPECT_EQ(shown(), "");
}

struct CopyCase {
  const char* line;
  const char* target;  // file checked afterwards
  std::string bytes;   // its bytes; empty when it must not exist
  const char* shown;
};

// A Ctrl-Z inside a source ends it in a join (DOS copies text there) and is
// data in a plain copy (DOS copies binary there); neither adds one at the end.
const std::string kA = "A1\r\n\x1a|";
const std::string kAText = "A1\r\n";
const std::string kB = "B1\r\nB2\r\n";
const char kOneCopied[] = "        1 file(s) copied\n";
const char kMissing[] = "File not found - missing.txt\n        0 file(s) copied\n";
const char kOntoItself[] = "File cannot be copied onto itself\n        0 file(s) copied\n";

TEST_F(InterpreterTest, CopyAndJoin) {
  const CopyCase cases[] = {
      // DOS: one source is copied byte for byte, Ctrl-Z included.
      {"copy a.txt b.txt", "b.txt", kA, kOneCopied},
      // DOS: "> nul" swallows the count; names match in any case.
      {"COPY A.TXT NEW.TXT > nul", "NEW.TXT", kA, ""},
      // DOS: "+" joins in text mode, each source up to its own Ctrl-Z.
      {"copy a.txt+b.txt c.txt", "c.txt", kAText + kB, kOneCopied},
      // DOS: blanks around "+" change nothing.
      {"copy a.txt + b.txt c.txt", "c.txt", kAText + kB, kOneCopied},
      // DOS: the sources join in the order given, the last one too ending
      // at its Ctrl-Z.
      {"copy B.TXT+ a.txt c.txt", "c.txt", kB + kAText, kOneCopied},
      // DOS: joining onto the first source appends to it.
      {"copy a.txt+b.txt a.txt", "a.txt", kAText + kB, kOneCopied},
      // DOS: a directory as the target takes the source's own name.
      {"copy a.txt sub", "sub/a.txt", kA, kOneCopied},
      // DOS: a backslash separates directories; the new file is spelled as given.
      {"copy b.txt SUB\\Other.txt", "sub/Other.txt", kB, kOneCopied},
      // DOS: no target means the current directory, which holds the source.
      {"copy sub/../b.txt", "b.txt", kB, kOntoItself},
      // DOS: a missing source names itself and copies nothing.
      {"copy missing.txt c.txt", "c.txt", "", kMissing},
      // Kept whole on purpose: a join that misses a source leaves no
      // half-joined target.
      {"copy a.txt+missing.txt c.txt", "c.txt", "", kMissing},
      // DOS: a file is never copied onto itself, whatever the spelling.
      {"copy a.txt a.txt", "a.txt", kA, kOntoItself},
      {"copy a.txt A.TXT", "a.txt", kA, kOntoItself},
  };
  make_directory("sub");
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.line);
    for (const char* old : {"c.txt", "NEW.TXT", "sub/a.txt", "sub/Other.txt"}) std::filesystem::remove(path(old));
    put("a.txt", kA);
    put("b.txt", kB);
    t.face.clear_transcript();
    run(c.line);
    if (c.bytes.empty()) {
      EXPECT_FALSE(file_exists(path(c.target)));
    } else {
      EXPECT_EQ(read_file(path(c.target)), c.bytes);
    }
    EXPECT_EQ(shown(), c.shown);
  }
  EXPECT_EQ(entries(), (std::set<std::string>{"a.txt", "b.txt", "sub"}));
}

// Not DOS, which writes over the target in place: the joined user file is
// put in place whole, or the old one stays.
TEST_F(InterpreterTest, CopyReplacesTheTargetWholeOrNotAtAll) {
  put("trvtemp.$$1", "one\r\n");
  put("trvtemp.$$2", "two\r\n");
  make_directory("work");
  put("work/TRVUSER.DAT", "old record\r\n");
  // A reader that opened the old file keeps seeing it whole: the new one is
  // renamed into place, never written over the old bytes.
  ASSERT_EQ(::link(path("work/TRVUSER.DAT").c_str(), path("reader").c_str()), 0);

  run("copy trvtemp.$$1+trvtemp.$$2 work\\trvuser.dat");
  EXPECT_EQ(read_file(path("work/TRVUSER.DAT")), "one\r\ntwo\r\n");
  EXPECT_EQ(read_file(path("reader")), "old record\r\n");
  EXPECT_EQ(entries(), (std::set<std::string>{"trvtemp.$$1", "trvtemp.$$2", "work", "reader"}));

  run("copy trvtemp.$$1+trvtemp.$$3 work\\trvuser.dat");
  EXPECT_EQ(read_file(path("work/TRVUSER.DAT")), "one\r\ntwo\r\n");
}

TEST_F(InterpreterTest, DeleteNamesAndPatterns) {
  put("install$.tmp", "x");
  put("A.TMP", "x");
  put("b.tmp", "x");
  put("keep.txt", "x");
  // DOS: DEL is silent when the file goes, in any letter case.
  run("if exist install$.tmp del install$.tmp");
  run("if exist install$.tmp del install$.tmp");
  EXPECT_EQ(shown(), "");
  run("DEL INSTALL$.TMP > nul");
  EXPECT_EQ(shown(), "");
  // DOS: a name that is not there is "File not found".
  run("del install$.tmp");
  EXPECT_EQ(shown(), "File not found\n");
  t.face.clear_transcript();
  // DOS: ERASE is DEL; a pattern removes every match, without asking.
  run("erase *.tmp");
  EXPECT_EQ(shown(), "");
  EXPECT_EQ(entries(), std::set<std::string>{"keep.txt"});
}

TEST_F(InterpreterTest, DirListsBareUpperCaseNamesSorted) {
  put("sf.bat", "x");
  put("SFSEC5.bat", "x");
  put("Door.sys", "x");
  put(".hidden", "x");
  make_directory("work");
  put("work/trvuser.dat", "x");

  // DOS: the redirection target is created before the listing, so the
  // listing names itself.
  run("DIR /B *.* > INSTALL.DIR");
  EXPECT_EQ(read_file(path("INSTALL.DIR")), crlf({"DOOR.SYS", "INSTALL.DIR", "SF.BAT", "SFSEC5.BAT", "WORK"}));
  const std::pair<const char*, const char*> cases[] = {
      // DOS: bare names in upper case, sorted, dot files left out.
      {"dir /b", "DOOR.SYS\nINSTALL.DIR\nSF.BAT\nSFSEC5.BAT\nWORK\n"},
      // DOS: "*" and the extension match as patterns.
      {"Dir /B sf*.bat", "SF.BAT\nSFSEC5.BAT\n"},
      // DOS: a directory lists its contents.
      {"dir /b WORK", "TRVUSER.DAT\n"},
      {"dir /b work\\*.dat", "TRVUSER.DAT\n"},
      // DOS: nothing matching is "File not found".
      {"dir /b *.zip", "File not found\n"},
  };
  for (const auto& [line, listing] : cases) {
    t.face.clear_transcript();
    run(line);
    EXPECT_EQ(shown(), listing) << line;
  }
  struct Redirected {
    const char* line;
    const char* file;
    std::string listing;
  };
  const std::string all = crlf({"DOOR.SYS", "INSTALL.DIR", "SF.BAT", "SFSEC5.BAT", "WORK"});
  const Redirected redirected[] = {
      // DOS: ">>" creates its target first as well.
      {"dir /b *.* >> new.lst", "new.lst",
       crlf({"DOOR.SYS", "INSTALL.DIR", "NEW.LST", "SF.BAT", "SFSEC5.BAT", "WORK"})},
      // DOS: a name the pattern does not match stays out.
      {"dir /b *.bat > sf.lst", "sf.lst", crlf({"SF.BAT", "SFSEC5.BAT"})},
      // DOS: a target that already stands there is listed once.
      {"dir /b > install.dir", "INSTALL.DIR", all},
      // DOS: a target in another directory is not in this listing.
      {"dir /b work > w.lst", "w.lst", crlf({"TRVUSER.DAT"})},
      {"dir /b > work\\w.lst", "work/w.lst", all},
  };
  for (const Redirected& c : redirected) {
    run(c.line);
    EXPECT_EQ(read_file(path(c.file)), c.listing) << c.line;
    if (c.file != std::string("INSTALL.DIR")) std::filesystem::remove(path(c.file));
  }
  t.platform.disk.change_directory("work");
  run("dir /b > install.inf");
  EXPECT_EQ(read_file(path("work/install.inf")), crlf({"INSTALL.INF", "TRVUSER.DAT"}));
}

TEST_F(InterpreterTest, CdChangesThePlatformDirectoryForLaterCommands) {
  make_directory("Work");
  make_directory("Work/deeper");
  // DOS: CD alone names the current directory.
  run("cd");
  EXPECT_EQ(shown(), t.dir.path() + "\n");
  // DOS: the new directory holds for the commands that follow.
  run("CD WORK");
  EXPECT_EQ(t.platform.disk.current_directory(), path("Work"));
  run("echo hi > here.txt");
  EXPECT_TRUE(file_exists(path("Work/here.txt")));
  // DOS: a trailing backslash and ".." are taken as on the disk.
  run("cd deeper\\");
  EXPECT_EQ(t.platform.disk.current_directory(), path("Work/deeper"));
  run("cd ..\\..");
  EXPECT_EQ(t.platform.disk.current_directory(), t.dir.path());
  t.face.clear_transcript();
  // DOS: a directory that is not there leaves the current one as it was.
  run("cd nowhere");
  EXPECT_EQ(shown(), "Invalid directory\n");
  EXPECT_EQ(t.platform.disk.current_directory(), t.dir.path());
}

TEST_F(InterpreterTest, IfExistIsADirectorySearchForFiles) {
  put("dailylmt.com", "x");
  put("sub.dat", "x");
  make_directory("work");
  put("work/trvuser.dat", "x");
  const std::pair<const char*, bool> cases[] = {
      // DOS: names match in any case.
      {"IF EXIST DAILYLMT.COM echo yes", true},
      // DOS: EXIST takes wildcards.
      {"if exist daily*.c?m echo yes", true},
      {"if exist *.* echo yes", true},
      {"if exist *.exe echo yes", false},
      // DOS: EXIST finds files only; a directory alone does not count.
      {"if exist work echo yes", false},
      {"if exist WORK\\*.* echo yes", true},
      {"if exist work\\TRVUSER.DAT echo yes", true},
      {"if not exist work echo yes", true},
      {"If Not Exist dailylmt.com echo yes", false},
      // DOS: a drive that is not there holds nothing.
      {"if exist q:\\dailylmt.com echo yes", false},
  };
  for (const auto& [line, runs] : cases) {
    t.face.clear_transcript();
    run(line);
    EXPECT_EQ(shown(), runs ? "yes\n" : "") << line;
  }
  t.face.clear_transcript();
  run("if exist");
  EXPECT_EQ(shown(), "Syntax error\n");
}

// Each IF's command may be another IF; a line of thousands of them is taken
// in turn, not by going deeper for each one.
TEST_F(InterpreterTest, ALineOfTwentyThousandIfsRunsItsCommandOnlyWhenEveryOneHolds) {
  put("sf.bat", "x");
  std::string ifs;
  for (int i = 0; i < 20000; ++i) ifs += "IF EXIST SF.BAT ";
  run(ifs + "@echo all held");
  EXPECT_EQ(shown(), "all held\n");
  t.face.clear_transcript();
  run(ifs + "IF NOT EXIST SF.BAT " + ifs + "echo never");
  EXPECT_EQ(shown(), "");
  run(ifs + "IF EXIST");
  EXPECT_EQ(shown(), "Syntax error\n");
}

// DOS: PAUSE prompts and takes exactly one key.
TEST_F(InterpreterTest, PauseWaitsForOneKey) {
  t.face.idle(3);
  t.face.type("xy");
  run("PAUSE");
  EXPECT_EQ(shown(), "Press any key to continue . . .\n");
  EXPECT_EQ(t.platform.console.read_key(), "y");
}

// Not DOS, which would wait for ever: with no input left there is no key
// to wait for.
TEST_F(InterpreterTest, PauseReturnsAtOnceWhenInputHasEnded) {
  run("pause");
  EXPECT_EQ(shown(), "Press any key to continue . . .\n");
  EXPECT_LE(t.face.polls(), 2);
}

TEST_F(InterpreterTest, StartsThisProgramWithTheTail) {
  // DOS: a program's name in any case, with or without .EXE, gets the rest
  // of the line as its tail.
  run("torva config trv.cfg");
  run("TORVA.EXE CONFIG TRV.CFG > nul");
  // A path before the name is the same program: the log-on line as the
  // installer and the check recognise it.
  run("C:\\BBS\\Torva.Exe TRV.CFG");
  EXPECT_EQ(t.programs.started,
            (std::vector<std::string>{"self config trv.cfg", "self CONFIG TRV.CFG", "self TRV.CFG"}));
  EXPECT_EQ(t.face.children(), 3);
  EXPECT_EQ(shown(), "");
}

TEST_F(InterpreterTest, StartsExecutableFilesOfTheCurrentDirectory) {
  put("dailylmt.com", "x");
  // DOS: a name without extension is tried with .COM and .EXE.
  run("IF EXIST DAILYLMT.COM DAILYLMT.COM");
  run("dailylmt");
  EXPECT_EQ(t.programs.started, (std::vector<std::string>{path("dailylmt.com"), path("dailylmt.com")}));
  EXPECT_EQ(shown(), "");

  t.programs.files_runnable = false;
  run("DailyLmt.com");
  EXPECT_EQ(shown(), "Cannot run DAILYLMT.COM on this system\n");
  t.face.clear_transcript();
  // DOS: neither a command nor a program: "Bad command or file name".
  run("frobnicate now");
  run("sub.dat");
  EXPECT_EQ(shown(), "Bad command or file name\nBad command or file name\n");
  EXPECT_EQ(t.programs.started.size(), 3u);
}

TEST_F(InterpreterTest, FailuresShowAMessageAndRaiseNothing) {
  put("a.txt", "x");
  make_directory("locked");
  const std::pair<const char*, const char*> cases[] = {
      // DOS: each failure shows its own message and the line ends there.
      {"echo hi > q:\\out.txt", "Invalid drive\n"},
      {"echo hi > nodir\\out.txt", "Path not found\n"},
      {"echo hi > locked", "Access denied\n"},
      {"copy a.txt q:\\b.txt", "Invalid drive\n"},
      // DOS: COPY adds its count of files copied.
      {"copy a.txt nodir\\b.txt", "Path not found\n        0 file(s) copied\n"},
      {"copy", "Required parameter missing\n"},
      // DOS: a ">" with no name is a syntax error.
      {"echo a >", "Syntax error\n"},
  };
  for (const auto& [line, message] : cases) {
    t.face.clear_transcript();
    run(line);
    EXPECT_EQ(shown(), message) << line;
  }
  EXPECT_EQ(entries(), (std::set<std::string>{"a.txt", "locked"}));
}

}  // namespace
}  // namespace torva
