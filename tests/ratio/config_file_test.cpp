// TRV.CFG: the fifteen lines as the door run reads them and the form writes
// them.
#include "ratio/config_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/board.h"
#include "support/line_model.h"

namespace torva::testing {
namespace {

// The error read_config ends in, 0 when it reads the file.
int read_into(TestPlatform& t, DoorRun& run, Config& config, const std::string& bytes) {
  write_file(t.dir / "TRV.CFG", bytes);
  int error = error_of([&] { config = read_config(run, "TRV.CFG"); });
  return error;
}

TEST(ConfigFile, EveryLineIsTakenAsTyped) {
  BoardConfig c;
  c.ansi_display = " C:\\SF\\TRVRES.ANS ";
  c.violator_level = "05";
  c.work_directory = "WORK\\";
  c.checked_levels = {"10", "010", "", "0", "x y", "99"};
  TestPlatform t;
  DoorRun run(t.platform);
  Config config;
  ASSERT_EQ(read_into(t, run, config, c.bytes()), 0);
  EXPECT_EQ(config.ansi_display_file, " C:\\SF\\TRVRES.ANS ");
  EXPECT_EQ(config.violator_level, "05");
  EXPECT_EQ(config.violator_value, 5);
  EXPECT_EQ(config.work_directory, "WORK\\");
  EXPECT_EQ(std::vector<Text>(config.checked_levels.begin(), config.checked_levels.end()), c.checked_levels);
}

// An empty numeric line would make the next line's number the ratio and
// shift every later field by one; it is error 62 instead.
TEST(ConfigFile, NumericLinesAreReadFromTheirOwnLines) {
  struct Case {
    const char* ratio_line;
    const char* calls_line;
    int error;
    std::int32_t ratio, calls;
  } cases[] = {
      {"", "3", kInputPastEnd, 0, 0},
      {"3", "   ", kInputPastEnd, 0, 0},
      {" 4 ", "2.5", 0, 4, 2},  // rounded half to even
      {"3, and more", "5 calls", 0, 3, 5},
      {"abc", "5", 0, 0, 5},
      {"1E12", "5", kOverflow, 0, 0},
  };
  for (const Case& c : cases) {
    BoardConfig config;
    config.required_ratio = c.ratio_line;
    config.calls_before_check = c.calls_line;
    TestPlatform t;
    DoorRun run(t.platform);
    Config read;
    EXPECT_EQ(read_into(t, run, read, config.bytes()), c.error) << c.ratio_line;
    if (c.error != 0) {
      EXPECT_EQ(run.location, kLocConfigNumbers) << c.ratio_line;
      continue;
    }
    EXPECT_EQ(read.required_ratio, c.ratio) << c.ratio_line;
    EXPECT_EQ(read.calls_before_check, c.calls) << c.ratio_line;
  }
}

TEST(ConfigFile, AShortFileOrABadLevelEndsTheRead) {
  BoardConfig fourteen;
  fourteen.checked_levels.pop_back();
  BoardConfig violator;
  violator.violator_level = "1E10";
  TestPlatform t;
  DoorRun run(t.platform);
  Config config;
  EXPECT_EQ(read_into(t, run, config, fourteen.bytes()), kInputPastEnd);
  EXPECT_EQ(run.location, kLocConfigRest);
  EXPECT_EQ(read_into(t, run, config, violator.bytes()), kOverflow);
  EXPECT_EQ(run.location, kLocConfigText);
  // Lines ended by a lone CR or LF, and a final Ctrl-Z, read as CR LF.
  std::string mixed;
  for (const std::string& line : BoardConfig{}.lines()) mixed += line + (mixed.size() % 2 ? "\r" : "\n");
  EXPECT_EQ(read_into(t, run, config, mixed + "\x1a"), 0);
  EXPECT_EQ(config.checked_levels[5], "0");
}

// What stands in the file's place ends the read at its open, with the
// number the trap logs; a FIFO is refused at once, where the door used to
// wait for a writer and hang the log-on.
TEST(ConfigFile, NoFileAFolderOrAFifoEndsTheReadAtItsOpen) {
  TestPlatform t;
  DoorRun run(t.platform);
  ASSERT_EQ(mkfifo((t.dir / "FIFO.CFG").c_str(), 0600), 0);
  std::filesystem::create_directory(t.dir / "DIR.CFG");
  const struct {
    const char* name;
    int error;
  } cases[] = {{"MISSING.CFG", kFileNotFound},
               {"DIR.CFG", kAccessError},
               {"FIFO.CFG", kAccessError},
               {"NODIR\\X.CFG", kPathNotFound}};
  for (const auto& c : cases) {
    run.location = 0;
    EXPECT_EQ(error_of([&] { read_config(run, c.name); }), c.error) << c.name;
    EXPECT_EQ(run.location, kLocConfigOpen) << c.name;
  }
}

// What the form saves, the door reads back as typed; the form starts from
// what the file holds, "" for lines it lacks.
TEST(ConfigFile, WhatTheFormWritesComesBackAsTyped) {
  TestPlatform t;
  ConfigAnswers answers = {"A.ANS", "A.ASC", "10", "5", "3", "5", "S.ANS", "S.ASC",
                           "W\\",   "10",    "20", "0", "0", "0", "\xe1"};
  write_config(t.platform, "TRV.CFG", answers);
  EXPECT_EQ(read_file(t.dir / "TRV.CFG"), crlf_joined(std::vector<std::string>(answers.begin(), answers.end())));
  std::optional<ConfigText> back = read_config_text(t.platform.disk, "trv.cfg");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->lines, answers);
  EXPECT_EQ(back->present, 15u);
  EXPECT_EQ(back->notes, "");

