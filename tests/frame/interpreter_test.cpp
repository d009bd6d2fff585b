/*
 * Runs DOS-style command lines, first through parse_command_line alone and then through
 * run_command on a test platform with a directory of its own. Each line is judged by the text it
 * shows, the names and bytes it leaves on disk, and the programs it asks to start. Shown text
 * piles up from one line to the next, so table tests clear the transcript before each row. A
 * command that fails is expected to show a message and not to throw, and the run helper checks
 * this for the lines passed to it.
 */
#include "frame/interpreter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "frame/command_line.h"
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
  // The text on both sides of a redirection is joined with its blanks, so "echo >> sfinit.bat
  // @ECHO OFF" leaves two blanks after echo. With two redirections the last one wins, and a CR or
  // LF ends the command, which drops "del x".
  const ParseCase cases[] = {
      {"copy sf.bat sfbat.bak > nul", "copy sf.bat sfbat.bak ", OutputKind::nul, ""},
      {"DIR /B *.* > INSTALL.DIR", "DIR /B *.* ", OutputKind::replace, "INSTALL.DIR"},
      {"echo >> sfinit.bat @ECHO OFF\n\r\n\r", "echo  @ECHO OFF", OutputKind::append, "sfinit.bat"},
      {"echo a>b c", "echo a c", OutputKind::replace, "b"},
      {"echo a >NUL", "echo a ", OutputKind::nul, ""},
      {"echo a > first >> second", "echo a  ", OutputKind::append, "second"},
      {"echo a > con", "echo a ", OutputKind::console, ""},
      {"echo a\rdel x", "echo a", OutputKind::console, ""},
      {"", "", OutputKind::console, ""},
  };
  for (const ParseCase& c : cases) {
    CommandLine parsed = parse_command_line(c.line);
    EXPECT_EQ(parsed.text, c.text) << c.line;
    EXPECT_EQ(parsed.output, c.output) << c.line;
    // Rows for nul and console carry an empty name only as filler; what the parser leaves in
    // output_name there is not fixed by this test.
    if (c.output == OutputKind::replace || c.output == OutputKind::append) {
      EXPECT_EQ(parsed.output_name, c.name) << c.line;
    }
    EXPECT_FALSE(parsed.bad_redirection) << c.line;
  }
  EXPECT_TRUE(parse_command_line("echo a >").bad_redirection);
}

