// Every file the door run, the configuration form and the installer open,
// met in turn by each fault a board's disk can hold: missing, empty, a
// folder in its place, unreadable, write-protected, binary garbage, a line
// of megabytes, CR or LF line ends alone, a Ctrl-Z inside, a name with
// blanks and mixed case, a full disk. One table says what each cell must
// end in; every run goes as the user nobody (root ignores permission bits)
// and then every file of the board is checked: it is as it was, or as far
// as the run got it exactly as a clean run leaves it.
//
// docs/fault-matrix.md is this table printed; TORVA_WRITE_FAULT_MATRIX=path
// writes it anew.
#include <fcntl.h>
#include <signal.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statfs.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "base/error.h"
#include "base/line_split.h"
#include "base/numbers.h"
#include "ratio/locations.h"
#include "support/board.h"
#include "support/installer_board.h"
#include "support/line_model.h"
#include "support/small_disk.h"

namespace torva::testing {
namespace {

namespace fs = std::filesystem;

// Runs the program on a temporary board for one table cell at a time and compares what is left on
// disk with a model of it. A Cell pairs a program, a file and a fault with an Expect; FaultBoard
// lays out the clean files, applies the fault, records the files' states and then takes
// permissions away or fills the disk. Its run() works in a forked child without root's rights,
// which sends status, report and screen back through a pipe. Checker derives each file's wanted
// State from the recorded one and the last step reached. The same table gives the test names and
// the text docs/fault-matrix.md is compared with.
enum class Program { door, door_unchecked, form, installer };

// The order of the names matters: cell_name() and fault_heading() use the value as an index into
// their own lists of twelve texts. A fault added here needs an entry at the same place in both
// lists and in kFaults, and a case in faulty(), apply_fault() or protect() that brings it about.
enum class Fault {
  missing,
  empty,
  folder,
  unreadable,
  read_only,
  garbage,
  long_line,
  cr_only,
  lf_only,
  ctrl_z,
  odd_name,
  full_disk,
};
// Gives the columns of the printed page and their order. A fault left out here would have no
// column, although its cells would still run as tests, since those are taken from the table
// itself.
constexpr Fault kFaults[] = {Fault::missing,   Fault::empty,   Fault::folder,    Fault::unreadable,
                             Fault::read_only, Fault::garbage, Fault::long_line, Fault::cr_only,
                             Fault::lf_only,   Fault::ctrl_z,  Fault::odd_name,  Fault::full_disk};

// The files of a board, each with what a run does to it.
enum class File {
  door_sys,
  sfdoors,
  config,
  users,
  log,
  ansi_panel,
  ascii_panel,
  ansi_skip,
  ascii_skip,   // door run
  // The same TRV.CFG on disk stands under three names, config, form_config and trv_cfg, because
  // the door run reads it, the form replaces it and the installer has it made: what it must hold
  // afterwards differs. In the same way users and new_users are both WORK/TRVUSER.DAT.
  form_config,  // the form
  listing,
  trv_cfg,
  sfsec10,
  sfsec20,
  sf_bat,
  sf_bak,
  menu,
  menu_bak,
  sfinit,
  work_listing,
  new_users,
};

// How far a run got. A later step implies the earlier ones of its program.
// Door run: the drop file, the log line, the count, the ANSI panel, the
// plain panel. Installer: the listing, the form, the work directory, the
// violator's batch, the other batches, the backup of SF.BAT, SF.BAT, the
// menu, SFINIT.BAT.
enum Step : int {
  // Lies below the steps of all three programs, so with it Checker::reached() is false for each of
  // them and the files are wanted as they were before the run.
  nothing = 0,
  // The door run's steps count from 1 to 5 in the order the run writes. A cell that reached
  // counted (3) therefore wants the drop file, the log line and the user file done, while
  // ansi_done (4) and all_done (5) are not, so both panels stay as they were.
  drop_file = 1,
  log_line,
  counted,
  ansi_done,
  all_done,
  // The installer's steps start again at 1 and go up to 9, so listed has the value of drop_file
  // and form_saved that of log_line. A step means something only together with the program of its
  // cell; mixing the two sets compiles without a word.
  listed = 1,
  form_saved,
  work_done,
  violator_batch,
  batches,
  sf_backup,
  sf_bat_done,
  menu_done,
  sfinit_done,
  // The form has a single step: its file is either replaced whole or left alone.
  saved = 1,
};

// The helper functions below fill this struct by position. A field put in the middle would shift
// their values into the wrong members, so a new one belongs at the end, with a default that suits
// the present cells.
struct Expect {
  int status = 0;           // exit status of the run
  // Used together with the location in two places: Checker builds the log entry that TRV.LOG must
  // have gained from them, and outcome() prints them as "trap N at L".
  int error = 0;            // door run: the error entry's number in TRV.LOG (status 1)
  int location = 0;         // and its location
  // Compared as a number with the step each file belongs to. Files of a higher step must be
  // unchanged, so a value set too high makes the test want writes that did not happen, and one set
  // too low makes it reject good ones.
  int reached = 0;          // the last step whose effects are all on disk
  // Looked for as a part of the output, so a telling piece is enough, as in "install.inf: disk
  // full; make room". A piece that other failures would show as well proves little.
  const char* shown = "";   // a text the screen (or, for status 2, the report) must hold
  // Such a cell keeps reached at nothing although the user file does change: door_expected() asks
  // for this flag before it looks at the step, and the log, the drop file and the panels are
  // wanted unchanged.
  bool new_record = false;  // the door run appended a record for the caller and ended
  int skipped = 0;          // a step whose files stay as they were although later steps ran
  bool reported = false;    // `shown` is in the report, not on the screen
};

// The last step has to be named because a full run ends at a different number for each program: 5
// for the door run, 9 for the installer, 1 for the form. A text can be added for a run that goes
// through but shows a message on the way.
Expect works(int reached, const char* shown = "") { return {0, 0, 0, reached, shown}; }
// Without a third argument the trap came before anything was written but its own log entry. With
// one, the earlier steps count as done: a write-protected TRVUSER.DAT gives log_line, so the drop
// file must have its new line and the log both the check line and the trap's entry, while the user
// file keeps its old bytes.
Expect trapped(int error, int location, int reached = nothing) {
  return {1, error, location, reached, "ERROR OCCURRED!!! CHECK CONFIGURATION FILE!"};
}
// Status 2 makes the test look for the text in the report instead of on the screen. In a door run
// it also tells Checker that the log must be as it was, the trap having been unable to write its
// entry.
Expect stops(const char* report, int reached) { return {2, 0, 0, reached, report}; }
// Waits for a key the scripted input no longer has (status 3).
Expect waits(int reached) { return {3, 0, 0, reached, ""}; }
// Fixed at nothing, as the form refuses before it writes. Where the installer's form refuses,
// INSTALL.DIR is already on disk; those cells spell their Expect out with status 4 and the step
// listed.
Expect refused(const char* report) { return {4, 0, 0, nothing, report}; }
// Ends with status 0 like a full run, yet with no step reached, so that the record added to the
// user file is the one change wanted.
Expect new_record() { return {0, 0, 0, nothing, "", true}; }
// Refused by the installer with nothing of the host's changed (status 1).
Expect declines(const char* shown, int reached) { return {1, 0, 0, reached, shown}; }
// Refused by the installer before it writes anything, a file it would
// write being one it may not (status 1, one line on standard error).
Expect unwritable(const char* report) { return {1, 0, 0, nothing, report, false, 0, true}; }

// FaultBoard and Checker keep a reference to the cell they are given, so it must outlive them. The
// note has no part in the test; it is printed under the matrix.
struct Cell {
  Program program;
  File file;
  Fault fault;
  Expect expect;
  const char* note = "";  // what the outcome means, for the printed matrix
};

// ---------------------------------------------------------------------------
// The table.

const int kDone = all_done;
// The number of a whole installation, 9, as kDone is 5 for a whole door run. The table uses these
// two so that a cell which runs to the end need not name the last step.
const int kInstalled = sfinit_done;

// The form's own refusal. The 255 here is the same length over_old_values() counts on when it
// wipes an old answer.
constexpr const char* kLineTooLong = "is longer than the form's 255 characters";
// What the installer reports when the form it started came to a bad end, whatever the cause. The
// cause shows in the status of the cell: 2 where the form could not read its file (a folder, no
// permission), 4 where it refused a line as too long.
constexpr const char* kFormFailed = "the configuration form did not end normally";
constexpr const char* kFormRefuses = "the form refuses a line too long to show";
// A note for cells whose own file is not the one that fails. Notes with equal text share one
// number on the page, so the wording is kept here once.
constexpr const char* kInstallDirFirst = "the board's folder holds INSTALL.DIR, which is written first";

// The table is built at the first call and lives until the program ends, so references and
// pointers to its cells stay good; the disk test below keeps such a pointer. Tests, names and the
// printed page all read this one copy.
const std::vector<Cell>& cells() {
  using F = Fault;
  using P = Program;
  // The trap numbers follow the fault: 53 goes with a missing file, 62 with an empty one or
  // garbage, 75 with a folder or a missing permission, 61 with a full disk. The location says
  // which step of the run met the file. A pair of file and fault with no entry is not tested and
  // prints as a blank; the files a door run merely reads have none for read_only and full_disk.
  static const std::vector<Cell> table = {
      // DOOR.SYS: read twice, lines 52 and 15.
      {P::door, File::door_sys, F::missing, trapped(53, kLocDoorSysMessages)},
      {P::door, File::door_sys, F::empty, trapped(62, kLocDoorSysMessages)},
      {P::door, File::door_sys, F::folder, trapped(75, kLocDoorSysMessages)},
      {P::door, File::door_sys, F::unreadable, trapped(75, kLocDoorSysMessages)},
      {P::door, File::door_sys, F::garbage, trapped(62, kLocDoorSysMessages)},
      {P::door, File::door_sys, F::long_line, works(kDone)},
      {P::door, File::door_sys, F::cr_only, works(kDone)},
      {P::door, File::door_sys, F::lf_only, works(kDone)},
      {P::door, File::door_sys, F::ctrl_z, works(kDone)},
      {P::door, File::door_sys, F::odd_name, works(kDone)},

      // SFDOORS.DAT: the caller's name, then read and replaced with a new line 11.
      {P::door, File::sfdoors, F::missing, trapped(53, kLocCallerName)},
      {P::door, File::sfdoors, F::empty, trapped(62, kLocCallerName)},
      {P::door, File::sfdoors, F::folder, trapped(75, kLocCallerName)},
      {P::door, File::sfdoors, F::unreadable, trapped(75, kLocCallerName)},
      {P::door, File::sfdoors, F::read_only, trapped(75, kLocDropWrite)},
      {P::door, File::sfdoors, F::garbage, trapped(62, kLocCallerName)},
      {P::door, File::sfdoors, F::long_line, works(kDone)},
      {P::door, File::sfdoors, F::cr_only, works(kDone)},
      {P::door, File::sfdoors, F::lf_only, works(kDone)},
      {P::door, File::sfdoors, F::ctrl_z, works(kDone)},
      {P::door, File::sfdoors, F::odd_name, works(kDone)},
      {P::door, File::sfdoors, F::full_disk, trapped(61, kLocDropWrite)},

      // The configuration file named on the command line.
      {P::door, File::config, F::missing, trapped(53, kLocConfigOpen)},
      {P::door, File::config, F::empty, trapped(62, kLocConfigText)},
      {P::door, File::config, F::folder, trapped(75, kLocConfigOpen)},
      {P::door, File::config, F::unreadable, trapped(75, kLocConfigOpen)},
      {P::door, File::config, F::garbage, trapped(62, kLocConfigText)},
      {P::door, File::config, F::long_line, works(kDone)},
      {P::door, File::config, F::cr_only, works(kDone)},
      {P::door, File::config, F::lf_only, works(kDone)},
      {P::door, File::config, F::ctrl_z, works(kDone)},
      {P::door, File::config, F::odd_name, works(kDone)},

      // TRVUSER.DAT in the work directory: looked up, then replaced with the call counted.
      {P::door, File::users, F::missing, trapped(53, kLocFirstLookup)},
      {P::door, File::users, F::empty, trapped(62, kLocFirstLookup)},
      {P::door, File::users, F::folder, trapped(75, kLocFirstLookup)},
      {P::door, File::users, F::unreadable, trapped(75, kLocFirstLookup)},
      {P::door, File::users, F::read_only, trapped(75, kLocRewrite, log_line)},
      {P::door, File::users, F::garbage, new_record(), "no record in it: the caller's is added after it"},
      {P::door, File::users, F::long_line, works(kDone)},
      {P::door, File::users, F::cr_only, works(kDone)},
      {P::door, File::users, F::lf_only, works(kDone)},
      {P::door, File::users, F::ctrl_z, works(kDone), "the Ctrl-Z goes, its line stays"},
      {P::door, File::users, F::odd_name, works(kDone)},
      {P::door, File::users, F::full_disk, trapped(61, kLocRewrite, log_line)},

      // TRV.LOG: the check line, and the trap's own entries.
      {P::door, File::log, F::missing, works(kDone)},
      {P::door, File::log, F::empty, works(kDone)},
      {P::door, File::log, F::folder, stops("path/file access error", drop_file), "the trap cannot log either"},
      {P::door, File::log, F::unreadable, stops("path/file access error", drop_file), "the trap cannot log either"},
      {P::door, File::log, F::read_only, stops("path/file access error", nothing),
       "SFDOORS.DAT fails first; the trap cannot log"},
      {P::door, File::log, F::garbage, works(kDone),
       "the new line starts a line of its own, the last one marked as cut"},
      {P::door, File::log, F::long_line, works(kDone)},
      {P::door, File::log, F::cr_only, works(kDone)},
      {P::door, File::log, F::lf_only, works(kDone)},
      {P::door, File::log, F::ctrl_z, works(kDone)},
      {P::door, File::log, F::odd_name, works(kDone)},
      {P::door, File::log, F::full_disk, stops("disk full", drop_file), "the trap cannot log either"},

      // The display files, written anew after a tested call.
      {P::door, File::ansi_panel, F::missing, works(kDone)},
      {P::door, File::ansi_panel, F::empty, works(kDone)},
      {P::door, File::ansi_panel, F::folder, trapped(75, kLocPanels, counted)},
      {P::door, File::ansi_panel, F::unreadable, trapped(75, kLocPanels, counted), "no write bit: not replaced"},
      {P::door, File::ansi_panel, F::read_only, trapped(75, kLocPanels, counted)},
      {P::door, File::ansi_panel, F::garbage, works(kDone)},
      {P::door, File::ansi_panel, F::long_line, works(kDone)},
      {P::door, File::ansi_panel, F::cr_only, works(kDone)},
      {P::door, File::ansi_panel, F::lf_only, works(kDone)},
      {P::door, File::ansi_panel, F::ctrl_z, works(kDone)},
      {P::door, File::ansi_panel, F::odd_name, works(kDone)},
      {P::door, File::ansi_panel, F::full_disk, trapped(61, kLocPanels, counted)},
      {P::door, File::ascii_panel, F::missing, works(kDone)},
      {P::door, File::ascii_panel, F::empty, works(kDone)},
      {P::door, File::ascii_panel, F::folder, trapped(75, kLocPanels, ansi_done)},
      {P::door, File::ascii_panel, F::unreadable, trapped(75, kLocPanels, ansi_done), "no write bit: not replaced"},
      {P::door, File::ascii_panel, F::read_only, trapped(75, kLocPanels, counted), "both panels share the folder"},
      {P::door, File::ascii_panel, F::garbage, works(kDone)},
      {P::door, File::ascii_panel, F::long_line, works(kDone)},
      {P::door, File::ascii_panel, F::cr_only, works(kDone)},
      {P::door, File::ascii_panel, F::lf_only, works(kDone)},
      {P::door, File::ascii_panel, F::ctrl_z, works(kDone)},
      {P::door, File::ascii_panel, F::odd_name, works(kDone)},
      {P::door, File::ascii_panel, F::full_disk, trapped(61, kLocPanels, counted), "both panels share the disk"},

      // The skip files, copied over the display files for a caller not yet tested.
      {P::door_unchecked, File::ansi_skip, F::missing, works(kDone, "File not found"), "no panel for this caller"},
      {P::door_unchecked, File::ansi_skip, F::empty, works(kDone)},
      {P::door_unchecked, File::ansi_skip, F::folder, works(kDone, "File not found"), "no panel for this caller"},
      {P::door_unchecked, File::ansi_skip, F::unreadable, works(kDone, "Access denied"), "no panel for this caller"},
      {P::door_unchecked, File::ansi_skip, F::garbage, works(kDone)},
      {P::door_unchecked, File::ansi_skip, F::long_line, works(kDone)},
      {P::door_unchecked, File::ansi_skip, F::cr_only, works(kDone)},
      {P::door_unchecked, File::ansi_skip, F::lf_only, works(kDone)},
      {P::door_unchecked, File::ansi_skip, F::ctrl_z, works(kDone)},
      {P::door_unchecked, File::ansi_skip, F::odd_name, works(kDone, "Too many parameters"),
       "the copy command splits the name at its blank: no panel"},
      {P::door_unchecked, File::ascii_skip, F::missing, works(kDone, "File not found"), "no panel for this caller"},
      {P::door_unchecked, File::ascii_skip, F::empty, works(kDone)},
      {P::door_unchecked, File::ascii_skip, F::folder, works(kDone, "File not found"), "no panel for this caller"},
      {P::door_unchecked, File::ascii_skip, F::unreadable, works(kDone, "Access denied"), "no panel for this caller"},
      {P::door_unchecked, File::ascii_skip, F::garbage, works(kDone)},
      {P::door_unchecked, File::ascii_skip, F::long_line, works(kDone)},
      {P::door_unchecked, File::ascii_skip, F::cr_only, works(kDone)},
      {P::door_unchecked, File::ascii_skip, F::lf_only, works(kDone)},
      {P::door_unchecked, File::ascii_skip, F::ctrl_z, works(kDone)},
      {P::door_unchecked, File::ascii_skip, F::odd_name, works(kDone, "Too many parameters"),
       "the copy command splits the name at its blank: no panel"},

      // The form writes the configuration file it is given.
      {P::form, File::form_config, F::missing, works(saved)},
      {P::form, File::form_config, F::empty, works(saved)},
      {P::form, File::form_config, F::folder, stops("path/file access error", nothing)},
      {P::form, File::form_config, F::unreadable, stops("path/file access error", nothing),
       "the form shows the current values, so it reads the file first"},
      {P::form, File::form_config, F::read_only, stops("path/file access error", nothing)},
      {P::form, File::form_config, F::garbage, refused(kLineTooLong), "600 bytes without a line end"},
      {P::form, File::form_config, F::long_line, refused(kLineTooLong)},
      {P::form, File::form_config, F::cr_only, works(saved)},
      {P::form, File::form_config, F::lf_only, works(saved)},
      {P::form, File::form_config, F::ctrl_z, works(saved)},
      {P::form, File::form_config, F::odd_name, works(saved), "the file of that name in any case is replaced"},
      {P::form, File::form_config, F::full_disk, stops("disk full", nothing)},

      // The installer's files, in the order it meets them. INSTALL.DIR is
      // written first, into the board's folder, so a write-protected or
      // full board folder stops the installer there, before any host file.
      {P::installer, File::listing, F::missing, works(kInstalled)},
      {P::installer, File::listing, F::empty, works(kInstalled)},
      {P::installer, File::listing, F::folder,
       stops("cannot write INSTALL.DIR: path/file access error; the installation stops here; nothing was changed",
             nothing)},
      {P::installer, File::listing, F::unreadable,
       stops("cannot write INSTALL.DIR: path/file access error; the installation stops here; nothing was changed",
             nothing),
       "no write bit: not replaced"},
      {P::installer, File::listing, F::read_only, unwritable("the folder of SF.BAT may not be written"),
       "the board's folder is looked at first"},
      {P::installer, File::listing, F::garbage, works(kInstalled)},
      {P::installer, File::listing, F::long_line, works(kInstalled)},
      {P::installer, File::listing, F::cr_only, works(kInstalled)},
      {P::installer, File::listing, F::lf_only, works(kInstalled)},
      {P::installer, File::listing, F::ctrl_z, works(kInstalled)},
      {P::installer, File::listing, F::odd_name, works(kInstalled)},
      {P::installer, File::listing, F::full_disk,
       stops(
           "cannot write INSTALL.DIR: disk full; make room on the disk and run the command again; nothing was changed",
           nothing)},

      {P::installer, File::trv_cfg, F::missing, works(kInstalled)},
      {P::installer, File::trv_cfg, F::empty, works(kInstalled)},
      {P::installer, File::trv_cfg, F::folder, stops(kFormFailed, listed)},
      {P::installer, File::trv_cfg, F::unreadable, stops(kFormFailed, listed),
       "the form cannot show its values and saves nothing"},
      {P::installer, File::trv_cfg, F::read_only, unwritable("the folder of SF.BAT may not be written"),
       "the board's folder is looked at first"},
      {P::installer, File::trv_cfg, F::garbage, {4, 0, 0, listed, kFormFailed}, kFormRefuses},
      {P::installer, File::trv_cfg, F::long_line, {4, 0, 0, listed, kFormFailed}, kFormRefuses},
      {P::installer, File::trv_cfg, F::cr_only, works(kInstalled)},
      {P::installer, File::trv_cfg, F::lf_only, works(kInstalled)},
      {P::installer, File::trv_cfg, F::ctrl_z, works(kInstalled)},
      {P::installer, File::trv_cfg, F::odd_name, works(kInstalled)},
      {P::installer, File::trv_cfg, F::full_disk,
       stops(
           "cannot write INSTALL.DIR: disk full; make room on the disk and run the command again; nothing was changed",
           nothing),
       kInstallDirFirst},

      {P::installer, File::sfsec10, F::missing, works(kInstalled)},
      {P::installer, File::sfsec10, F::empty, works(kInstalled)},
      {P::installer, File::sfsec10, F::folder, declines("SFSEC10.BAT is a folder, not a plain file", form_saved)},
      {P::installer, File::sfsec10, F::unreadable,
       declines("SFSEC10.BAT may not be written (it is read-only)", form_saved)},
      {P::installer, File::sfsec10, F::read_only, unwritable("the folder of SF.BAT may not be written"),
       "the board's folder is looked at first"},
      {P::installer, File::sfsec10, F::garbage, works(kInstalled)},
      {P::installer, File::sfsec10, F::long_line, works(kInstalled)},
      {P::installer, File::sfsec10, F::cr_only, works(kInstalled)},
      {P::installer, File::sfsec10, F::lf_only, works(kInstalled)},
      {P::installer, File::sfsec10, F::ctrl_z, works(kInstalled)},
      {P::installer, File::sfsec10, F::odd_name, works(kInstalled)},
      {P::installer, File::sfsec10, F::full_disk,
       stops(
           "cannot write INSTALL.DIR: disk full; make room on the disk and run the command again; nothing was changed",
           nothing),
       kInstallDirFirst},

      // SF.BAT is looked at before anything is written.
      {P::installer, File::sf_bat, F::missing, stops("SF.BAT is not in this directory", nothing)},
      {P::installer, File::sf_bat, F::empty, stops("SF.BAT has no door label", nothing)},
      {P::installer, File::sf_bat, F::folder, stops("cannot read SF.BAT", nothing)},
      {P::installer, File::sf_bat, F::unreadable, stops("cannot read SF.BAT", nothing)},
      {P::installer, File::sf_bat, F::read_only,
       unwritable("SF.BAT may not be written (it is read-only); give write access to it (chmod u+w SF.BAT)")},
      {P::installer, File::sf_bat, F::garbage, stops("SF.BAT has no door label", nothing)},
      {P::installer, File::sf_bat, F::long_line, works(kInstalled)},
      {P::installer, File::sf_bat, F::cr_only, works(kInstalled)},
      {P::installer, File::sf_bat, F::lf_only, works(kInstalled)},
      {P::installer, File::sf_bat, F::ctrl_z, waits(batches),
       "the host reads no further than the Ctrl-Z, so door D is not offered"},
      {P::installer, File::sf_bat, F::odd_name, works(kInstalled)},
      {P::installer, File::sf_bat, F::full_disk,
       stops(
           "cannot write INSTALL.DIR: disk full; make room on the disk and run the command again; nothing was changed",
           nothing),
       kInstallDirFirst},

      {P::installer, File::sf_bak, F::missing, works(kInstalled)},
      {P::installer, File::sf_bak, F::empty, works(kInstalled)},
      {P::installer, File::sf_bak, F::folder,
       unwritable("SFBAT.BAK is a folder, so the old file cannot be kept under that name")},
      {P::installer, File::sf_bak, F::unreadable,
       unwritable("SFBAT.BAK may not be written (it is read-only); give write access to it (chmod u+rw SFBAT.BAK)"),
       "no write bit"},
      {P::installer, File::sf_bak, F::read_only, unwritable("the folder of SF.BAT may not be written"),
       "the board's folder is looked at first"},
      {P::installer, File::sf_bak, F::garbage, works(kInstalled)},
      {P::installer, File::sf_bak, F::long_line, works(kInstalled)},
      {P::installer, File::sf_bak, F::cr_only, works(kInstalled)},
      {P::installer, File::sf_bak, F::lf_only, works(kInstalled)},
      {P::installer, File::sf_bak, F::ctrl_z, works(kInstalled)},
      {P::installer, File::sf_bak, F::odd_name, works(kInstalled)},
      {P::installer, File::sf_bak, F::full_disk,
       stops(
           "cannot write INSTALL.DIR: disk full; make room on the disk and run the command again; nothing was changed",
           nothing),
       kInstallDirFirst},

      {P::installer, File::menu, F::missing, works(kInstalled)},
      {P::installer, File::menu, F::empty, works(kInstalled)},
      {P::installer, File::menu, F::folder, unwritable("SFDOOR.MNU is a folder, not a plain file")},
      {P::installer, File::menu, F::unreadable,
       unwritable("SFDOOR.MNU may not be written (it is read-only); give write access to it (chmod u+rw SFDOOR.MNU)"),
       "no write bit"},
      {P::installer, File::menu, F::read_only, unwritable("the folder of SF.BAT may not be written"),
       "the board's folder is looked at first"},
      {P::installer, File::menu, F::garbage, works(kInstalled)},
      {P::installer, File::menu, F::long_line, works(kInstalled)},
      {P::installer, File::menu, F::cr_only, works(kInstalled)},
      {P::installer, File::menu, F::lf_only, works(kInstalled)},
      {P::installer, File::menu, F::ctrl_z, works(kInstalled)},
      {P::installer, File::menu, F::odd_name, works(kInstalled)},
      {P::installer, File::menu, F::full_disk,
       stops(
           "cannot write INSTALL.DIR: disk full; make room on the disk and run the command again; nothing was changed",
           nothing),
       kInstallDirFirst},

      {P::installer, File::menu_bak, F::missing, works(kInstalled)},
      {P::installer, File::menu_bak, F::empty, works(kInstalled)},
      {P::installer, File::menu_bak, F::folder,
       unwritable("SFDOOR.BAK is a folder, so the old file cannot be kept under that name")},
      {P::installer, File::menu_bak, F::unreadable,
       unwritable("SFDOOR.BAK may not be written (it is read-only); give write access to it (chmod u+rw SFDOOR.BAK)"),
       "no write bit"},
      {P::installer, File::menu_bak, F::read_only, unwritable("the folder of SF.BAT may not be written"),
       "the board's folder is looked at first"},
      {P::installer, File::menu_bak, F::garbage, works(kInstalled)},
      {P::installer, File::menu_bak, F::long_line, works(kInstalled)},
      {P::installer, File::menu_bak, F::cr_only, works(kInstalled)},
      {P::installer, File::menu_bak, F::lf_only, works(kInstalled)},
      {P::installer, File::menu_bak, F::ctrl_z, works(kInstalled)},
      {P::installer, File::menu_bak, F::odd_name, works(kInstalled)},
      {P::installer, File::menu_bak, F::full_disk,
       stops(
           "cannot write INSTALL.DIR: disk full; make room on the disk and run the command again; nothing was changed",
           nothing),
       kInstallDirFirst},

      {P::installer, File::sfinit, F::missing, works(kInstalled)},
      {P::installer, File::sfinit, F::empty, works(kInstalled)},
      {P::installer, File::sfinit, F::folder, unwritable("SFINIT.BAT is a folder, not a plain file")},
      {P::installer, File::sfinit, F::unreadable,
       unwritable("SFINIT.BAT may not be written (it is read-only); give write access to it (chmod u+rw SFINIT.BAT)"),
       "no write bit"},
      {P::installer, File::sfinit, F::read_only, unwritable("the folder of SF.BAT may not be written"),
       "the board's folder is looked at first"},
      {P::installer, File::sfinit, F::garbage, works(kInstalled)},
      {P::installer, File::sfinit, F::long_line, works(kInstalled)},
      {P::installer, File::sfinit, F::cr_only, works(kInstalled)},
      {P::installer, File::sfinit, F::lf_only, works(kInstalled)},
      {P::installer, File::sfinit, F::ctrl_z, works(kInstalled)},
      {P::installer, File::sfinit, F::odd_name, works(kInstalled)},
      {P::installer, File::sfinit, F::full_disk,
       stops(
           "cannot write INSTALL.DIR: disk full; make room on the disk and run the command again; nothing was changed",
           nothing),
       kInstallDirFirst},

      // The work directory comes right after the form, before any log-on
      // line that needs its user file: a failure there stops the
      // installation with no host file changed.
      {P::installer, File::work_listing, F::missing, works(kInstalled)},
      {P::installer, File::work_listing, F::empty, works(kInstalled)},
      {P::installer, File::work_listing, F::folder, stops("cannot write WORK\\install.inf", form_saved)},
      {P::installer, File::work_listing, F::unreadable, stops("cannot write WORK\\install.inf", form_saved),
       "no write bit"},
      {P::installer, File::work_listing, F::read_only, stops("cannot write WORK\\install.inf", form_saved)},
      {P::installer, File::work_listing, F::garbage, works(kInstalled)},
      {P::installer, File::work_listing, F::long_line, works(kInstalled)},
      {P::installer, File::work_listing, F::cr_only, works(kInstalled)},
      {P::installer, File::work_listing, F::lf_only, works(kInstalled)},
      {P::installer, File::work_listing, F::ctrl_z, works(kInstalled)},
      {P::installer, File::work_listing, F::odd_name, works(kInstalled)},
      {P::installer, File::work_listing, F::full_disk,
       stops("cannot write WORK\\install.inf: disk full; make room", form_saved)},

      {P::installer, File::new_users, F::missing, works(kInstalled)},
      {P::installer, File::new_users, F::empty, works(kInstalled), "given its two title lines"},
      {P::installer, File::new_users, F::folder, stops("cannot read WORK\\TRVUSER.DAT", form_saved)},
      {P::installer, File::new_users, F::unreadable, stops("cannot read WORK\\TRVUSER.DAT", form_saved)},
      {P::installer, File::new_users, F::read_only, stops("cannot write WORK\\install.inf", form_saved),
       "no user file is made"},
      {P::installer, File::new_users, F::garbage, declines("not its two title lines", form_saved),
       "records without the title lines"},
      {P::installer, File::new_users, F::long_line, declines("not its two title lines", form_saved)},
      {P::installer, File::new_users, F::cr_only, declines("not its two title lines", form_saved)},
      {P::installer, File::new_users, F::lf_only, declines("not its two title lines", form_saved)},
      {P::installer, File::new_users, F::ctrl_z, declines("not its two title lines", form_saved)},
      {P::installer, File::new_users, F::odd_name, declines("not its two title lines", form_saved)},
      {P::installer, File::new_users, F::full_disk, stops("install.inf: disk full; make room", form_saved),
       "no user file is made"},
  };
  return table;
}

// ---------------------------------------------------------------------------
// The boards.

constexpr size_t kLongLine = 4 << 20;
// door_users(), kCheckLine and the records in Checker spell this name out. Changed here alone, the
// drop file would name a caller without a record, and the run would add one instead of counting
// the call.
const std::string kCaller = "JANE ROE";

// Describes a file once for all of its cells: where it lies, how the odd_name fault spells it, and
// what the layout and the long line have to know about it.
struct FileInfo {
  const char* label;  // as the matrix names it
  Program program;
  // Relative to the board's folder and with "/" because the test itself opens it; the
  // configuration lines name the same files with a backslash.
  const char* path;      // on the board, "/" between folders
  // Used for the odd_name fault in place of path, for the layout as well as the later look. It may
  // change the folder too: TRVUSER.DAT then lies in "Work Dir" instead of "WORK".
  const char* odd_path;  // the same file spelt with blanks or mixed case
  int config_line = 0;   // the configuration line that names it (1 to 15), if any
  const char* odd_config = "";
  int long_line = 1;  // the line made megabytes long
  bool there = true;  // on the clean board before the run
};

// Looked up with at(), so a File without an entry throws at its first use instead of giving an
// empty description. The map is built once, and the returned references stay good.
const FileInfo& info(File f) {
  static const std::map<File, FileInfo> files = {
      {File::door_sys, {"DOOR.SYS", Program::door, "DOOR.SYS", "Door.Sys"}},
      {File::sfdoors, {"SFDOORS.DAT", Program::door, "SFDOORS.DAT", "SfDoors.Dat"}},
      {File::config, {"TRV.CFG", Program::door, "TRV.CFG", "My Board.Cfg", 0, "", 3}},
      {File::users, {"TRVUSER.DAT", Program::door, "WORK/TRVUSER.DAT", "Work Dir/TrvUser.Dat", 9, "WORK DIR\\", 3}},
      {File::log, {"TRV.LOG", Program::door, "TRV.LOG", "Trv.Log"}},
      {File::ansi_panel,
       {"ANSI display file", Program::door, "SCREENS/TRVRES.ANS", "SCREENS/Trv Res.Ans", 1, "screens\\Trv Res.Ans", 1,
        false}},
      {File::ascii_panel,
       {"ASCII display file", Program::door, "SCREENS/TRVRES.ASC", "SCREENS/Trv Res.Asc", 2, "screens\\Trv Res.Asc", 1,
        false}},
      {File::ansi_skip,
       {"ANSI skip file", Program::door, "SCREENS/SKIP.ANS", "SCREENS/Skip It.Ans", 7, "SCREENS\\Skip It.Ans"}},
      {File::ascii_skip,
       {"ASCII skip file", Program::door, "SCREENS/SKIP.ASC", "SCREENS/Skip It.Asc", 8, "SCREENS\\Skip It.Asc"}},
      {File::form_config, {"the file it writes", Program::form, "TRV.CFG", "My Board.Cfg"}},
      {File::listing, {"INSTALL.DIR", Program::installer, "INSTALL.DIR", "Install.Dir", 0, "", 1, false}},
      {File::trv_cfg, {"TRV.CFG, read back", Program::installer, "TRV.CFG", "Trv.Cfg", 0, "", 1, false}},
      {File::sfsec10, {"SFSEC10.BAT", Program::installer, "SFSEC10.BAT", "SfSec10.Bat"}},
      {File::sfsec20, {"SFSEC20.BAT", Program::installer, "SFSEC20.BAT", "SFSEC20.BAT", 0, "", 1, false}},
      {File::sf_bat, {"SF.BAT", Program::installer, "SF.BAT", "Sf.Bat", 0, "", 2}},
      {File::sf_bak, {"SFBAT.BAK", Program::installer, "SFBAT.BAK", "SfBat.Bak", 0, "", 1, false}},
      {File::menu, {"SFDOOR.MNU", Program::installer, "SFDOOR.MNU", "SfDoor.Mnu"}},
      {File::menu_bak, {"SFDOOR.BAK", Program::installer, "SFDOOR.BAK", "SfDoor.Bak", 0, "", 1, false}},
      {File::sfinit, {"SFINIT.BAT", Program::installer, "SFINIT.BAT", "SfInit.Bat", 0, "", 2}},
      {File::work_listing,
       {"install.inf", Program::installer, "WORK/install.inf", "WORK/Install.Inf", 0, "", 1, false}},
      {File::new_users,
       {"TRVUSER.DAT (made)", Program::installer, "WORK/TRVUSER.DAT", "WORK/TrvUser.Dat", 0, "", 1, false}},
  };
  return files.at(f);
}

// The files whose state is taken before and after a run and compared. Both door programs get the
// same nine, so a run that should leave the skip files or DOOR.SYS alone is held to that as well.
// A file left out here would have its contents unchecked.
std::vector<File> files_of(Program program) {
  if (program == Program::door || program == Program::door_unchecked) {
    return {File::door_sys,   File::sfdoors,     File::config,    File::users,     File::log,
            File::ansi_panel, File::ascii_panel, File::ansi_skip, File::ascii_skip};
  }
  if (program == Program::form) return {File::form_config};
  return {File::listing, File::trv_cfg,  File::sfsec10, File::sfsec20,      File::sf_bat,   File::sf_bak,
          File::menu,    File::menu_bak, File::sfinit,  File::work_listing, File::new_users};
}

// Gives the folder part without its slash: "WORK/TRVUSER.DAT" becomes "WORK", and a plain
// "TRV.CFG" becomes an empty string, which callers that need a folder must handle.
std::string parent_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The search goes on behind the text just put in, so a replacement that holds the searched text is
// not replaced again. The searched text must not be empty: it would be found at every place and
// the loop would not end. With "a\r\nb" and "\r" the result is "a\rb".
std::string replaced_all(std::string text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// 600 bytes of binary garbage with NULs in it and no line end.
std::string garbage() {
  std::string bytes;
  // A fixed start value makes the bytes the same in each run, so a failing cell can be repeated.
  // The arithmetic is unsigned, where overflow wraps around by definition.
  unsigned state = 12345;
  for (int i = 0; i < 600; ++i) {
    state = state * 1103515245u + 12345u;
    char c = static_cast<char>((state >> 16) & 0xff);
    // Bytes 0, 7, 14 and so on are NUL, so a reader that stops at a NUL sees nothing at all.
    // Turning CR and LF into X on the next line keeps the whole a single line of 600 bytes, well
    // over the form's 255.
    if (i % 7 == 0) c = 0;
    if (c == '\r' || c == '\n') c = 'X';
    bytes += c;
  }
  return bytes;
}

std::vector<std::string> door_config_lines() {
  return {"SCREENS\\TRVRES.ANS",
          "SCREENS\\TRVRES.ASC",
          "10",
          "5",
          "3",
          "5",
          "SCREENS\\SKIP.ANS",
          "SCREENS\\SKIP.ASC",
          "WORK\\",
          "10",
          "20",
          "0",
          "0",
          "0",
          "0"};
}

// Two title lines and three records, the caller's between two others so that damage to a neighbour
// on either side shows. The flag picks a count of 13 or 2, which puts the caller at the tested or
// the untested side of the run. door_expected() looks for these exact texts.
std::string door_users(bool checked) {
  return crlf_joined({"--- TORVA v1.10 ---", "----[07-01-1996]----- ", "10,ANN;00003;1",
                      checked ? "10,JANE ROE;00013;400" : "10,JANE ROE;00002;400", "20,BOB;00099;50"});
}

// The line already in the log before the run. It has to be there still, with the new text behind
// it.
const char* const kOldLog = "PASSED;20:00:00;07-03-1996;-=[ 2 ]=- ANN\r\n";
// The 13 is the count as stored before this call: the log line is written before the user file
// goes on to 00014. The time and date are those the test platform must report, the same as in
// trap_entry().
const char* const kCheckLine = "FAILED;21:05:09;07-04-1996;-=[ 13 ]=- JANE ROE\r\n";
// Fifteen answers, the last four of them blank. form_expected() builds the wanted file from this
// same text, so the keys and the result cannot drift apart.
const char* const kFormKeys = "A.ANS\nA.ASC\n10\n5\n3\n5\nS.ANS\nS.ASC\nWORK\\\n10\n0\n\n\n\n\n";

// The form starts each answer as the old file's line: the keys take that
// back first, as far as the form could show it.
std::string over_old_values(std::string_view answers) {
  // Puts 255 backspaces before each answer, enough for the longest line the form accepts, so the
  // length of the old value need not be known. With a shorter value the surplus backspaces must do
  // nothing in the form. Without them an answer such as "10" would be added behind the old text.
  std::string keys;
  for (const std::string& answer : model_lines(answers)) keys += std::string(255, '\b') + answer + "\n";
  return keys;
}

// Builds the whole entry, bars included, so that the comparison with the log is byte for byte. An
// entry cut short, or written twice, fails it.
std::string trap_entry(int error, int location) {
  const std::string bar = "=========================================\r\n";
  return bar + "ERROR OCCURRED AT: 21:05:09 07-04-1996\r\n" + bar + "====[ " +
         number_text(static_cast<std::int16_t>(error)) + " " + number_text(static_cast<std::int32_t>(location)) +
         "]====\r\n";
}

// What one path held: its kind and its bytes.
struct State {
  // For a link the bytes hold its target, for a file its contents; for a folder or a missing path
  // they stay empty. A default State is thus a path where nothing is.
  enum Kind { missing, file, folder, link } kind = missing;
  std::string bytes;
  mode_t mode = 0;
  // The mode is left out on purpose: wanted states are built with mode 0, and the states before
  // the run are taken before the permission faults are set. The test looks at the mode on its own
  // where it matters.
  bool operator==(const State& other) const { return kind == other.kind && bytes == other.bytes; }
};

// Takes a path as it is without following a link. That matters for TRV.LOG on a full disk, a link
// to /dev/full: reading through it would give zero bytes without end, while the link's target can
// simply be compared.
State state_of(const std::string& path) {
  struct stat info {};
  State state;
  // A path that cannot be looked up counts as missing. This is a normal result, for instance for a
  // panel before the first run.
  if (lstat(path.c_str(), &info) != 0) return state;
  // Noted before the file is opened below, so the read permission granted for a moment does not
  // appear in the recorded mode.
  state.mode = info.st_mode & 07777;
  if (S_ISLNK(info.st_mode)) {
    state.kind = State::link;
    state.bytes = fs::read_symlink(path).string();
  } else if (S_ISDIR(info.st_mode)) {
    state.kind = State::folder;
  } else {
    state.kind = State::file;
    // A file the run left unreadable (it keeps the mode 000 it replaced) is
    // opened for the look only; root needs no such help, its owner does.
    const bool shut = (info.st_mode & S_IRUSR) == 0 && info.st_uid == geteuid();
    // Needed when an ordinary user runs the suite: the file is that user's own, yet mode 000 shuts
    // out its owner too. The old mode goes back right after the read, so the look leaves no trace
    // on the board.
    if (shut) chmod(path.c_str(), info.st_mode | S_IRUSR);
    state.bytes = read_file(path);
    if (shut) chmod(path.c_str(), info.st_mode & 07777);
  }
  return state;
}

std::string describe(const State& s) {
  switch (s.kind) {
    case State::missing: return "missing";
    case State::folder: return "a folder";
    case State::link: return "a link to " + s.bytes;
    case State::file: break;
  }
  // Keeps a failure message readable when the file holds a line of megabytes: the first 300 bytes
  // are shown and the full size after them.
  std::string shown = s.bytes.size() > 300
                          ? s.bytes.substr(0, 300) + "... (" + std::to_string(s.bytes.size()) + " bytes)"
                          : s.bytes;
  return "\"" + shown + "\"";
}

// Names files and folders below the root, relative to it, so that lists taken before and after a
// run can be compared by name. Links are listed but not entered. An error while walking ends the
// list instead of throwing.
std::set<std::string> tree_of(const std::string& root) {
  std::set<std::string> names;
  std::error_code ignored;
  for (auto it = fs::recursive_directory_iterator(root, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored)) {
    names.insert(fs::relative(it->path(), root).string());
  }
  return names;
}

// Hands the board to nobody, so that the child owns its files and the permission bits bind it as
// an owner. lchown changes a link itself; plain chown would follow TRV.LOG's link and change the
// owner of the machine's /dev/full. The assertion macro returns from this function alone, so the
// caller goes on, with the test marked as failed.
void chown_tree(const std::string& root) {
  ASSERT_EQ(0, ::lchown(root.c_str(), kNobody, kNobody)) << root;
  std::error_code ignored;
  for (auto it = fs::recursive_directory_iterator(root, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored)) {
    ASSERT_EQ(0, ::lchown(it->path().c_str(), kNobody, kNobody)) << it->path();
  }
}

// What a run left: its status, its report and its screen.
struct Ran {
  int status = -1;
  std::string report;
  std::string screen;
  // Also true when an ordinary user runs the suite, as there is nothing to give up then. It is
  // false where root could not shed its rights; the cell is then skipped, because permission
  // faults would not bind root.
  bool as_nobody = false;
};

// A pipe may take fewer bytes than offered, so the rest is sent in further rounds. It stops at the
// first write that fails or takes nothing. Both tests that work in a child send their results
// through it.
void write_all(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put <= 0) return;
    done += static_cast<size_t>(put);
  }
}

// Runs the tail on the platform in a child process, as nobody when this
// process is root, and brings back what it left.
Ran run_as_nobody(TestPlatform& tp, const std::string& tail) {
  int channel[2];
  if (::pipe(channel) != 0) throw std::runtime_error("pipe");
  pid_t pid = fork();
  if (pid == 0) {
    ::close(channel[0]);
    bool dropped = geteuid() != 0;
    if (!dropped) {
      // The order counts: the extra groups and the group id go first, since after the user id has
      // changed the process may no longer change them. Setting real, effective and saved ids
      // together leaves no way back to root.
      dropped = setgroups(0, nullptr) == 0 && setresgid(kNobody, kNobody, kNobody) == 0 &&
                setresuid(kNobody, kNobody, kNobody) == 0;
    }
    // -77 stands for rights that could not be given up; the run is then not made at all, and the
    // test turns the number into a skip.
    int status = dropped ? tp.run(tail) : -77;
    std::string screen = tp.face.transcript();
    // The message is the status, the report's length in bytes, then report and screen without a
    // mark between them. Sending the length lets the report hold line ends. For status 0 and a
    // 5-byte report the head is "0\n5\n".
    std::string head = std::to_string(status) + "\n" + std::to_string(tp.report.size()) + "\n";
    write_all(channel[1], head + tp.report + screen);
    ::_exit(0);
  }
  ::close(channel[1]);
  std::string bytes;
  char buffer[65536];
  // Read to the end before waiting for the child. A long screen can be more than a pipe holds; a
  // parent waiting first would leave the child stuck in its write and both would hang. The end is
  // seen because this process has closed its own writing side. A read broken off by a signal is
  // tried again.
  for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  ::close(channel[0]);
  int wait_status = 0;
  waitpid(pid, &wait_status, 0);
  Ran ran;
  std::istringstream in(bytes);
  size_t report_size = 0;
  in >> ran.status >> report_size;
  // Skips the line end after the length, so that the position is that of the report's first byte.
  // With the head "0\n5\n" reading the 5 stops at offset 3, and after this step the body starts at
  // 4.
  in.get();
  size_t body = static_cast<size_t>(in.tellg());
  ran.report = bytes.substr(body, report_size);
  ran.screen = bytes.substr(body + report_size);
  ran.as_nobody = ran.status != -77;
  return ran;
}

// One board for one cell: the clean files of its program, then the fault.
class FaultBoard {
 public:
  // The order of the steps is fixed: the small disk is mounted before the files are laid out, so
  // that they lie on it; states are recorded while the files can be read; permissions and the
  // filling come last, since nothing more could be written after them. When the disk is refused,
  // the board stays empty and the caller must ask refusal() before it uses it.
  explicit FaultBoard(const Cell& cell) : cell_(cell) {
    const FileInfo& f = info(cell.file);
    path_ = cell.fault == Fault::odd_name ? f.odd_path : f.path;
    // TRV.LOG gets no small disk: apply_fault() makes it a link to /dev/full, which needs no right
    // to mount. The other files have the folder they lie in put on the disk, for top-level files
    // the whole board.
    if (cell.fault == Fault::full_disk && cell.file != File::log) {
      disk_ = std::make_unique<SmallDisk>(parent_of(full(path_)).empty() ? tp.dir.path() : parent_of(full(path_)));
      if (!disk_->refusal().empty()) return;  // nothing laid out, nothing written
    }
    lay_out();
    apply_fault();
    // Taken while every file can still be read by whoever runs the suite.
    for (File file : files_of(cell.program)) before_[file] = state_of(full(path(file)));
    protect();
    // Done after everything the board needs has been written, so the clean files are complete and
    // the run is the first to find no room.
    if (disk_) disk_->fill();
  }