  EXPECT_EQ(read_config_text(t.platform.disk, "NONE.CFG"), std::nullopt);
  EXPECT_EQ(error_of([&] { read_config_text(t.platform.disk, "NOWHERE\\NONE.CFG"); }), 76);
  write_file(t.dir / "SHORT.CFG", "ONE\r\nTWO");
  std::optional<ConfigText> short_file = read_config_text(t.platform.disk, "SHORT.CFG");
  ASSERT_TRUE(short_file);
  EXPECT_EQ(short_file->present, 2u);
  EXPECT_EQ(short_file->lines[0], "ONE");
  EXPECT_EQ(short_file->lines[1], "TWO");
  EXPECT_EQ(short_file->lines[14], "");
}

// Every reader but the door's splits the file one way: a Ctrl-Z that ends
// it is no part of the last line, and the bytes after line 15 are the
// notes, kept as they stand, a Ctrl-Z among them too.
TEST(ConfigFile, TheBytesSplitIntoFifteenLinesAndTheNotes) {
  const std::string fifteen = crlf_joined(std::vector<std::string>(15, "x"));
  struct Case {
    std::string bytes;
    size_t present;
    std::string last, notes;
  } cases[] = {
      {"", 0, "", ""},
      {"A\r\nB\n\x1a", 2, "", ""},
      {"A\r\nB\x1a", 2, "", ""},
      {"A\r\nB\x1a\x1a", 2, "", ""},  // one Ctrl-Z ends the file; the other is line 2's
      {fifteen, 15, "x", ""},
      {fifteen + "\x1a", 15, "x", "\x1a"},
      {fifteen + "notes\nsaid\r", 15, "x", "notes\nsaid\r"},
      {fifteen.substr(0, fifteen.size() - 2) + "\x1a", 15, "x", ""},
  };
  for (const Case& c : cases) {
    const ConfigText text = split_config(c.bytes);
    EXPECT_EQ(text.present, c.present) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(text.lines[14], c.last) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(text.notes, c.notes) << ::testing::PrintToString(c.bytes);
  }
  EXPECT_EQ(split_config("A\r\nB\x1a\x1a").lines[1], "B\x1a");
}

// The levels a sysop means to watch: neither empty nor "0", each with its
// line and whether the host could ever hold it as typed.
TEST(ConfigFile, WatchedLevelsLeaveOutEmptyAndZero) {
  Config c;
  c.checked_levels = {"0", "10", "", "010", "x\\y", "0"};
  const std::vector<WatchedLevel> levels = watched_levels(c);
  ASSERT_EQ(levels.size(), 3u);
  EXPECT_EQ(levels[0].line, 11);
  EXPECT_EQ(levels[0].level, "10");
  EXPECT_TRUE(levels[0].sound);
  EXPECT_EQ(levels[1].line, 13);
  EXPECT_FALSE(levels[1].sound);
  EXPECT_EQ(levels[2].level, "x\\y");
  EXPECT_FALSE(levels[2].sound);
  c.checked_levels = {"", "0", "0", "0", "0", "0"};
  EXPECT_TRUE(watched_levels(c).empty());
}

// The installer's read-back: each text in the field the door reads it into,
// no number read, the two numeric lines passed over.
TEST(ConfigFile, TextsArePlacedInTheirFields) {
  ConfigAnswers lines;
  for (size_t i = 0; i < lines.size(); ++i) lines[i] = "L" + std::to_string(i + 1);
  lines[3] = "1E10";  // a level the door run would refuse
  Config c;
  place_config_texts(c, lines);
  EXPECT_EQ(c.ansi_display_file, "L1");
  EXPECT_EQ(c.ascii_display_file, "L2");
  EXPECT_EQ(c.level_if_user_file_deleted, "L3");
  EXPECT_EQ(c.violator_level, "1E10");
  EXPECT_EQ(c.violator_value, 0);
  EXPECT_EQ(c.required_ratio, 0);
  EXPECT_EQ(c.calls_before_check, 0);
  EXPECT_EQ(c.ansi_skip_file, "L7");
  EXPECT_EQ(c.ascii_skip_file, "L8");
  EXPECT_EQ(c.work_directory, "L9");
  for (size_t i = 0; i < c.checked_levels.size(); ++i) EXPECT_EQ(c.checked_levels[i], lines[9 + i]);
}

}  // namespace
}  // namespace torva::testing