class InterpreterTest : public ::testing::Test {
 protected:
  // A fatal failure inside this helper returns from the helper only, so the calling test still
  // goes on to its own checks.
  void run(std::string_view line) { ASSERT_NO_THROW(t.platform.run_command(line)) << line; }
  std::string path(std::string_view name) const { return t.dir / name; }
  void put(std::string_view name, std::string_view bytes) const { write_file(path(name), bytes); }
  void make_directory(std::string_view name) const { ASSERT_EQ(::mkdir(path(name).c_str(), 0755), 0); }
  std::string shown() const { return t.face.transcript(); }
  // Names come back spelled as on disk, so a set comparison catches a stray file as well as a
  // second one differing only in case.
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
  // Blanks between echo and its text are dropped, but those at the end are kept, so "echo hi >
  // out.txt" writes "hi " with the blank that stood before the sign. OUT.TXT must find the
  // existing out.txt, since names are matched without regard to case.
  const EffectCase cases[] = {
      {"echo hello", nullptr, nullptr, "hello\n"},
      {"ECHO", nullptr, nullptr, "ECHO is on\n"},
      {"Echo   spaced out  ", nullptr, nullptr, "spaced out  \n"},
      {"echo off", nullptr, nullptr, ""},
      {"echo > out.txt hi there", nullptr, "hi there\r\n", ""},
      {"echo hi > out.txt", "old line\r\n", "hi \r\n", ""},
      {"echo >> out.txt REM ", "A\r\n", "A\r\nREM \r\n", ""},
      {"ECHO second>>OUT.TXT", "first\r\n", "first\r\nsecond\r\n", ""},
      {"echo gone > nul", "kept\r\n", "kept\r\n", ""},
      {"echo gone > NUL", nullptr, nullptr, ""},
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
  // The last row starts with out.txt removed and writes no file, so the directory must end up
  // empty.
  EXPECT_EQ(entries(), std::set<std::string>{}) << "no NUL, OUT.TXT or stray file was created";
}

TEST_F(InterpreterTest, StartupBatchLineIsAppendedOnlyWhenTheFileIsMissing) {
  // The condition has to be tested before the redirection opens its file. Otherwise sfinit.bat
  // would already exist and the echo would never run.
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

// A Ctrl-Z inside a source is data, not its end; none is added at the end.
const std::string kA = "A1\r\n\x1a|";
const std::string kB = "B1\r\nB2\r\n";
// Rows that join two sources expect this same count of 1.
const char kOneCopied[] = "        1 file(s) copied\n";
const char kMissing[] = "File not found - missing.txt\n        0 file(s) copied\n";
const char kOntoItself[] = "File cannot be copied onto itself\n        0 file(s) copied\n";

TEST_F(InterpreterTest, CopyAndJoin) {
  // A directory as target takes the source's name, and a copy without a target goes to the current
  // directory, which is why "sub/../b.txt" meets itself. In "a.txt+b.txt a.txt" the target is also
  // a source, so its old bytes must be read before they are replaced. One missing source stops the
  // whole join, and c.txt is not created.
  const CopyCase cases[] = {
      {"copy a.txt b.txt", "b.txt", kA, kOneCopied},
      {"COPY A.TXT NEW.TXT > nul", "NEW.TXT", kA, ""},
      {"copy a.txt+b.txt c.txt", "c.txt", kA + kB, kOneCopied},
      {"copy a.txt + b.txt c.txt", "c.txt", kA + kB, kOneCopied},
      {"copy B.TXT+ a.txt c.txt", "c.txt", kB + kA, kOneCopied},
      {"copy a.txt+b.txt a.txt", "a.txt", kA + kB, kOneCopied},
      {"copy a.txt sub", "sub/a.txt", kA, kOneCopied},
      {"copy b.txt SUB\\Other.txt", "sub/Other.txt", kB, kOneCopied},
      {"copy sub/../b.txt", "b.txt", kB, kOntoItself},
      {"copy missing.txt c.txt", "c.txt", "", kMissing},
      {"copy a.txt+missing.txt c.txt", "c.txt", "", kMissing},
      {"copy a.txt a.txt", "a.txt", kA, kOntoItself},
      {"copy a.txt A.TXT", "a.txt", kA, kOntoItself},
  };
  make_directory("sub");
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.line);
    // Leftovers from an earlier row could make a later one pass, or fail a row that expects no
    // c.txt. The two sources are written afresh because one row joins onto a.txt.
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

TEST_F(InterpreterTest, CopyReplacesTheTargetWholeOrNotAtAll) {
  put("trvtemp.$$1", "one\r\n");
  put("trvtemp.$$2", "two\r\n");
  make_directory("work");
  put("work/TRVUSER.DAT", "old record\r\n");
  // A reader that opened the old file keeps seeing it whole: the new one is
  // renamed into place, never written over the old bytes.
  ASSERT_EQ(::link(path("work/TRVUSER.DAT").c_str(), path("reader").c_str()), 0);

  run("copy trvtemp.$$1+trvtemp.$$2 work\\trvuser.dat");
  // The command spells the target in lower case, yet the file keeps the name it already had on
  // disk.
  EXPECT_EQ(read_file(path("work/TRVUSER.DAT")), "one\r\ntwo\r\n");
  EXPECT_EQ(read_file(path("reader")), "old record\r\n");
  EXPECT_EQ(entries(), (std::set<std::string>{"trvtemp.$$1", "trvtemp.$$2", "work", "reader"}));

  // The second source does not exist, so the join fails and the target keeps the bytes of the
  // first copy.
  run("copy trvtemp.$$1+trvtemp.$$3 work\\trvuser.dat");
  EXPECT_EQ(read_file(path("work/TRVUSER.DAT")), "one\r\ntwo\r\n");
}

TEST_F(InterpreterTest, DeleteNamesAndPatterns) {
  put("install$.tmp", "x");
  put("A.TMP", "x");
  put("b.tmp", "x");
  put("keep.txt", "x");
  run("if exist install$.tmp del install$.tmp");
  // The file is gone by now, so the condition is false and del never gets to show "File not
  // found".
  run("if exist install$.tmp del install$.tmp");
  EXPECT_EQ(shown(), "");
  run("DEL INSTALL$.TMP > nul");
  EXPECT_EQ(shown(), "");
  run("del install$.tmp");
  EXPECT_EQ(shown(), "File not found\n");
  t.face.clear_transcript();
  // The pattern ignores case, so it takes both A.TMP and b.tmp.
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

  run("DIR /B *.* > INSTALL.DIR");
  // INSTALL.DIR does not list itself, so the names must be gathered before the output file
  // appears; the first row below, run later, does include it. The dot file is left out of both.
  EXPECT_EQ(read_file(path("INSTALL.DIR")), crlf({"DOOR.SYS", "SF.BAT", "SFSEC5.BAT", "WORK"}));
  const std::pair<const char*, const char*> cases[] = {
      {"dir /b", "DOOR.SYS\nINSTALL.DIR\nSF.BAT\nSFSEC5.BAT\nWORK\n"},
      {"Dir /B sf*.bat", "SF.BAT\nSFSEC5.BAT\n"},
      {"dir /b WORK", "TRVUSER.DAT\n"},
      {"dir /b work\\*.dat", "TRVUSER.DAT\n"},
      {"dir /b *.zip", "File not found\n"},
  };
  for (const auto& [line, listing] : cases) {
    t.face.clear_transcript();
    run(line);
    EXPECT_EQ(shown(), listing) << line;
  }
  // Both the listing and the redirected file must follow the platform's current directory, not the
  // one the test started in.
  t.platform.disk.change_directory("work");
  run("dir /b > install.inf");
  EXPECT_EQ(read_file(path("work/install.inf")), crlf({"TRVUSER.DAT"}));
}

TEST_F(InterpreterTest, CdChangesThePlatformDirectoryForLaterCommands) {
  make_directory("Work");
  make_directory("Work/deeper");
  run("cd");
  EXPECT_EQ(shown(), t.dir.path() + "\n");
  run("CD WORK");
  // The directory is typed as WORK but kept as Work, the spelling on disk, so that paths built
  // from it also work on a host that tells case apart.
  EXPECT_EQ(t.platform.disk.current_directory(), path("Work"));
  run("echo hi > here.txt");
  EXPECT_TRUE(file_exists(path("Work/here.txt")));
  run("cd deeper\\");
  EXPECT_EQ(t.platform.disk.current_directory(), path("Work/deeper"));
  run("cd ..\\..");
  EXPECT_EQ(t.platform.disk.current_directory(), t.dir.path());
  t.face.clear_transcript();
  run("cd nowhere");
  EXPECT_EQ(shown(), "Invalid directory\n");
  EXPECT_EQ(t.platform.disk.current_directory(), t.dir.path());
}

TEST_F(InterpreterTest, IfExistIsADirectorySearchForFiles) {
  put("dailylmt.com", "x");
  put("sub.dat", "x");
  make_directory("work");
  put("work/trvuser.dat", "x");
  // A directory's own name does not count as existing, though a pattern inside it does. An unknown
  // drive makes the condition false without a message.
  const std::pair<const char*, bool> cases[] = {
      {"IF EXIST DAILYLMT.COM echo yes", true},
      {"if exist daily*.c?m echo yes", true},
      {"if exist *.* echo yes", true},
      {"if exist *.exe echo yes", false},
      {"if exist work echo yes", false},
      {"if exist WORK\\*.* echo yes", true},
      {"if exist work\\TRVUSER.DAT echo yes", true},
      {"if not exist work echo yes", true},
      {"If Not Exist dailylmt.com echo yes", false},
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

TEST_F(InterpreterTest, PauseWaitsForOneKey) {
  t.face.idle(3);
  t.face.type("xy");
  run("PAUSE");
  EXPECT_EQ(shown(), "Press any key to continue . . .\n");
  // The three empty polls are waited out, x ends the pause and is used up, and y stays for the
  // next reader.
  EXPECT_EQ(t.platform.console.read_key(), "y");
}

TEST_F(InterpreterTest, PauseReturnsAtOnceWhenInputHasEnded) {
  run("pause");
  EXPECT_EQ(shown(), "Press any key to continue . . .\n");
  // Ended input must not leave the pause polling for a key that cannot come. It also returns
  // normally here, where read_key would end the program.
  EXPECT_LE(t.face.polls(), 2);
}

TEST_F(InterpreterTest, StartsThisProgramWithTheTail) {
  run("torva config trv.cfg");
  run("TORVA.EXE CONFIG TRV.CFG > nul");
  // The program's own name is known in either case, with or without ".EXE". The tail keeps its
  // case, while the redirection and the blank before it are cut off.
  EXPECT_EQ(t.programs.started, (std::vector<std::string>{"self config trv.cfg", "self CONFIG TRV.CFG"}));
  EXPECT_EQ(t.face.children(), 2);
  EXPECT_EQ(shown(), "");
}

TEST_F(InterpreterTest, StartsExecutableFilesOfTheCurrentDirectory) {
  put("dailylmt.com", "x");
  run("IF EXIST DAILYLMT.COM DAILYLMT.COM");
  // Without an extension, the name still finds dailylmt.com.
  run("dailylmt");
  EXPECT_EQ(t.programs.started, (std::vector<std::string>{path("dailylmt.com"), path("dailylmt.com")}));
  EXPECT_EQ(shown(), "");

  t.programs.files_runnable = false;
  run("DailyLmt.com");
  EXPECT_EQ(shown(), "Cannot run DAILYLMT.COM on this system\n");
  t.face.clear_transcript();
  run("frobnicate now");
  run("sub.dat");
  EXPECT_EQ(shown(), "Bad command or file name\nBad command or file name\n");
  // The third entry is the attempt that was refused. The two unknown commands add none, because no
  // such file was found to start.
  EXPECT_EQ(t.programs.started.size(), 3u);
}

TEST_F(InterpreterTest, FailuresShowAMessageAndRaiseNothing) {
  put("a.txt", "x");
  make_directory("locked");
  // For copy, an unknown drive shows only its message, while a missing folder is followed by the
  // count of 0 files. Redirecting onto a directory is refused as "Access denied".
  const std::pair<const char*, const char*> cases[] = {
      {"echo hi > q:\\out.txt", "Invalid drive\n"},
      {"echo hi > nodir\\out.txt", "Path not found\n"},
      {"echo hi > locked", "Access denied\n"},
      {"copy a.txt q:\\b.txt", "Invalid drive\n"},
      {"copy a.txt nodir\\b.txt", "Path not found\n        0 file(s) copied\n"},
      {"copy", "Required parameter missing\n"},
      {"echo a >", "Syntax error\n"},
  };
  for (const auto& [line, message] : cases) {
    t.face.clear_transcript();
    run(line);
    EXPECT_EQ(shown(), message) << line;
  }
  // None of the failed lines may leave a partly written or empty file behind.
  EXPECT_EQ(entries(), (std::set<std::string>{"a.txt", "locked"}));
}

}  // namespace
}  // namespace torva