  // Why this cell cannot run here; empty when it can.
  std::string refusal() const { return disk_ ? disk_->refusal() : std::string(); }
  // Each file of the program as it stood when the run began.
  const std::map<File, State>& before() const { return before_; }
  // The one place where the cell's own file gets its odd spelling. Layout, recording and checks
  // must ask for paths here and not in info(), or they would look for a file under a name that is
  // not on the board.
  std::string path(File f) const { return f == cell_.file ? path_ : info(f).path; }
  std::string full(const std::string& relative) const { return tp.dir / relative; }

  Ran run() {
    // The plain door run: its argument is the configuration file. The conditions below replace it
    // for the other programs and for the one cell where that file has a different name.
    std::string tail = "TRV.CFG";
    if (cell_.program == Program::form)
      tail = "CONFIG " + std::string(cell_.fault == Fault::odd_name ? "My Board.Cfg" : "TRV.CFG");
    if (cell_.program == Program::installer) tail = "INSTALL";
    if (cell_.file == File::config && cell_.fault == Fault::odd_name) tail = "My Board.Cfg";
    if (cell_.program == Program::form) tp.face.type(over_old_values(kFormKeys));
    // The script covers a whole installation; a run that stops early leaves the rest unread. With
    // a Ctrl-Z in SF.BAT door D is not offered, the keys run out and the run ends with status 3.
    // The answers wipe old values first, because a TRV.CFG left on the board by a fault shows in
    // the form.
    if (cell_.program == Program::installer) tp.face.type("kkyk" + over_old_values(kFormAnswers) + "y\nY\nkDk");
    // Only root may give files away, and only root needs to: an ordinary user already owns the
    // board and runs the program as the same user. It comes after the faults, so files and links
    // they made are handed over too.
    if (geteuid() == 0) chown_tree(tp.dir.path());
    return run_as_nobody(tp, tail);
  }

