// torva --help, torva COMMAND --help and torva --version: what a sysop who
// meets the program first types. None reads or writes a file.
#include "sysop/help.h"

#include <span>

namespace torva {

namespace {

// The compiler joins the two adjacent literals, so TORVA_VERSION has to expand to a quoted string.
// Left undefined or given without its quotes, it stops the build instead of printing a wrong
// version.
constexpr std::string_view kVersion = "torva " TORVA_VERSION;  // project() in CMakeLists.txt

// At most 79 columns a line, so that it fits an 80-column screen as it is.
constexpr std::string_view kHelp[] = {
    "torva: a post/call ratio door for Spitfire boards",
    "",
    "Run in the board's directory. CONFIG is the configuration file (TRV.CFG if",
    "left out); a mode word comes first, so no configuration file can be named",
    "INSTALL, CHECK, REPORT, USER or UNINSTALL, nor begin with CONFIG. A first",
    "word that names no file and is a command mistyped (reprot, chek) is refused,",
    "as is one that begins with -. Such a configuration file goes after --:",
    "torva -- -ODD.CFG /D.",
    "",
    "  torva CONFIG            the check at a caller's log-on (in SFSEC<x>.BAT)",
    "  torva CONFIG /D         the door a lowered caller picks (in SF.BAT)",
    "  torva config FILE       the configuration form, which writes FILE",
    "  torva install [--dry-run]",
    "                          the installer: form, user file, batch and menu",
    "                          files; --dry-run lists each line it would add or",
    "                          change and changes nothing",
    "  torva check [CONFIG]    the board's set-up read through, nothing changed:",
    "                          one line per problem with its fix, then a summary",
    "  torva report [CONFIG] [--lowered] [--csv] [--log FILE]...",
    "               [--bulletin ANSI_FILE ASCII_FILE]",
    "                          every caller's standing, worst first: --lowered",
    "                          those whose last check FAILED, --csv as CSV,",
    "                          --log each node's TRV.LOG (default: this",
    "                          directory's), --bulletin a display-file pair of",
    "                          the callers whose last check FAILED",
    "  torva user NAME [CONFIG] [--level L] [--reset] [--base N] [--remove]",
    "             [--log FILE]...",
    "                          one caller's record, shown, or changed under the",
    "                          lock: --level L the level a lowered caller gets back,",
    "                          --reset counts from 00000 again, --base N sets",
    "                          the message base, --remove drops the record (and",
    "                          warns, from the logs, if the last check FAILED)",
    "  torva uninstall [--dry-run] [--purge]",
    "                          takes out what install put in, with backups, and",
    "                          names whom the last checks lowered: --dry-run",
    "                          shows it only, --purge deletes TORVA's own files",
    "  torva --help, -h        this text; torva COMMAND --help gives one command's",
    "  torva --version         the version",
    "",
    "Every command takes -- to end its options. check, report, user and",
    "uninstall end with status 0 when all is well (a record already as asked too),",
    "1 when they found a problem or what to change was not there (each named on",
    "standard error), 2 when they could not run.",
    "See torva(1) and TORVA.DOC.",
};

// This table and the "torva config FILE" entry in kHelp describe the same command separately, so a
// change to its usage has to be made in both. The same goes for each table below. The text is
// printed as it stands, so the 79-column limit of kHelp has to be kept by hand here too.
constexpr std::string_view kConfigHelp[] = {
    "usage: torva config FILE",
    "",
    "The configuration form: its fifteen fields filled in on the screen, then",
    "written to FILE (its name upper-cased); a FILE that exists gives the fields",
    "their values. The batch lines the installer writes name TRV.CFG.",
    "",
    "  --help, -h   this text",
    "  --           ends the options: a FILE that begins with - goes after it",
    "",
    "Example: torva config TRV.CFG",
};

// TRV.CFG is also spelled out in the config and check texts, and TRVUSER.DAT in the uninstall
// text. They are plain words in each literal with no shared constant behind them, so a renamed
// file has to be changed in every table that names it.
constexpr std::string_view kInstallHelp[] = {
    "usage: torva install",
    "",
    "The installer, run in the board's directory on a screen of 80 columns by",
    "25 rows: the configuration form for TRV.CFG, then the host's SFSEC<x>.BAT,",
    "SF.BAT, SFDOOR.MNU and SFINIT.BAT edited so that the door runs at log-on",
    "and from the door menu, and the user file TRVUSER.DAT made. torva check",
    "reads the result through; torva uninstall takes it out again.",
    "",
    "  --help, -h   this text",
    "",
    "Example: torva install",
};

// Of the texts for single commands, this one alone repeats the exit statuses 0, 1 and 2. kHelp
// gives them for check, report, user and uninstall together, so the two statements have to stay in
// agreement.
constexpr std::string_view kCheckHelp[] = {
    "usage: torva check [CONFIG]",
    "",
    "Reads the board's set-up through and changes nothing: the configuration",
    "(TRV.CFG when none is named), the user file, TRV.LOG and the host's batch",
    "and menu files, and whether the door may write the files it writes. One",
    "line per problem, with its fix, then a summary; status 0 when all is well,",
    "1 when it found a problem, 2 when it could not run. A CONFIG with blanks",
    "is quoted.",
    "",
    "  --help, -h   this text",
    "  --           ends the options: a CONFIG that begins with - goes after it",
    "",
    "Example: torva check TRV.CFG",
};

// The default named for --log is the one read_check_logs fills in when its list is empty. There a
// missing TRV.LOG simply means no checks yet, while a missing log that was named ends the command.
// With several logs a caller's later stamp counts, and of two at the same moment the one from the
// log named last.
constexpr std::string_view kReportHelp[] = {
    "usage: torva report [CONFIG] [--lowered] [--csv] [--log FILE]...",
    "                    [--bulletin ANSI_FILE ASCII_FILE]",
    "",
    "Every caller of the user file with the last check from TRV.LOG, worst",
    "first, then a summary. Nothing is written but the --bulletin files.",
    "",
    "  --lowered            only the callers whose last check FAILED",
    "  --csv                the same as CSV, a heading line first",
    "  --log FILE           a node's TRV.LOG, once per node (default: TRV.LOG here)",
    "  --bulletin ANSI ASC  a display-file pair of the callers whose last check",
    "                       FAILED",
    "  --help, -h           this text",
    "  --                   ends the options",
    "",
    "Example: torva report --lowered --log NODE1/TRV.LOG --log NODE2/TRV.LOG",
};

// Letter case matters because names are compared byte for byte: a check logged for "SAM" is not
// found under "Sam". In the example --reset stands before the "--", since after it nothing is
// taken as an option; that is what lets a name beginning with "-" through.
constexpr std::string_view kUserHelp[] = {
    "usage: torva user NAME [CONFIG] [--level L] [--reset] [--base N] [--remove]",
    "                  [--log FILE]...",
    "",
    "One caller's record: shown with its fields, its last check from TRV.LOG and",
    "the calls to its next check, or changed under the user file's lock, as the",
    "door changes it. NAME is written as the host writes it (letter case counts);",
    "a name with blanks is quoted, one that begins with - goes after --.",
    "",
    "  --level L    the level a PASSED gives back to a caller lowered now",
    "  --reset      the calls counted from 00000 again",
    "  --base N     the message base: messages entered before counting began",
    "  --remove     drops the record (and warns if the caller is lowered)",
    "  --log FILE   a node's TRV.LOG, once per node (default: TRV.LOG here)",
    "  --help, -h   this text",
    "  --           ends the options",
    "",
    "Example: torva user --reset -- \"--DARK KNIGHT--\"",
};

// The text sends the sysop to the host's user editor because the log holds only the outcome of
// each check, not the level the host has now. The file names after --purge are a promise of what
// gets deleted, so they have to follow what the command really removes.
constexpr std::string_view kUninstallHelp[] = {
    "usage: torva uninstall [--dry-run] [--purge]",
    "",
    "Takes out of the board what torva install put in, each host file kept in a",
    "backup first (SFBAT.ORG and SFDOOR.ORG keep the board before TORVA), and",
    "names the callers whom the last checks in TRV.LOG lowered, whose levels only",
    "the host's user editor gives back.",
    "",
    "  --dry-run    shows what would change and changes nothing",
    "  --purge      also deletes TRVUSER.DAT (under its lock), TRV.LOG, INSTALL.DIR,",
    "               install.inf and the display files, and names what it leaves",
    "  --help, -h   this text",
    "  --           ends the options",
    "",
    "Example: torva uninstall --dry-run",
};

// Taking a span lets one function print tables of different lengths, as each array converts to it
// with its own size. Nothing is copied: the views point at string literals, which last as long as
// the program.
void print_lines(Platform& platform, std::span<const std::string_view> lines) {
  // The strings carry no line end of their own, and an empty one stands for a blank line. Nothing
  // is wrapped or cut on the way.
  for (std::string_view line : lines) platform.console.print_line(line);
}

}  // namespace

// The name is matched exactly, in lower case, against one test after another. For "report" the
// first three fail, the fourth prints the fifteen lines of kReportHelp and returns, so the general
// text is not printed after it.
void print_help(Platform& platform, std::string_view command) {
  if (command == "config") return print_lines(platform, kConfigHelp);
  if (command == "install") return print_lines(platform, kInstallHelp);
  if (command == "check") return print_lines(platform, kCheckHelp);
  if (command == "report") return print_lines(platform, kReportHelp);
  if (command == "user") return print_lines(platform, kUserHelp);
  if (command == "uninstall") return print_lines(platform, kUninstallHelp);
  // Reached with an empty name and equally with one that matched nothing above; neither is
  // reported as an error. A new command without a test of its own would therefore show the whole
  // program's help.
  print_lines(platform, kHelp);
}

void print_version(Platform& platform) { platform.console.print_line(kVersion); }

}  // namespace torva
