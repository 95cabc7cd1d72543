// The ncurses display on a real pseudo-terminal: what reaches the terminal,
// and that the terminal is given back as it was.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <future>
#include <mutex>
#include <regex>
#include <string>
#include <thread>

#include "platform/screen/ncurses_display.h"
#include "platform/screen/screen.h"

namespace trv {
namespace {

// A pseudo-terminal whose far side is read into a string.
class Pty {
 public:
  Pty(int cols, int rows) {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    openpty(&master_, &slave_, nullptr, nullptr, &ws);
    std::promise<void> running;
    reader_ = std::thread([this, &running] {
      running.set_value();
      char buf[4096];
      while (!stop_) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) break;
        std::lock_guard<std::mutex> lock(mutex_);
        out_.append(buf, static_cast<size_t>(n));
      }
    });
    // A thread still starting holds the sanitizer's allocator while it sets
    // itself up; a child forked then would hang at its first allocation.
    running.get_future().wait();
  }
  ~Pty() {
    stop_ = true;
    reader_.join();
    close(slave_);
    close(master_);
  }
  int slave() const { return slave_; }
  // fork() while the reader thread is outside its append: a child forked
  // in the middle of it would inherit a held allocator lock and hang at its
  // first allocation.
  pid_t Fork() {
    std::lock_guard<std::mutex> lock(mutex_);
    return fork();
  }
  void Resize(int cols, int rows) {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &ws);
  }
  // Everything received so far (waiting briefly for the writer to finish).
  std::string Take() {
    usleep(100000);
    std::lock_guard<std::mutex> lock(mutex_);
    std::string s;
    s.swap(out_);
    return s;
  }

 private:
  int master_ = -1, slave_ = -1;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string out_;
  std::thread reader_;
};

class DisplayTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
  }
};

TEST_F(DisplayTerminalTest, TooSmallOrNoTerminalIsUnusable) {
  Pty pty(79, 30);
  NcursesDisplay small(pty.slave(), pty.slave());
  EXPECT_FALSE(small.Usable());
  EXPECT_NE(small.WhyUnusable().find("80 x 30"), std::string::npos);
  EXPECT_NE(small.WhyUnusable().find("79 x 30"), std::string::npos);
  EXPECT_NE(small.WhyUnusable().find("xterm-256color"), std::string::npos) << "names the terminal type";

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  NcursesDisplay none(fds[0], fds[1]);
  EXPECT_FALSE(none.Usable());
  EXPECT_NE(none.WhyUnusable().find("80 x 30"), std::string::npos);
  close(fds[0]);
  close(fds[1]);

  Pty big(120, 40);
  NcursesDisplay fits(big.slave(), big.slave());
  EXPECT_TRUE(fits.Usable());
}

// A terminal type that cannot be drawn on is refused by name, whatever its
// size: the console would otherwise poll the line with nothing drawn.
TEST_F(DisplayTerminalTest, ATerminalTypeWithoutCursorAddressingIsUnusable) {
  // A terminfo entry of our own that can clear but not address the cursor.
  char dir[] = "/tmp/trv_terminfo_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string source = std::string(dir) + "/nocup.src";
  FILE* f = std::fopen(source.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("nocup|a terminal without cursor addressing,\n\tcols#80, lines#30, clear=\\E[H\\E[J,\n", f);
  std::fclose(f);
  ASSERT_EQ(std::system(("tic -o " + std::string(dir) + " " + source + " 2>/dev/null").c_str()), 0);
  setenv("TERMINFO", dir, 1);

  struct Case {
    const char* term;  // nullptr: unset
    const char* why;
  } const cases[] = {
      {nullptr, "TERM is not set"},
      {"", "TERM is not set"},
      {"dumb", "\"dumb\""},
      {"nosuchterm", "\"nosuchterm\" (TERM) has no terminfo entry"},
      {"nocup", "\"nocup\" has no cursor addressing"},
  };
  Pty pty(80, 30);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.term ? k.term : "(unset)");
    if (k.term) setenv("TERM", k.term, 1); else unsetenv("TERM");
    NcursesDisplay display(pty.slave(), pty.slave());
    EXPECT_FALSE(display.Usable());
    EXPECT_NE(display.WhyUnusable().find(k.why), std::string::npos) << display.WhyUnusable();
  }
  setenv("TERM", "xterm-256color", 1);
  NcursesDisplay fits(pty.slave(), pty.slave());
  EXPECT_TRUE(fits.Usable()) << fits.WhyUnusable();
  unsetenv("TERMINFO");
  std::system(("rm -rf " + std::string(dir)).c_str());
}