  // Declared before the small disk below, and members are destroyed in reverse order, so the disk
  // goes first and the platform with its folder after it.
  TestPlatform tp;

 private:
  // Makes the folders on the way, so a file can be written before anything else has made WORK or
  // SCREENS, or the odd "Work Dir".
  void put(const std::string& relative, std::string_view bytes) {
    fs::create_directories(parent_of(full(relative)).empty() ? tp.dir.path() : parent_of(full(relative)));
    write_file(full(relative), bytes);
  }

  void lay_out() {
    // The installer's board comes from a shared helper that knows the usual names alone, so the
    // odd spelling is given by a rename afterwards. Files the installer makes itself are not there
    // yet; apply_fault() puts those in.
    if (cell_.program == Program::installer) {
      set_up_board(tp);
      if (cell_.fault == Fault::odd_name && info(cell_.file).there)
        fs::rename(full(info(cell_.file).path), full(path_));
      return;
    }
    if (cell_.program == Program::form) {
      put(path_, "OLD CONFIGURATION\r\n");
      return;
    }
    const bool checked = cell_.program == Program::door;
    std::vector<std::string> config = door_config_lines();
    if (cell_.fault == Fault::odd_name && info(cell_.file).config_line > 0) {
      // Lines are counted from 1 in info() and from 0 here. For the ANSI panel entry 0 becomes
      // screens\Trv Res.Ans, so the run is told a name whose case differs from the folder SCREENS
      // on disk.
      config[static_cast<size_t>(info(cell_.file).config_line - 1)] = info(cell_.file).odd_config;
    }
    put(path(File::door_sys), door_sys("10", "401"));
    put(path(File::sfdoors), sfdoors(kCaller, "10"));
    put(path(File::config), crlf_joined(config));
    put(path(File::users), door_users(checked));
    put(path(File::log), kOldLog);
    put(path(File::ansi_skip), "skip ansi\r\n");
    put(path(File::ascii_skip), "skip ascii\r\n");
  }

