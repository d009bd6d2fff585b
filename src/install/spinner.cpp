/*
 * Draws a turning glyph at two columns until a key is read, in one of two layouts picked by kind.
 * A pass draws the glyph that is due, advances the counter kept in the session and polls the
 * keyboard once. The idle time set on the console for the length of the wait paces the passes. The
 * after_note layout also repaints the banner in newly drawn colours on each pass.
 */
#include "install/spinner.h"

#include <cmath>

#include "install/maker_texts.h"

namespace torva {

namespace {

// wrap is turned into 0 before a glyph is chosen. With step 10 and wrap 39 a turn takes 39 passes:
// the glyph changes at 0, 10, 20 and 30, and the last one stands for 9 passes.
struct SpinShape {
  int row;
  int wrap;
  int step;  // passes per glyph
  int idle_ms;
};

SpinShape shape_of(SpinKind kind) {
  if (kind == SpinKind::after_note) return {23, 39, 10, kAfterNoteIdleMs};
  return {20, 399, 100, kAfterBatchesIdleMs};
}

// The glyph drawn when the counter reaches a threshold, or nullptr.
const char* glyph_at(std::int32_t counter, int step) {
  if (counter == 0) return "/";
  if (counter == step) return "|";
  if (counter == 2 * step) return "\\";
  if (counter == 3 * step) return "-";
  return nullptr;
}

void redraw_banner(InstallSession& session) {
  Console& console = session.p.console;
  std::string_view banner = banner_text();
  for (size_t i = 0; i < banner.size(); ++i) {
    // The column still counts a blank, so the letters after it keep their places.
    if (banner[i] == ' ') continue;
    console.move_cursor(21, static_cast<int>(i) + 1);
    console.set_colour(random_colour(session, 15, 2));
    console.print_text(banner.substr(i, 1));
  }
}

// Restores the console's idle time when the wait ends, by a key or otherwise.
class IdleFor {
 public:
  // before_ is read in the initialiser list, ahead of the body's set_idle_ms, so it holds the
  // caller's value.
  IdleFor(Console& console, int ms) : console_(console), before_(console.idle_ms()) { console.set_idle_ms(ms); }
  ~IdleFor() { console_.set_idle_ms(before_); }
  IdleFor(const IdleFor&) = delete;
  IdleFor& operator=(const IdleFor&) = delete;

 private:
  Console& console_;
  int before_;
};

}  // namespace

void wait_for_key(InstallSession& session) {
  while (session.p.console.read_key().empty()) {
  }
}

int random_colour(InstallSession& session, int count, int first) {
  Platform& p = session.p;
  p.random.reseed(seconds_of_day(p.clock));
  // A draw of 0.5 with count 15 and first 2 gives 2 + floor(7.5) = 9.
  return first + static_cast<int>(std::floor(p.random.next() * count));
}

void spin_until_key(InstallSession& session, SpinKind kind) {
  Console& console = session.p.console;
  const SpinShape shape = shape_of(kind);
  if (kind == SpinKind::after_batches) {
    console.print_line();
    // What the questions left above must stay in sight: scrolled up, when
    // it reaches row 20, as far as the prompt needs.
    const Screen& screen = console.screen();
    // The row is read once, before the moves below change it: from row 24 the loop runs for 24, 23
    // and 22, three line ends.
    for (int row = screen.row(); row > 21; --row) {
      console.move_cursor(kScrollRows, 1);
      console.print_line();
    }
    console.set_colour(15);
    session.spin_counter = 0;
    console.move_cursor(20, 1);
    console.print_line("  Press Any Key To Continue Installation");
  } else {
    session.spin_counter = 0;
  }
  IdleFor idle(console, shape.idle_ms);
  for (;;) {
    if (kind == SpinKind::after_note) {
      redraw_banner(session);
      console.set_colour(15);
    }
    for (int column : {1, 42}) {
      if (kind == SpinKind::after_batches) console.set_colour(random_colour(session, 16, 1));
      console.move_cursor(shape.row, column);
      if (session.spin_counter == shape.wrap) session.spin_counter = 0;
      // Between thresholds nothing is printed, so the glyph drawn last stays on the screen.
      if (const char* glyph = glyph_at(session.spin_counter, shape.step)) console.print_line(glyph);
    }
    session.spin_counter += 1;
    if (!console.read_key().empty()) return;
  }
}

}  // namespace torva