TEST_F(DisplayTerminalTest, ReceivedBytesAreShownAsGlyphsAndOnlyChangesAreSent) {
  Pty pty(80, 30);
  termios before{};
  tcgetattr(pty.slave(), &before);
  {
    NcursesDisplay display(pty.slave(), pty.slave());
    Screen screen(&display);
    ASSERT_TRUE(screen.SetVideoMode(18));
    screen.ClearScreen();
    screen.SetTextPosition(5, 10);
    screen.OutText("X\x1b[2J\x07Y");  // a reply trying to clear the terminal and ring
    screen.Present();
    const std::string first = pty.Take();
    EXPECT_NE(first.find("X\u2190[2J\u2022Y"), std::string::npos);
    EXPECT_EQ(first.find('\x07'), std::string::npos);

    screen.Present();  // nothing changed: nothing sent
    EXPECT_EQ(pty.Take(), "");

    screen.SetTextPosition(20, 40);
    screen.OutText("Q");
    screen.Present();
    const std::string change = pty.Take();
    EXPECT_NE(change.find('Q'), std::string::npos);
    EXPECT_LT(change.size(), 60u) << "more than the changed cell was sent";

    pty.Resize(100, 40);
    raise(SIGWINCH);
    screen.Present();  // a resize draws everything again from the model
    const std::string redrawn = pty.Take();
    EXPECT_NE(redrawn.find("\u2190[2J"), std::string::npos);
    EXPECT_NE(redrawn.find('Q'), std::string::npos);

    EXPECT_TRUE(screen.SetVideoMode(-1));
  }
  termios after{};
  tcgetattr(pty.slave(), &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
}

TEST_F(DisplayTerminalTest, BoxLinesAndMarksReachTheTerminal) {
  Pty pty(80, 30);
  NcursesDisplay display(pty.slave(), pty.slave());
  Screen screen(&display);
  ASSERT_TRUE(screen.SetVideoMode(18));
  screen.ClearScreen();
  screen.SetColour(9);
  screen.Rectangle(false, 0, 35, 639, 392);
  screen.SetColour(14);
  screen.MoveTo(24, 110);
  screen.LineTo(31, 110);
  screen.SetTextPosition(7, 4);
  screen.OutText("U");
  screen.Present();
  const std::string out = pty.Take();
  EXPECT_NE(out.find("\u250C"), std::string::npos);
  EXPECT_NE(out.find("\u2518"), std::string::npos);
  EXPECT_NE(out.find("\u2500\u2500\u2500"), std::string::npos);
  // The 'U' over the mark goes out underlined: an SGR with 4 in the
  // attributes sent just before it.
  const size_t u = out.find('U');
  ASSERT_NE(u, std::string::npos);
  const std::string lead = out.substr(u > 24 ? u - 24 : 0, u > 24 ? 24 : u);
  EXPECT_TRUE(lead.find("[4m") != std::string::npos || lead.find(";4m") != std::string::npos ||
              lead.find(";4;") != std::string::npos || lead.find("[4;") != std::string::npos)
      << "no underline for the mark";
  screen.SetVideoMode(-1);
}

TEST_F(DisplayTerminalTest, TerminatingSignalRestoresTheTerminalAndEndsTheProgram) {
  Pty pty(80, 30);
  termios before{};
  tcgetattr(pty.slave(), &before);
  for (int sig : {SIGTERM, SIGSEGV}) {
    const pid_t child = pty.Fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      NcursesDisplay display(pty.slave(), pty.slave());
      Screen screen(&display);
      if (!screen.SetVideoMode(18)) _exit(3);
      screen.OutText("inside");
      screen.Present();
      raise(sig);
      if (sig == SIGTERM) {
        // The first termination request only asks the program to end in
        // order (as F7 does); a second one ends it at once.
        if (!display.QuitRequested()) _exit(5);
        raise(sig);
      }
      _exit(4);  // not reached: the signal ends the program
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "signal " << sig << " status " << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    termios after{};
    tcgetattr(pty.slave(), &after);
    EXPECT_EQ(after.c_lflag, before.c_lflag) << "signal " << sig;
    const std::string out = pty.Take();
    EXPECT_NE(out.find("inside"), std::string::npos);
    EXPECT_NE(out.rfind("\x1b[?1049l"), std::string::npos) << "alternate screen not left";
    EXPECT_GT(out.rfind("\x1b[?1049l"), out.find("inside"));
  }
}

TEST_F(DisplayTerminalTest, StopRestoresTheTerminalAndContinueRedraws) {
  Pty pty(80, 30);
  termios before{};
  tcgetattr(pty.slave(), &before);
  const pid_t child = pty.Fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A group of its own with its parent outside: a stop signal is not
    // discarded as it would be in an orphaned group.
    setpgid(0, 0);
    NcursesDisplay display(pty.slave(), pty.slave());
    Screen screen(&display);
    if (!screen.SetVideoMode(18)) _exit(3);
    screen.OutText("inside");
    screen.Present();
    raise(SIGTSTP);  // as Ctrl+Z does
    screen.Present();
    screen.SetVideoMode(-1);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, WUNTRACED);
  ASSERT_TRUE(WIFSTOPPED(status));
  termios stopped{};
  tcgetattr(pty.slave(), &stopped);
  EXPECT_EQ(stopped.c_lflag, before.c_lflag);
  const std::string atStop = pty.Take();
  EXPECT_GT(atStop.rfind("\x1b[?1049l"), atStop.find("inside"));

  kill(child, SIGCONT);
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string afterContinue = pty.Take();
  EXPECT_NE(afterContinue.find("\x1b[?1049h"), std::string::npos);
  EXPECT_NE(afterContinue.find("inside"), std::string::npos) << "not redrawn after continuing";
}

}  // namespace
}  // namespace trv