  // The file's bytes as the fault wants them, from its clean bytes (or a
  // small stand-in for a file the clean board does not have).
  std::string faulty(const std::string& clean) const {
    std::string base = clean.empty() ? std::string("old\r\nfile\r\n") : clean;
    std::vector<std::string> lines = model_lines(base);
    switch (cell_.fault) {
      case Fault::empty: return "";
      case Fault::garbage: return garbage();
      case Fault::long_line: {
        size_t at = static_cast<size_t>(std::min<int>(info(cell_.file).long_line, static_cast<int>(lines.size())) - 1);
        lines[at] += std::string(kLongLine, 'x');
        return crlf_joined(lines);
      }
      // Each CR LF pair becomes one byte, so the file also gets shorter; no line is lost or joined
      // to the next.
      case Fault::cr_only: return replaced_all(base, "\r\n", "\r");
      case Fault::lf_only: return replaced_all(base, "\r\n", "\n");
      case Fault::ctrl_z: {
        // A file of one line has no middle line, so the mark goes into the middle of its bytes.
        // The form's "OLD CONFIGURATION" with its line end is 19 bytes long, so the Ctrl-Z comes
        // after the first 9, behind "OLD CONFI".
        if (lines.size() < 2) return base.substr(0, base.size() / 2) + '\x1a' + base.substr(base.size() / 2);
        size_t at = 0;
        // Steps over half the lines, rounded down, and ends behind the last line end found. For
        // the five lines of TRVUSER.DAT that is two, so the Ctrl-Z stands before the third line
        // and the caller's record comes after it: a reader that stops at the mark would not find
        // the caller.
        for (size_t i = 0; i < lines.size() / 2; ++i) at = base.find('\n', at) + 1;
        return base.substr(0, at) + '\x1a' + base.substr(at);
      }
      default: return base;
    }
  }

