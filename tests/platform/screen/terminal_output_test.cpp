// The terminal writer: the bytes it chooses for moves, rows and attribute
// switches on real terminfo entries, each replayed to show what it leaves;
// and its own sending, whole even when a signal interrupts a write the
// terminal holds back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/screen/curses_headers.h"
#include "platform/screen/terminal_output.h"
#include "support/replay_terminal.h"

namespace trv {
namespace {

void Ignore(int) {}

// A terminfo entry set up for the writer (its own sizes: not a terminal),
// the one before it given back after.
class Entry {
 public:
  explicit Entry(const char* term) : previous_(cur_term) {
    const int fd = open("/dev/null", O_WRONLY);
    int error = 0;
    ok_ = setupterm(const_cast<char*>(term), fd, &error) == OK;
    close(fd);
  }
  ~Entry() {
    if (ok_) del_curterm(cur_term);
    set_curterm(previous_);
  }
  bool ok() const { return ok_; }
  testing::ReplayTerminal Replay() const {
    return testing::ReplayTerminal(LINES, COLS, auto_right_margin, eat_newline_glitch, back_color_erase);
  }

 private:
  TERMINAL* previous_;
  bool ok_ = false;
};

std::string Sent(TerminalOutput& out) {
  int p[2];
  if (pipe(p) != 0) return "";
  out.SendTo(p[1]);
  close(p[1]);
  std::string got;
  char buf[4096];
  for (ssize_t n; (n = read(p[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
  close(p[0]);
  return got;
}

// A row's cells from UTF-8 text from column 11 on (blanks elsewhere), each
// in attribute marks[i] ('b' bold, 'u' underline, else none), in colour 7
// on 0.
std::vector<TerminalOutput::RowCell> RowOf(const std::string& text, const std::string& marks = "") {
  std::vector<TerminalOutput::RowCell> cells(80);
  for (auto& cell : cells) {
    cell.fg = 7;
    cell.bg = 0;
    cell.blank = true;
  }
  size_t column = 10;
  for (size_t i = 0, k = 0; i < text.size() && column < cells.size(); ++column, ++k) {
    size_t len = 1;
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b >= 0xE0) len = 3;
    else if (b >= 0xC0) len = 2;
    TerminalOutput::RowCell& cell = cells[column];
    text.copy(cell.bytes, len, i);
    cell.length = static_cast<unsigned char>(len);
    const char mark = k < marks.size() ? marks[k] : '.';
    cell.attrs = mark == 'b' ? A_BOLD : mark == 'u' ? A_UNDERLINE : 0;
    cell.blank = len == 1 && text[i] == ' ' && cell.attrs != A_UNDERLINE;
    i += len;
  }
  return cells;
}

// Row 5 changes from before to after with the cursor just above its
// column 11 and colour 7 on 0 in force: the bytes the writer sends are the
// fewest the entry allows (a character repeated where the terminal repeats
// it, blanks erased where erasing leaves them in their colour, a vertical
// move and the unchanged cells written again, one sgr string), and the
// terminal then shows the row.
TEST(TerminalOutput, ARowGoesOutInTheFewestBytesItsEntryAllows) {
  struct Case {
    const char* term;
    const char* before;
    const char* after;
    const char* marks;  // attributes of after's cells
    const char* sent;
  } const cases[] = {
      // A run of one character: the character and a repeat.
      {"xterm-256color", "", "xxxxxxxxxxxx", "", "\nx\x1b[11b"},
      // Box lines are three bytes a cell in UTF-8, and a terminal that
      // repeats only the first 256 characters would drop the rest: written out.
      {"xterm-256color", "", "\u2500\u2500\u2500\u2500\u2500\u2500", "",
       "\n\u2500\u2500\u2500\u2500\u2500\u2500"},
      // "*Polling*" taken away before unchanged text: erased in place.
      {"linux", "*Polling*ABCDEF", "         ABCDEF", "", "\n\x1b[9X"},
      // ...and at the end of what the row shows: the rest of the line.
      {"linux", "*Polling*", "", "", "\n\x1b[K"},
      // A terminal that erases to its own background (no bce) gets blanks.
      {"tmux-256color", "*Polling*ABCDEF", "         ABCDEF", "", "\n         "},
      // A line down, then the unchanged cells again instead of a move along.
      {"xterm-256color", "abcd", "abcX", "", "\nabcX"},
      // Bold ends (no ending of its own) as the underline starts: one sgr
      // string is shorter than the switch to normal and the underline.
      {"xterm-256color", "", "AB", "bu", "\n\x1b[1mA\x1b(B\x1b[0;4m\x1b[37m\x1b[40mB"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.term) + ": \"" + k.before + "\" to \"" + k.after + "\"");
    Entry entry(k.term);
    ASSERT_TRUE(entry.ok());
    testing::ReplayTerminal terminal = entry.Replay();
    TerminalOutput out;
    out.ClearScreen(0);
    std::vector<TerminalOutput::RowCell> before = RowOf(k.before);
    for (auto& cell : before) cell.changed = true;
    out.Row(5, before.data(), 80);
    out.Cell(4, 10, "z", 1, A_NORMAL, 7, 0);
    terminal.Feed(Sent(out));

    std::vector<TerminalOutput::RowCell> after = RowOf(k.after, k.marks);
    for (size_t c = 0; c < after.size(); ++c) {
      const auto& a = after[c];
      const auto& b = before[c];
      after[c].changed = a.blank != b.blank || (!a.blank && (std::string(a.bytes, a.length) !=
                                                              std::string(b.bytes, b.length) || a.attrs != b.attrs));
    }
    out.Row(5, after.data(), 80);
    const std::string sent = Sent(out);
    EXPECT_EQ(sent, k.sent);
    terminal.Feed(sent);
    for (int c = 1; c <= 80; ++c) {
      const auto& want = after[static_cast<size_t>(c - 1)];
      const auto& got = terminal.At(5, c);
      EXPECT_EQ(got.text, std::string(want.bytes, want.length)) << "column " << c;
      EXPECT_EQ(got.bg, 0) << "column " << c;
      if (!want.blank) {
        EXPECT_EQ(got.bold, (want.attrs & A_BOLD) != 0) << "column " << c;
        EXPECT_EQ(got.underline, (want.attrs & A_UNDERLINE) != 0) << "column " << c;
      }
    }
    EXPECT_TRUE(terminal.TakeUnknown().empty());
  }
}

// Short moves along a row take the shortest form the entry has: a step or
// two, a backspace, a parameterised step, the column address.
TEST(TerminalOutput, ShortMovesTakeTheShortestFormOfTheEntry) {
  Entry entry("xterm-256color");
  ASSERT_TRUE(entry.ok());
  struct {
    int fromRow, fromColumn, row, column;
    const char* sent;
  } const moves[] = {
      {5, 10, 5, 11, "\x1b[C"},    // one step right (not \E[1C or \E[11G)
      {5, 10, 5, 9, "\b"},         // one back: a backspace
      {5, 10, 5, 8, "\b\b"},
      {5, 10, 5, 16, "\x1b[6C"},   // not six steps of three bytes
      {5, 10, 5, 60, "\x1b[60G"},  // the column address, not \E[50C
      {5, 10, 6, 10, "\n"},        // a line down
      {5, 10, 4, 10, "\x1b[A"},    // a line up
      {5, 10, 7, 1, "\r\n\n"},
      {5, 10, 1, 1, "\x1b[H"},
  };
  for (const auto& m : moves) {
    SCOPED_TRACE(std::to_string(m.fromRow) + "," + std::to_string(m.fromColumn) + " to " + std::to_string(m.row) +
                 "," + std::to_string(m.column));
    TerminalOutput out;
    out.ClearScreen(-1);
    out.MoveCursor(m.fromRow, m.fromColumn);
    Sent(out);
    out.MoveCursor(m.row, m.column);
    EXPECT_EQ(Sent(out), m.sent);
  }
}

// On an entry whose underline or standout ends by the switch back to normal
// (rmul or rmso the same as sgr0), ending one attribute must not silently
// end the others: the writer switches back to normal and enters what stays.
TEST(TerminalOutput, AnEndingThatIsTheSwitchBackToNormalIsNotTakenForAnEndingAlone) {
  char dir[] = "/tmp/trv_terminfo_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string source = std::string(dir) + "/endsall.src";
  FILE* f = std::fopen(source.c_str(), "w");
  ASSERT_NE(f, nullptr);
  // Its switch back to normal ends each attribute by name (no SGR 0).
  std::fputs("endsall|a terminal whose endings are its switch back to normal,\n"
             "\tam, xenl, msgr, cols#80, lines#24,\n"
             "\tclear=\\E[H\\E[2J, cup=\\E[%i%p1%d;%p2%dH, bold=\\E[1m, smul=\\E[4m, smso=\\E[7m,\n"
             "\trmul=\\E[22;24;27m, rmso=\\E[22;24;27m, sgr0=\\E[22;24;27m,\n",
             f);
  std::fclose(f);
  ASSERT_EQ(std::system(("tic -x -o " + std::string(dir) + " " + source + " 2>/dev/null").c_str()), 0);
  const char* before = std::getenv("TERMINFO");
  const std::string saved = before ? before : "";
  setenv("TERMINFO", dir, 1);
  for (const unsigned long ending : {A_UNDERLINE, A_STANDOUT}) {
    SCOPED_TRACE(ending == A_UNDERLINE ? "underline" : "standout");
    Entry entry("endsall");
    ASSERT_TRUE(entry.ok());
    testing::ReplayTerminal terminal = entry.Replay();
    TerminalOutput out;
    out.ClearScreen(-1);
    out.Cell(3, 1, "A", 1, A_BOLD | ending, -1, -1);
    out.Cell(3, 2, "B", 1, A_BOLD, -1, -1);
    terminal.Feed(Sent(out));
    EXPECT_TRUE(terminal.At(3, 2).bold) << "bold ended with the other attribute";
    EXPECT_FALSE(terminal.At(3, 2).underline || terminal.At(3, 2).reverse);
    EXPECT_TRUE(terminal.At(3, 1).bold);
  }
  if (before) setenv("TERMINFO", saved.c_str(), 1);
  else unsetenv("TERMINFO");
  std::system(("rm -rf " + std::string(dir)).c_str());
}

// A terminal that stops reading (a slow serial console, Ctrl+S) holds the
// writer in write(); the console's handlers are installed without
// SA_RESTART, so a signal then ends that write early with EINTR, and the
// rest of the frame must still go out.
TEST(TerminalOutput, AWriteInterruptedByASignalIsCarriedOn) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  TERMINAL* const previous = cur_term;
  int error = 0;
  ASSERT_EQ(setupterm(const_cast<char*>("xterm-256color"), slave, &error), OK);

  // The terminal's buffer full: the next write waits for a reader.
  fcntl(slave, F_SETFL, fcntl(slave, F_GETFL) | O_NONBLOCK);
  std::string filler(4096, '.');
  size_t held = 0;
  // (The kernel moves what was written on to the reading side a little
  // later, which makes room again: fill until a pause makes none.)
  for (size_t round = 1; round > 0;) {
    round = 0;
    for (ssize_t w; (w = write(slave, filler.data(), filler.size())) > 0;) round += static_cast<size_t>(w);
    held += round;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  fcntl(slave, F_SETFL, fcntl(slave, F_GETFL) & ~O_NONBLOCK);

  struct sigaction sa{}, before{};
  sa.sa_handler = Ignore;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;
  sigaction(SIGUSR1, &sa, &before);

  TerminalOutput out;
  std::string frame;
  for (int c = 1; c <= 60; ++c) {
    const char ch = static_cast<char>('A' + c % 26);
    out.Cell(3, c, &ch, 1, A_NORMAL, -1, -1);
    frame += ch;
  }
  std::atomic<bool> sent{false};
  std::thread writer([&] {
    out.SendTo(slave);
    sent = true;
  });
  // Signals while the write waits (more than one, so that one lands inside
  // the write rather than before it).
  for (int i = 0; i < 15 && !sent; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pthread_kill(writer.native_handle(), SIGUSR1);
  }
  std::string got;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) {
      if (sent) break;
      continue;
    }
    char buf[4096];
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  writer.join();
  sigaction(SIGUSR1, &before, nullptr);
  EXPECT_GT(held, 0u);
  ASSERT_GT(got.size(), held);
  testing::ReplayTerminal terminal(24, 80, true, true, true);
  terminal.Feed(got.substr(held));
  std::string row;
  for (int c = 1; c <= 60; ++c) row += terminal.At(3, c).text;
  EXPECT_EQ(row, frame) << "the frame after the interrupted write was lost";

  del_curterm(cur_term);
  set_curterm(previous);
  close(slave);
  close(master);
}

}  // namespace
}  // namespace trv