namespace trv {
namespace {

// An update carries the changed cells with the shortest moves and the
// attribute and colour switches they need, and nothing more: a blank's text
// colour is no change, the model's cursor blink sends nothing, an underline
// ends alone, and nothing switches back to normal attributes after the last
// cell.
TEST_F(DisplayTerminalTest, AnUpdateSendsOnlyWhatTheChangedCellsNeed) {
  Pty pty(80, 30);
  NcursesDisplay display(pty.slave(), pty.slave());
  Screen screen(&display);
  ASSERT_TRUE(screen.SetVideoMode(18));
  screen.ClearScreen();
  screen.SetTextColour(14);
  screen.SetTextPosition(5, 1);
  screen.OutText("ONE TWO");
  screen.SetTextPosition(7, 1);
  screen.Present();
  pty.Take();

  screen.SetTextPosition(5, 4);
  screen.SetTextColour(12);
  screen.OutText(" ");  // a blank in another colour looks the same
  screen.SetTextPosition(7, 1);
  for (bool shown : {false, true, false}) {
    screen.BlinkCursor(shown);
    screen.Present();
  }
  EXPECT_EQ(pty.Take(), "");

  screen.SetTextColour(14);
  screen.SetTextPosition(5, 6);
  screen.OutText("O");
  screen.SetTextPosition(7, 1);
  screen.Present();
  // The move to the cell, the letter in the colour still in force, the
  // shortest move back to where the cursor stands (carriage return, two
  // line feeds: the terminal's output adds no returns to them).
  EXPECT_EQ(pty.Take(), "\x1b[5;6HO\r\n\n");

  // A mark under the first of two changed cells: the underline ends alone
  // before the second, the colours in force stay.
  screen.SetColour(14);
  screen.MoveTo(0, 78);
  screen.LineTo(7, 78);
  screen.SetTextPosition(5, 1);
  screen.OutText("AB");
  screen.SetTextPosition(7, 1);
  screen.Present();
  EXPECT_EQ(pty.Take(), "\x1b[5d\x1b[4mA\x1b[24mB\r\n\n");
  // Leaving, the attributes go back to normal for the shell.
  screen.SetVideoMode(-1);
  EXPECT_NE(pty.Take().find("\x1b[m"), std::string::npos);
}

// Where the terminal cannot underline in colour or has no colours, or the
// operator refuses colour (NO_COLOR), marks and emphasised text go out in an
// attribute the terminal has.
TEST_F(DisplayTerminalTest, MarksAndEmphasisUseAnAttributeOfTheTerminal) {
  struct {
    const char* term;
    const char* noColour;  // NO_COLOR's value, nullptr: unset
    bool mark;             // draw a mark (else emphasised text)
    const char* before;    // sent just before the character, nullptr: no attribute
    bool coloured;         // colour switches go out
  } cases[] = {
      {"linux", nullptr, true, "\x1b[7m", true},
      {"xterm-256color", nullptr, true, "\x1b[4m", true},
      {"xterm-256color", nullptr, false, nullptr, true},
      {"xterm-mono", nullptr, false, "\x1b[7m", false},
      {"vt100", nullptr, false, "\x1b[7m", false},
      {"xterm-256color", "1", true, "\x1b[4m", false},
      {"xterm-256color", "no", false, "\x1b[7m", false},
      {"linux", "1", true, "\x1b[4m", false},  // underline is forbidden only with colour
      {"xterm-256color", "", false, "\x1b[7m", false},  // empty is set too
  };
  const std::regex colourSwitch("\x1b\\[[0-9;]*(3[0-9]|4[0-9]|9[0-7]|10[0-7])[;m]");
  for (const auto& c : cases) {
    const std::string name = std::string(c.term) + (c.noColour ? " NO_COLOR=" + std::string(c.noColour) : "");
    setenv("TERM", c.term, 1);
    if (c.noColour) setenv("NO_COLOR", c.noColour, 1);
    else unsetenv("NO_COLOR");
    Pty pty(80, 30);
    NcursesDisplay display(pty.slave(), pty.slave());
    Screen screen(&display);
    ASSERT_TRUE(screen.SetVideoMode(18)) << name;
    screen.ClearScreen();
    screen.Present();
    pty.Take();
    if (c.mark) {
      screen.SetColour(14);
      screen.MoveTo(24, 110);
      screen.LineTo(31, 110);
    } else {
      screen.SetTextEmphasis(true);
    }
    screen.SetTextColour(14);
    screen.SetTextPosition(7, 4);
    screen.OutText("U");
    screen.Present();
    const std::string out = pty.Take();
    const size_t u = out.find('U');
    ASSERT_NE(u, std::string::npos) << name;
    const std::string lead = out.substr(0, u);
    if (c.before) {
      EXPECT_NE(lead.find(c.before), std::string::npos) << name << ": " << lead;
    } else {
      EXPECT_EQ(lead.find("\x1b[7m"), std::string::npos) << name << ": " << lead;
    }
    EXPECT_EQ(std::regex_search(lead, colourSwitch), c.coloured) << name << ": " << lead;
    screen.SetVideoMode(-1);
  }
  unsetenv("NO_COLOR");
}

}  // namespace
}  // namespace trv