  void apply_fault() {
    const std::string where = full(path_);
    const bool there = state_of(where).kind == State::file;
    std::string clean = there ? read_file(where) : "";
    switch (cell_.fault) {
      // Removing what is not there is no error, so the fault also suits files a run makes itself;
      // for those it is the clean board.
      case Fault::missing: fs::remove(where); break;
      case Fault::folder:
        fs::remove(where);
        // Makes the folders above it as well, which a file in WORK may need.
        fs::create_directories(where);
        break;
      case Fault::unreadable:
        if (!there) put(path_, faulty(""));
        break;
      case Fault::read_only: break;
      case Fault::full_disk:
        if (cell_.file == File::log) {
          fs::remove(where);
          // Opening the link works but each write to it fails for lack of space, the way a full
          // disk does, and without a mount.
          fs::create_symlink("/dev/full", where);
        }
        break;
      case Fault::odd_name:
        if (!there && info(cell_.file).there) put(path_, clean);
        // Gives the installer an older file under the odd spelling where the clean board has none.
        // The run must find it by its name in another case and replace it; a file in the usual
        // spelling beside it would fail the check for left-over names.
        if (!info(cell_.file).there && cell_.program == Program::installer) put(path_, faulty(""));
        break;
      default: put(path_, faulty(clean)); break;
    }
  }

  // The permission faults come last: after them nothing more is written
  // into the board, and its files were read while they could be.
  void protect() {
    const std::string where = full(path_);
    // Mode 000 takes the write bit away with the read bit, which is why panels and host files
    // count as write-protected under this fault.
    if (cell_.fault == Fault::unreadable) chmod(where.c_str(), 0);
    if (cell_.fault == Fault::read_only) {
      if (state_of(where).kind == State::file) chmod(where.c_str(), 0444);
      // The folder needs protecting too, since a file can be replaced by a rename without write
      // permission on the file itself. For a top-level file this is the board's folder, so its
      // neighbours can no longer be replaced either: with TRV.LOG as the cell's file, SFDOORS.DAT
      // fails before the log is even reached.
      chmod(parent_of(where).c_str(), 0555);
    }
  }

  const Cell& cell_;
  std::string path_;
  std::unique_ptr<SmallDisk> disk_;
  std::map<File, State> before_;
};

// ---------------------------------------------------------------------------
// What each file must hold afterwards.

struct Checker {
  // All four members are references to objects of the test, so a Checker must not be kept beyond
  // it.
  const Cell& cell;
  const std::map<File, State>& before;
  const std::map<File, State>& after;
  const Ran& ran;

  const Expect& e() const { return cell.expect; }
  // The steps of a program are numbered in the order it takes them, so one comparison is enough.
  // With form_saved (2) as the last step, listed (1) is done and work_done (3) is not.
  bool reached(int step) const { return e().reached >= step && e().skipped != step; }
  const State& b(File f) const { return before.at(f); }

  // The door run's files: as they were, or as the clean run leaves them.
  State door_expected(File f, const std::map<File, std::string>& panels) const {
    const bool checked = cell.program == Program::door;
    State was = b(f);
    State now = was;
    now.kind = State::file;
    switch (f) {
      case File::sfdoors: {
        // An untested caller gets no new line in the drop file, so it must keep even its line
        // ends.
        if (!checked || !reached(drop_file)) return was;
        std::vector<std::string> lines = model_drop_lines(was.bytes);
        lines[10] = "5";
        now.bytes = crlf_joined(lines);
        return now;
      }
      case File::users: {
        // Every write of the file leaves its DOS end marks out.
        const std::string kept = without_end_marks(was.bytes);
        if (e().new_record) {
          // Garbage has no line end, so the new record must be given one before it and does not
          // hang on to the last old line. After an empty file or a finished line nothing is put in
          // between.
          bool ended = kept.empty() || kept.back() == '\r' || kept.back() == '\n';
          now.bytes = kept + (ended ? "" : "\r\n") + "10,JANE ROE;00000;401\r\n";
          return now;
        }
        if (!reached(counted)) return was;
        // From here on the file is wanted as lines joined with CR LF, so a file with CR or LF
        // alone comes out converted, and one with a Ctrl-Z without it.
        std::vector<std::string> lines = model_lines(kept);
        // Found by its full text, so the record must be in the file when counted was reached. The
        // run raises the count by one, 00013 to 00014 or 00002 to 00003; the last field stays at
        // 400.
        const std::string old = checked ? "10,JANE ROE;00013;400" : "10,JANE ROE;00002;400";
        *std::find(lines.begin(), lines.end(), old) = checked ? "10,JANE ROE;00014;400" : "10,JANE ROE;00003;400";
        now.bytes = crlf_joined(lines);
        return now;
      }
      case File::log: {
        // Status 2 means that the trap could not write its own entry, so the log must be
        // untouched. A folder or a link in its place is likewise wanted as it was.
        if (ran.status == 2 || (was.kind != State::file && was.kind != State::missing)) return was;
        // Both parts can appear, the check line first: a full disk under TRVUSER.DAT ends at
        // log_line with status 1, so the log gains the FAILED line and then the entry with 61. A
        // missing TRVUSER.DAT is met before the log line and leaves the trap's entry alone.
        std::string added = std::string(checked && reached(log_line) ? kCheckLine : "") +
                            (e().status == 1 ? trap_entry(e().error, e().location) : "");
        // What is added starts a line of its own, the line it follows marked
        // as cut.
        bool ended = was.bytes.empty() || was.bytes.back() == '\n' || was.bytes.back() == '\r';
        // For the garbage log the mark and a line end come before the new line. When nothing is
        // added the old bytes stay as they are, unfinished last line included.
        now.bytes = was.bytes + (ended || added.empty() ? "" : "\x1a\r\n") + added;
        return now;
      }
      case File::ansi_panel:
      case File::ascii_panel: {
        // The two panels belong to different steps, so a failure at the second wants the first one
        // already written: with a folder in place of the ASCII panel the ANSI panel must be new.
        if (!reached(f == File::ansi_panel ? ansi_done : all_done)) return was;
        if (checked) {
          now.bytes = panels.at(f);
          return now;
        }
        File skip = f == File::ansi_panel ? File::ansi_skip : File::ascii_skip;
        // The recorded state shows an unreadable skip file as a plain file, because it was taken
        // before the permissions went; so that fault, and the name with a blank the copy command
        // cannot take, have to be ruled out by the cell itself.
        bool copied = b(skip).kind == State::file &&
                      !(cell.file == skip && (cell.fault == Fault::unreadable || cell.fault == Fault::odd_name));
        // A default State means that no panel may exist after a copy that failed, neither an old
        // one nor an empty one.
        if (!copied) return State{};
        // The copy has to be exact: garbage, odd line ends and a Ctrl-Z must arrive in the panel
        // as they are in the skip file.
        now.bytes = b(skip).bytes;
        return now;
      }
      default: return was;  // read, never written
    }
  }

  State form_expected() const {
    // The wanted file does not depend on the old one, because the keys wipe the shown values
    // first; damage in the old file must leave nothing in the new.
    if (!reached(saved)) return b(File::form_config);
    State now{State::file, crlf_joined(model_lines(kFormKeys)), 0};
    return now;
  }