#include "platform/picture/cell_picture.h"
#include "platform/screen/cp437.h"
#include "platform/screen/curses_headers.h"
#include "platform/keyboard/keyboard.h"
#include "support/replay_terminal.h"
#include "support/rig.h"

namespace trv {
namespace {

std::string Utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

// What a cell of the console's screen must look like on the terminal: its
// character (or the box line or block through it), underline or reverse
// exactly where the display's look puts a mark or emphasis, its background
// colour, and where the text shows, its text colour (bright ones by bold
// on a terminal of eight colours).
struct Shown {
  std::string text;
  bool underline, reverse;
  int fg, bg;  // the terminal's colour numbers; fg -1: the text colour does not show
  int bold;    // -1: does not show
};

// The terminal's colour numbers of the PC's eight colours (blue bit 0,
// green bit 1, red bit 2).
constexpr int kTerminalColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

Shown ExpectedAt(const Screen& screen, const TerminalLook& look, int colours, int row, int column) {
  const CellPicture pic = PictureOfCell(screen, row, column);
  CellAttribute attribute = CellAttribute::None;
  if (pic.underline) {
    attribute = look.mark;
  } else if (screen.EmphasisAt(row, column)) {
    attribute = look.emphasis;
  }
  const uint8_t ch = static_cast<uint8_t>(screen.CharAt(row, column));
  char32_t glyph = U' ';
  int pc = -1;  // the PC colour of what shows in front
  if (ch != ' ' && ch != 0 && ch != 255) {
    glyph = Cp437Glyph(ch);
    pc = screen.ColourAt(row, column);
  } else if (pic.quarters != 0) {
    glyph = QuarterBlockGlyph(pic.quarters);
    pc = pic.quartersColour;
  } else if (pic.line != CellLine::None) {
    glyph = LineGlyph(pic.line);
    pc = pic.lineColour;
  } else if (attribute == CellAttribute::Underline || attribute == CellAttribute::Reverse) {
    pc = pic.underline ? pic.underlineColour : 0;
  }
  auto terminalColour = [&](int c) {
    if (colours == 0 || c < 0) return -1;
    return kTerminalColour[c & 7] + (colours >= 16 ? (c & 8) : 0);
  };
  const int bold = glyph == U' ' ? -1
                                 : (attribute == CellAttribute::Bold || (colours == 8 && pc >= 0 && (pc & 8)));
  return {Utf8(glyph), attribute == CellAttribute::Underline, attribute == CellAttribute::Reverse,
          terminalColour(pc), terminalColour(pic.fillColour), bold};
}

std::string Describe(const std::string& text, bool underline, bool reverse, int fg, int bg, int bold) {
  return "'" + text + "'" + (underline ? " underlined" : "") + (reverse ? " reversed" : "") +
         (bold > 0 ? " bold" : "") + " fg " + std::to_string(fg) + " bg " + std::to_string(bg);
}

// Replays everything the display wrote and compares every cell with the
// console's screen; returns the cells that differ, described.
std::string Differences(testing::ReplayTerminal& terminal, const std::string& bytes,
                        const Screen& screen, const TerminalLook& look, int colours, bool skipBottomRight) {
  terminal.Feed(bytes);
  std::string out;
  int count = 0;
  for (int r = 1; r <= kTextRows; ++r) {
    for (int c = 1; c <= kTextColumns; ++c) {
      if (skipBottomRight && r == kTextRows && c == kTextColumns) continue;
      const Shown want = ExpectedAt(screen, look, colours, r, c);
      const testing::ReplayTerminal::Cell& got = terminal.At(r, c);
      if (got.text == want.text && got.underline == want.underline && got.reverse == want.reverse &&
          got.bg == want.bg && (want.fg < 0 || got.fg == want.fg) &&
          (want.bold < 0 || got.bold == (want.bold > 0)))
        continue;
      if (++count <= 6) {
        out += "(" + std::to_string(r) + "," + std::to_string(c) + ") wanted " +
               Describe(want.text, want.underline, want.reverse, want.fg, want.bg, want.bold) + ", shows " +
               Describe(got.text, got.underline, got.reverse, got.fg, got.bg, got.bold) + "; ";
      }
    }
  }
  if (count > 0) out += std::to_string(count) + " cells differ";
  if (terminal.Scrolls() > 0) out += "; the screen scrolled " + std::to_string(terminal.Scrolls()) + " times";
  for (const std::string& u : terminal.TakeUnknown()) out += "; unknown sequence " + u;
  return out;
}

// The console's screens as the operator goes through them, on the terminal
// entries operators have: each update the display writes, replayed through a
// terminal with that entry's margins, leaves the terminal showing exactly
// the console's screen, colours, marks and emphasis included.
TEST_F(DisplayTerminalTest, EveryCellOfTheConsoleScreensShowsAsTheModelOnRealEntries) {
  struct {
    const char* term;
    bool noColour;  // NO_COLOR set
  } cases[] = {{"xterm-256color", false}, {"tmux-256color", false}, {"screen", false}, {"linux", false},
               {"ansi", false}, {"xterm-mono", false}, {"vt100", false}, {"xterm-color", false},
               {"xterm-256color", true}};
  for (const auto& [term, noColour] : cases) {
    SCOPED_TRACE(std::string(term) + (noColour ? " NO_COLOR=1" : ""));
    setenv("TERM", term, 1);
    if (noColour) setenv("NO_COLOR", "1", 1);
    else unsetenv("NO_COLOR");
    testing::Rig rig;
    rig.StartAsIfConfigured(true, 1, 6, 0);
    Pty pty(kTextColumns, kTextRows);
    NcursesDisplay display(pty.slave(), pty.slave());
    display.Enter();
    ASSERT_TRUE(display.Entered());
    const bool am = tigetflag(const_cast<char*>("am")) > 0;
    const bool xenl = tigetflag(const_cast<char*>("xenl")) > 0;
    testing::ReplayTerminal terminal(kTextRows, kTextColumns, am, xenl,
                                     tigetflag(const_cast<char*>("bce")) > 0);
    const int colours = noColour ? 0 : std::max(0, tigetnum(const_cast<char*>("colors")));
    // Where writing the last cell would scroll, that cell is never written.
    const bool skipBottomRight = am && !xenl;
    auto check = [&](const char* step) {
      display.Present(rig.screen);
      EXPECT_EQ(Differences(terminal, pty.Take(), rig.screen, display.Look(), colours, skipBottomRight), "")
          << step;
    };
    check("status screen");
    rig.keyboard.Type("5");  // an entry opens on the selected field
    rig.RunUntil([&] { return rig.keyboard.Pending() == 0; }, 2.0);
    check("entry open");
    rig.keyboard.Type("\x1b");
    rig.keyboard.PressExtended(scan::F3);
    rig.RunUntil([&] { return rig.keyboard.Pending() == 0; }, 2.0);
    check("comm/util screen");
    rig.keyboard.PressExtended(scan::F1);
    rig.RunUntil([&] { return rig.keyboard.Pending() == 0; }, 2.0);
    check("status screen again");
    display.Leave();
  }
  unsetenv("NO_COLOR");
}

}  // namespace
}  // namespace trv