  // The installer's files. An edited host file keeps every old line (and
  // its bytes) and gains the installer's lines.
  State installer_expected(File f) const {
    State was = b(f);
    State now = was;
    now.kind = State::file;
    // A batch file ends at its first Ctrl-Z: added lines go before it, the
    // bytes from it on stay, and the lines carry the file's own line end.
    auto batch_text = [&] { return was.kind == State::file ? was.bytes.substr(0, was.bytes.find('\x1a')) : ""; };
    // Puts lines behind the text of a batch file and before its first Ctrl-Z, if it has one. For
    // "A\r\nB" followed by a Ctrl-Z and "C" the unfinished B gets a CR LF, then the new lines
    // follow, then the Ctrl-Z and C unchanged. A command put behind the mark would not be run.
    auto added = [&](std::vector<std::string> lines) {
      std::string bytes = batch_text();
      const std::string rest = was.kind == State::file ? was.bytes.substr(bytes.size()) : "";
      const std::string end = model_line_end(bytes);
      if (!bytes.empty() && bytes.back() != '\n' && bytes.back() != '\r') bytes += end;
      now.bytes = bytes + joined(lines, end) + rest;
      return now;
    };
    switch (f) {
      // The text in brackets is not expected on disk. It tells the test to check merely that a
      // file is there, since a listing's contents are not modelled here.
      case File::listing: return reached(listed) ? State{State::file, "(a listing)", 0} : was;
      case File::work_listing: {
        // Listed before the user file is looked at, so a user file refused
        // or unread leaves the listing; one that cannot be made, on a full
        // or write-protected work directory, stopped the listing already.
        const bool user_file_stopped = cell.file == File::new_users && cell.fault != Fault::read_only &&
                                       cell.fault != Fault::full_disk && reached(form_saved);
        return reached(work_done) || user_file_stopped ? State{State::file, "(a listing)", 0} : was;
      }
      case File::trv_cfg: {
        if (!reached(form_saved)) return was;
        std::vector<std::string> answers = model_lines(kFormAnswers);
        // The file has fifteen lines, so answers not in the script count as blank lines.
        answers.resize(15);
        now.bytes = crlf_joined(answers);
        return now;
      }
      // Not on the clean board, so it is made with this one line and nothing else.
      case File::sfsec20: return reached(violator_batch) ? State{State::file, "TORVA TRV.CFG\r\n", 0} : was;
      // The line goes in once: if the batch already holds it, the file must stay as it is. The
      // search stops at the Ctrl-Z, so a copy of the line behind the mark does not count.
      case File::sfsec10: {
        if (!reached(batches)) return was;
        for (const std::string& line : model_lines(batch_text()))
          if (line == "TORVA TRV.CFG") return was;
        return added({"TORVA TRV.CFG"});
      }
      case File::sf_bak:
        if (!reached(sf_backup) || b(File::sf_bat).kind != State::file) return was;
        // The backup must hold SF.BAT as it stood before the run. If the installer made it after
        // its change, the old text would be lost, and this comparison would show it. An older
        // backup is replaced.
        now.bytes = b(File::sf_bat).bytes;
        return now;
      case File::sf_bat: {
        if (!reached(sf_bat_done)) return was;
        // The door's two lines go in after the label, every old byte kept.
        size_t label = was.bytes.find(":DOOR_D");
        // Finds the end of the label's line. The label and a line end after it must be there,
        // which holds for the cells that reach sf_bat_done.
        size_t end = was.bytes.find_first_of("\r\n", label);
        // Steps over the whole line end, two bytes for CR LF and one for CR or LF alone. One byte
        // too few would put the new lines between a CR and its LF.
        end += was.bytes.compare(end, 2, "\r\n") == 0 ? 2u : 1u;
        const std::string line_end = model_line_end(was.bytes);
        // The old text is cut at one place and both parts are kept byte for byte, so the line of
        // megabytes and odd line ends must come through unchanged.
        now.bytes = was.bytes.substr(0, end) + "TORVA TRV.CFG /D" + line_end +
                    "REM Please Refer to TORVA.DOC if you come across any problems" + line_end + was.bytes.substr(end);
        return now;
      }
      case File::menu_bak:
        // Belongs to the same step as the menu itself: either both are done or neither. Without an
        // old menu there is nothing to keep, so an old backup stays.
        if (!reached(menu_done) || b(File::menu).kind != State::file) return was;
        now.bytes = b(File::menu).bytes;
        return now;
      case File::menu: {
        if (!reached(menu_done)) return was;
        std::vector<std::string> lines = was.kind == State::file ? model_lines(was.bytes) : std::vector<std::string>{};
        while (lines.size() < 3) lines.emplace_back("Door,SEC=9999");
        // The entry goes to the fourth line, index 3. A shorter menu is first filled up to three
        // lines with a placeholder: from an empty file come three "Door,SEC=9999" lines and then
        // the new entry. In a longer menu the fourth line is replaced and later ones keep their
        // places.
        if (lines.size() == 3) lines.emplace_back();
        lines[3] = "TORVA Fix Security,SEC=20";
        now.bytes = joined(lines, model_line_end(was.kind == State::file ? was.bytes : ""));
        return now;
      }
      case File::sfinit:
        if (!reached(sfinit_done)) return was;
        // A missing file is started with this line. The two lambdas above hold was by reference,
        // so they see the change made here and added() puts its lines behind "@ECHO OFF"; had they
        // copied it, the first line would be lost.
        if (was.kind != State::file) was.bytes = "@ECHO OFF\r\n", was.kind = State::file;
        return added({"REM", "IF EXIST TRV.ANS DEL TRV.ANS", "IF EXIST TRV.ASC DEL TRV.ASC"});
      case File::new_users:
        // Made only if it is missing or empty. A file with anything in it may hold callers'
        // records, so it must come through untouched even when the installer declines it.
        if (!reached(work_done) || !(was.kind == State::missing || (was.kind == State::file && was.bytes.empty())))
          return was;
        return State{State::file, "--- TORVA v1.10 ---\r\n----[07-04-1996]----- \r\n", 0};
      default: return was;
    }
  }
};

// Takes the wanted panels from a real run on a clean board instead of spelling them out, so these
// cells test that a fault does not change a panel, not what a panel looks like. The run is made
// once in this process and its result kept for later cells.
std::map<File, std::string> clean_panels() {
  static const std::map<File, std::string> panels = [] {
    // Missing is no fault for a panel, as the clean board has none before the run; the cell is
    // just a way to get an undisturbed board. It is declared before the board, which refers to it,
    // and so outlives it.
    Cell clean{Program::door, File::ansi_panel, Fault::missing, works(all_done)};
    FaultBoard board(clean);
    // Runs on the platform directly, without the child and without giving up root's rights, since
    // no permission is being tested here.
    board.tp.run("TRV.CFG");
    return std::map<File, std::string>{{File::ansi_panel, read_file(board.full(info(File::ansi_panel).path))},
                                       {File::ascii_panel, read_file(board.full(info(File::ascii_panel).path))}};
  }();
  return panels;
}

// GoogleTest wants test names to be unique and made of letters, digits and underscores, so the
// parts are joined and everything but letters and digits dropped: the door run with a missing
// DOOR.SYS is "DoorDOORSYSMissing". Two labels that differ just in blanks or dots would give the
// same name.
std::string cell_name(const Cell& c) {
  std::string name = info(c.file).label;
  static const char* const faults[] = {"Missing",  "Empty",  "Folder", "Unreadable", "ReadOnly", "Garbage",
                                       "LongLine", "CrOnly", "LfOnly", "CtrlZ",      "OddName",  "FullDisk"};
  // The lists here and below are indexed by the enum's value and must keep the order of Fault and
  // Program.
  name += faults[static_cast<int>(c.fault)];
  static const char* const programs[] = {"Door", "Unchecked", "Form", "Installer"};
  name = std::string(programs[static_cast<int>(c.program)]) + name;
  std::string out;
  for (char ch : name)
    if (std::isalnum(static_cast<unsigned char>(ch))) out += ch;
  return out;
}

// GoogleTest finds this by the type's namespace when it prints a parameter; without it the
// messages would show the struct's raw bytes.
void PrintTo(const Cell& cell, std::ostream* out) { *out << cell_name(cell); }

class FaultMatrix : public ::testing::TestWithParam<Cell> {};

TEST_P(FaultMatrix, EndsAsTheTableSaysAndLosesNothing) {
  const Cell& cell = GetParam();
  std::map<File, std::string> panels;
  // Only the tested caller's panels come from a clean run. It is made before this cell's board, so
  // the two boards do not exist at the same time.
  if (cell.program == Program::door) panels = clean_panels();
  FaultBoard board(cell);
  // Has to come before the recorded states are used: a board without its small disk has recorded
  // none, and before.at() would throw.
  if (!board.refusal().empty()) GTEST_SKIP() << board.refusal();

  const std::vector<File> files = files_of(cell.program);
  const std::map<File, State>& before = board.before();
  std::map<File, State> after;
  // Taken after the fault was applied, so whatever the fault itself put on the board is allowed
  // later on.
  std::set<std::string> tree_before = tree_of(board.tp.dir.path());

  Ran ran = board.run();
  // A skip rather than a failure, because the machine and not the program is the cause. Nothing
  // was run in that case, so there is nothing to compare.
  if (!ran.as_nobody) GTEST_SKIP() << "cannot drop root privileges to the user nobody";
  for (File f : files) after[f] = state_of(board.full(board.path(f)));

  const Expect& e = cell.expect;
  EXPECT_EQ(ran.status, e.status) << ran.report << "\n" << ran.screen.substr(0, 2000);
  // One-line reports and the screen are kept apart, so a message that comes out in the wrong place
  // fails although its text is right. An installer that declines after it has begun shows its text
  // on the screen; one that declines first reports it.
  const std::string& where = e.status == 2 || e.status == 4 || e.reported ? ran.report : ran.screen;
  EXPECT_NE(where.find(e.shown), std::string::npos) << "wanted: " << e.shown << "\ngot: " << where.substr(0, 2000);

  Checker check{cell, before, after, ran};
  for (File f : files) {
    State wanted = cell.program == Program::form        ? check.form_expected()
                   : cell.program == Program::installer ? check.installer_expected(f)
                                                        : check.door_expected(f, panels);
    const State& got = after[f];
    if (wanted.bytes == "(a listing)") {
      EXPECT_EQ(got.kind, State::file) << info(f).label;
      continue;
    }
    EXPECT_TRUE(got == wanted) << info(f).label << " (" << board.path(f) << ")\n  is   " << describe(got) << "\n  want "
                               << describe(wanted) << "\n  was  " << describe(before.at(f));
  }
  // Applies where the run ended well although the file had mode 000. The mode must be 000 still: a
  // run that loosened it, or put a new file with the usual permissions in its place, would open to
  // others what the board's owner had shut.
  if (cell.fault == Fault::unreadable && e.status == 0 && after[cell.file].kind == State::file) {
    EXPECT_EQ(after[cell.file].mode, 0u) << "a replaced file keeps the mode of the file it replaced";
  }

  // No file beyond the board's own: no half-made replacement, no second
  // spelling of a name.
  std::set<std::string> allowed = tree_before;
  // Adds the files the run may have made, in the spelling of this cell. With the odd name
  // "SfDoors.Dat" a new "SFDOORS.DAT" beside it is not on the list and fails the test.
  for (File f : files) allowed.insert(fs::path(board.path(f)).lexically_normal().string());
  // The first backups the installer keeps beside the last ones, whatever
  // the cell did to those.
  if (cell.program == Program::installer) {
    for (const char* first : {"SFBAT.ORG", "SFDOOR.ORG"}) allowed.insert(first);
  }
  for (const std::string& name : tree_of(board.tp.dir.path())) {
    EXPECT_TRUE(allowed.count(name)) << "left behind: " << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Cells, FaultMatrix, ::testing::ValuesIn(cells()),
                         [](const ::testing::TestParamInfo<Cell>& p) { return cell_name(p.param); });

// Where no small disk can be had, a full-disk cell writes nothing at all
// and says why: filling the folder would fill the machine's own disk. The
// boards are made by the user nobody, who may not mount, under a file-size
// limit that stops a harness that tried anyway.
TEST(FaultMatrixDisk, ACellWithoutItsSmallDiskWritesNothingAndSaysWhy) {
  // One file in the board's own folder and one in the work directory for the door run, and one in
  // the work directory for the installer, so both ways of laying out a board are tried.
  for (File file : {File::sfdoors, File::users, File::new_users}) {
    const Cell* cell = nullptr;
    for (const Cell& c : cells()) {
      if (c.file == file && c.fault == Fault::full_disk) cell = &c;
    }
    ASSERT_NE(cell, nullptr);
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    pid_t pid = fork();
    if (pid == 0) {
      ::close(channel[0]);
      // Assertions and skips in the child would not reach the parent's result, so exit codes carry
      // them: 77 for rights that could not be given up, 78 for a board that could not be made.
      if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
                             setresuid(kNobody, kNobody, kNobody) != 0)) {
        ::_exit(77);
      }
      // A limit of 1048576 bytes for any one file. With SIGXFSZ ignored, a write beyond it fails
      // with an error instead of killing the child, so a harness that did fill the folder would
      // stop at 1 MiB and be caught by the list of written files.
      struct rlimit limit {
        1 << 20, 1 << 20
      };
      ::setrlimit(RLIMIT_FSIZE, &limit);
      ::signal(SIGXFSZ, SIG_IGN);
      std::string seen;
      try {
        // Making the board is the whole test; run() is not called. The constructor must notice the
        // refused mount and return before it lays anything out.
        FaultBoard board(*cell);
        seen = board.refusal() + "\n";
        for (const std::string& name : tree_of(board.tp.dir.path())) {
          // Folders are passed over, since a mount point may have been made before the mount was
          // refused; any file is one too many.
          if (!fs::is_directory(board.full(name))) seen += "written: " + name + "\n";
        }
      } catch (const std::exception& error) {
        ::_exit(78);  // no temporary folder for nobody here
      }
      write_all(channel[1], seen);
      ::_exit(0);
    }
    ::close(channel[1]);
    std::string seen;
    char buffer[4096];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
      seen.append(buffer, static_cast<size_t>(got));
    ::close(channel[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot drop root privileges to nobody";
    if (WIFEXITED(status) && WEXITSTATUS(status) == 78) GTEST_SKIP() << "nobody cannot make a temporary folder here";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cell_name(*cell);
    EXPECT_EQ(seen.find("written: "), std::string::npos) << cell_name(*cell) << "\n" << seen;
    // Searching backwards from position 0 can match at the very start alone, so this asks whether
    // the message begins with the reason. What follows, such as the system's own error text, is
    // left open.
    EXPECT_EQ(seen.rfind("no small disk for this cell: mounting a tmpfs on the board failed", 0), 0u)
        << cell_name(*cell) << "\n"
        << seen;
  }
}

// ---------------------------------------------------------------------------
// The table printed.

const char* fault_heading(Fault f) {
  // In the order of Fault, whose value is the index. The texts are part of the printed page, so a
  // change here needs the page written anew.
  static const char* const headings[] = {"missing",
                                         "empty",
                                         "folder in its place",
                                         "no read permission",
                                         "read-only (file and folder)",
                                         "binary garbage",
                                         "a 4 MiB line",
                                         "CR only",
                                         "LF only",
                                         "Ctrl-Z inside",
                                         "blanks, mixed case",
                                         "disk full"};
  return headings[static_cast<int>(f)];
}

// Turns an Expect into the words of one table field and collects the notes as it goes. The order
// of the questions matters: a declined installation and a trapped door run both have status 1, and
// without the program asked first the former would print as "trap 0 at 0".
std::string outcome(const Cell& c, std::vector<std::string>& notes) {
  const Expect& e = c.expect;
  std::string text;
  if (e.skipped) {
    text = "ends 1, step skipped";
    if (*e.shown) text += ": \"" + std::string(e.shown) + "\"";
  } else if (e.status == 1 && c.program == Program::installer) {
    text = std::string(e.reported ? "declined first" : "declined") + ": \"" + std::string(e.shown) + "\"";
  } else if (e.status == 1) {
    text = "trap " + std::to_string(e.error) + " at " + std::to_string(e.location);
  } else if (e.status == 2) {
    text = "stops: \"" + std::string(e.shown) + "\"";
  } else if (e.status == 4) {
    text = "refused: \"" + std::string(e.shown) + "\"";
  } else if (e.status == 3) {
    text = "waits for another key";
  } else if (e.new_record) {
    text = "new record";
  } else {
    text = "works";
    if (*e.shown) text += ": \"" + std::string(e.shown) + "\"";
  }
  if (*c.note) {
    // Notes are numbered from 1 in the order they first turn up, and equal texts share a number:
    // if a note is the third in the list, each cell that has it prints [3]. The list is passed in
    // by the caller, so the numbers run on through all the groups of the page.
    auto at = std::find(notes.begin(), notes.end(), c.note);
    if (at == notes.end()) at = notes.insert(notes.end(), c.note);
    text += " [" + std::to_string(at - notes.begin() + 1) + "]";
  }
  return text;
}

std::string printed_matrix() {
  std::ostringstream out;
  out << "# Fault matrix\n\n"
         "Every file the door run, the configuration form and the installer open, met by each fault a board's\n"
         "disk can hold. Each cell is one case of `tests/ratio/fault_matrix_test.cpp`, whose run is made as\n"
         "the user nobody when the suite runs as root, and as the user running it otherwise; this page is\n"
         "printed from that test's table (`TORVA_WRITE_FAULT_MATRIX=docs/fault-matrix.md`).\n\n"
         "In every cell, after the run, each file of the board is byte for byte as it was, or, as far as the\n"
         "run got, exactly as a clean run leaves it: SFDOORS.DAT whole (only line 11 changed), TRVUSER.DAT\n"
         "with every record once, TRV.LOG grown only by whole entries, every host file with all its old lines;\n"
         "and nothing else is left on the disk.\n\n"
         "- **works**: the run ends normally (status 0) and did all its work; a quoted text is a message it\n"
         "  shows on the way.\n"
         "- **trap N at L**: the door run's trap ends it (status 1) with the entry `====[  N  L]====` in\n"
         "  TRV.LOG and the notice \"ERROR OCCURRED!!! CHECK CONFIGURATION FILE!\"; what came before L is done.\n"
         "- **stops**: the program ends with the one-line report quoted (status 2), having changed nothing\n"
         "  beyond the steps before the failing one.\n"
         "- **refused**: the program refuses at its start with the one-line report quoted (status 4) and\n"
         "  changes nothing.\n"
         "- **waits for another key**: the program waits for a key that the scripted keys do not hold\n"
         "  (status 3 once they end), having changed nothing beyond the steps before.\n"
         "- **new record**: the caller has no record in the file; a new one is added and the run ends.\n"
         "- **ends 1, step skipped**: the installer's trap shows the error number and the step's files stay\n"
         "  as they were; the installation goes on, names the step as not done and ends with status 1.\n"
         "- **declined**: the installer refuses what it found, with the quoted text and its fix on the\n"
         "  screen, before any host file is changed, and ends with status 1.\n"
         "- **declined first**: the installer finds a file it would write that may not be written before\n"
         "  it writes anything, and ends with status 1 and the one-line report quoted, with its fix.\n"

         "- A blank cell is a fault that cannot meet that file: the program only reads it, so it is never\n"
         "  written on a full or write-protected disk.\n\n"
         "The faults: *missing*; *empty* (0 bytes); *folder in its place*; *no read permission* (mode 000);\n"
         "*read-only* (the file 0444 and its folder 0555); *binary garbage* (600 bytes with NULs and no line\n"
         "end); *a 4 MiB line* (one line of the file lengthened by 4 MiB); *CR only*, *LF only* (every CR LF\n"
         "made CR or LF); *Ctrl-Z inside* (code 26 at the start of the middle line); *blanks, mixed case* (the\n"
         "file spelt so on disk, and in the configuration where it names the file); *disk full* (the file's\n"
         "folder is a 256 KiB tmpfs filled to the last block; TRV.LOG is instead a link to /dev/full). Only\n"
         "root with the right to mount can make that tmpfs: elsewhere (an ordinary user, a container without\n"
         "the right) the full-disk cells but TRV.LOG's are skipped, with that reason, before they write\n"
         "anything. A file the running user may not write, or one without any write bit (DOS's read-only\n"
         "attribute, which binds root too), is never replaced, even in a folder that may be written: no\n"
         "read permission (mode 000) is such a file.\n\n"
         "The door run is a tested log-on call (13 calls, one message: FAILED, level 5 written, the call\n"
         "counted, both panels written); the skip files are met by a caller below the threshold. The form is\n"
         "`TORVA CONFIG TRV.CFG`; the installer is a whole installation choosing door D.\n";
  std::vector<std::string> notes;
  const std::pair<const char*, std::vector<Program>> groups[] = {
      {"Door run", {Program::door, Program::door_unchecked}},
      {"Configuration form", {Program::form}},
      {"Installer", {Program::installer}},
  };
  // The two door programs are printed as one group, so the skip files' rows follow the other files
  // of the door run under the same heading.
  for (const auto& [title, programs] : groups) {
    out << "\n## " << title << "\n\n| file |";
    for (Fault f : kFaults) out << " " << fault_heading(f) << " |";
    out << "\n|---|";
    for (size_t i = 0; i < std::size(kFaults); ++i) out << "---|";
    out << "\n";
    std::vector<File> seen;
    for (const Cell& c : cells()) {
      if (std::find(programs.begin(), programs.end(), c.program) == programs.end()) continue;
      // A file gets its row where it first appears in the table, so the order of the rows, and
      // with it that of the note numbers, follows the order of the cells.
      if (std::find(seen.begin(), seen.end(), c.file) != seen.end()) continue;
      seen.push_back(c.file);
      out << "| " << info(c.file).label << " |";
      for (Fault f : kFaults) {
        std::string text;
        for (const Cell& d : cells()) {
          // Searched for by file and fault, so cells may stand in any order within a file. Where
          // none is found the text stays empty and the field is printed blank.
          if (d.file == c.file && d.fault == f) text = outcome(d, notes);
        }
        out << " " << text << " |";
      }
      out << "\n";
    }
  }
  out << "\nNotes:\n\n";
  for (size_t i = 0; i < notes.size(); ++i) out << i + 1 << ". " << notes[i] << "\n";
  return out.str();
}

TEST(FaultMatrixPage, PrintsTheTable) {
  std::string page = printed_matrix();
  // With the variable set, the page is written first and the comparison below still runs. The
  // stream is a temporary, closed at the end of its statement, so the file is complete when it is
  // read back. If the path given is not the page in docs, that one is compared as it stands.
  if (const char* target = std::getenv("TORVA_WRITE_FAULT_MATRIX")) {
    std::ofstream(target, std::ios::binary) << page;
  }
  std::string path = std::string(TORVA_SOURCE_DIR) + "/docs/fault-matrix.md";
  ASSERT_TRUE(file_exists(path)) << "write it with TORVA_WRITE_FAULT_MATRIX=" << path;
  // Compares the whole text, so a changed cell, note or heading that shows on the page fails here
  // until the page has been written anew and the two agree.
  EXPECT_EQ(read_file(path), page) << "docs/fault-matrix.md is not the table; write it anew with "
                                      "TORVA_WRITE_FAULT_MATRIX=docs/fault-matrix.md";
}

}  // namespace
}  // namespace torva::testing
