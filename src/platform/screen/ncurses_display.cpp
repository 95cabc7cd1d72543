#include "platform/screen/ncurses_display.h"

#include "platform/system_log/escaped_text.h"
#include "platform/screen/curses_headers.h"

#include <langinfo.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/screen/cp437.h"

namespace trv {

namespace {

// What the signal handlers need to put the terminal back, filled in while a
// display is entered. Signal handlers cannot reach an object, so this is the
// one piece of process-wide state the display keeps.
struct TerminalRestore {
  volatile sig_atomic_t active = 0;
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t continued = 0;
  volatile sig_atomic_t quit = 0;
  int inFd = 0, outFd = 1;
  termios shellModes{};
  char leaveSeq[256] = {};
  size_t leaveLen = 0;
  char enterSeq[256] = {};
  size_t enterLen = 0;
};
TerminalRestore g_restore;

// The first of these asks for an orderly end (the fault log is written, the
// port closed); a second one ends the program at once.
constexpr int kQuitSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kTerminatingSignals[] = {SIGQUIT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

void WriteAll(int fd, const char* s, size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, s, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    s += w;
    n -= static_cast<size_t>(w);
  }
}

// Async-signal-safe: only write() and tcsetattr().
void RestoreFromSignal() {
  if (!g_restore.active) return;
  WriteAll(g_restore.outFd, g_restore.leaveSeq, g_restore.leaveLen);
  tcsetattr(g_restore.inFd, TCSANOW, &g_restore.shellModes);
}

void OnTerminatingOrCrash(int sig) {
  RestoreFromSignal();
  g_restore.active = 0;
  // SA_RESETHAND has put the default action back: end as the signal says.
  raise(sig);
}

void OnQuit(int sig) {
  if (!g_restore.quit) {
    g_restore.quit = 1;
    return;
  }
  RestoreFromSignal();
  g_restore.active = 0;
  signal(sig, SIG_DFL);
  raise(sig);
}

void OnStop(int) {
  const int savedErrno = errno;
  termios programModes{};
  const bool haveModes = tcgetattr(g_restore.inFd, &programModes) == 0;
  RestoreFromSignal();
  signal(SIGTSTP, SIG_DFL);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(SIGTSTP);  // stops here until continued
  struct sigaction again{};
  again.sa_handler = OnStop;
  sigemptyset(&again.sa_mask);
  sigaction(SIGTSTP, &again, nullptr);
  if (g_restore.active) {
    if (haveModes) tcsetattr(g_restore.inFd, TCSANOW, &programModes);
    WriteAll(g_restore.outFd, g_restore.enterSeq, g_restore.enterLen);
  }
  g_restore.continued = 1;
  errno = savedErrno;
}

void OnContinue(int) { g_restore.continued = 1; }
void OnResize(int) { g_restore.resized = 1; }

void Install(int sig, void (*handler)(int), int flags) {
  struct sigaction sa{};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  sigaction(sig, &sa, nullptr);
}

void InstallHandlers() {
  for (int sig : kQuitSignals) Install(sig, OnQuit, 0);
  for (int sig : kTerminatingSignals) Install(sig, OnTerminatingOrCrash, SA_RESETHAND);
  for (int sig : kCrashSignals) Install(sig, OnTerminatingOrCrash, SA_RESETHAND | SA_NODEFER);
  Install(SIGTSTP, OnStop, 0);
  Install(SIGCONT, OnContinue, 0);
  Install(SIGWINCH, OnResize, 0);
}

void RemoveHandlers() {
  for (int sig : kQuitSignals) signal(sig, SIG_DFL);
  for (int sig : kTerminatingSignals) signal(sig, SIG_DFL);
  for (int sig : kCrashSignals) signal(sig, SIG_DFL);
  signal(SIGTSTP, SIG_DFL);
  signal(SIGCONT, SIG_DFL);
  signal(SIGWINCH, SIG_DFL);
}

void AppendCap(char* buf, size_t& len, size_t cap, const char* name) {
  const char* s = tigetstr(const_cast<char*>(name));
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return;
  const size_t n = std::strlen(s);
  if (len + n >= cap) return;
  std::memcpy(buf + len, s, n);  // NOLINT(bugprone-not-null-terminated-result): counted, written with write()
  len += n;
}

bool TerminalSize(int fd, int& rows, int& cols) {
  winsize ws{};
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return false;
  rows = ws.ws_row;
  cols = ws.ws_col;
  return true;
}

// PC colour index (blue bit 0, green bit 1, red bit 2) to the terminal's.
constexpr short kAnsiOf[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                              COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

std::size_t Utf8Of(char32_t c, char* out) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

// The operator's refusal of colour: NO_COLOR present, whatever its value
// (an empty one too: a station's unit file or a wrapper may set it so, and
// colour sent to a display that was told not to is the worse mistake).
bool ColourRefused() { return std::getenv("NO_COLOR") != nullptr; }

bool IsBlank(char ch) { return ch == ' ' || ch == '\0' || static_cast<uint8_t>(ch) == 255; }

// Line-drawing characters for a terminal without UTF-8.
chtype AcsOf(char32_t glyph) {
  switch (glyph) {
    case U'\u2500': return ACS_HLINE;
    case U'\u2502': return ACS_VLINE;
    case U'\u250C': return ACS_ULCORNER;
    case U'\u2510': return ACS_URCORNER;
    case U'\u2514': return ACS_LLCORNER;
    case U'\u2518': return ACS_LRCORNER;
    case U'\u252C': return ACS_TTEE;
    case U'\u2534': return ACS_BTEE;
    case U'\u251C': return ACS_LTEE;
    case U'\u2524': return ACS_RTEE;
    case U'\u253C': return ACS_PLUS;
    case U'\u2588': return ACS_BLOCK;
    case U'\u2598': case U'\u259D': case U'\u2580': case U'\u2596': case U'\u258C':
    case U'\u259E': case U'\u259B': case U'\u2597': case U'\u259A': case U'\u2590':
    case U'\u259C': case U'\u2584': case U'\u2599': case U'\u259F':
      return ACS_CKBOARD;
    default: return glyph < 127 && glyph >= 32 ? static_cast<chtype>(glyph) : '.';
  }
}

}  // namespace

NcursesDisplay::NcursesDisplay(int inFd, int outFd) : inFd_(inFd), outFd_(outFd) {}

NcursesDisplay::~NcursesDisplay() {
  Leave();
  if (term_ != nullptr) delscreen(static_cast<SCREEN*>(term_));
}

bool NcursesDisplay::Usable() { return WhyUnusable().empty(); }

std::string NcursesDisplay::WhyUnusable() {
  constexpr const char* kNeeds = "TRV_LK70 needs a terminal of at least 80 x 30 characters with cursor addressing";
  const char* env = std::getenv("TERM");
  const std::string term = env != nullptr ? env : "";
  const std::string shown = EscapedText(term);  // for the messages: TERM is the caller's text
  // A terminal type the console cannot draw on ends it before anything is
  // asked or opened; running on regardless would poll the line blind, with
  // nothing drawn and no key recognised.
  if (term.empty()) return std::string(kNeeds) + "; TERM is not set.";
  if (term == "dumb") return std::string(kNeeds) + "; the terminal type \"dumb\" has none.";
  TerminalCapabilities caps;
  if (!CapabilitiesOfTerminalType(term, caps))
    return std::string(kNeeds) + "; the terminal type \"" + shown + "\" (TERM) has no terminfo entry.";
  if (!caps.cursorAddressing)
    return std::string(kNeeds) + "; the terminal type \"" + shown + "\" has no cursor addressing (cup).";
  int rows = 0, cols = 0;
  if (!isatty(inFd_) || !isatty(outFd_) || !TerminalSize(outFd_, rows, cols))
    return std::string(kNeeds) + "; it was not started in one.";
  if (rows < kTextRows || cols < kTextColumns) {
    char size[32];
    std::snprintf(size, sizeof size, "%d x %d", cols, rows);
    return std::string(kNeeds) + "; this one (\"" + shown + "\") is " + size + ".";
  }
  return {};
}

void NcursesDisplay::Enter() {
  if (entered_) return;
  if (term_ == nullptr) {
    // Only the character type: numbers must keep their plain C form.
    std::setlocale(LC_CTYPE, "");
    utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    tcgetattr(inFd_, &g_restore.shellModes);
    // Our own SIGWINCH handler must be in place first, so that the library
    // leaves resizing to us.
    InstallHandlers();
    FILE* out = fdopen(dup(outFd_), "w");
    FILE* in = fdopen(dup(inFd_), "r");
    SCREEN* s = (out && in) ? newterm(nullptr, out, in) : nullptr;
    if (s == nullptr) {
      if (out) std::fclose(out);
      if (in) std::fclose(in);
      RemoveHandlers();
      return;
    }
    term_ = s;
    set_term(s);
  } else {
    set_term(static_cast<SCREEN*>(term_));
    tcgetattr(inFd_, &g_restore.shellModes);
    reset_prog_mode();
    clearok(curscr, TRUE);
  }
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);  // keys are read raw by the keyboard
  typeahead(-1);          // never hold back an update because keys are waiting
  leaveok(stdscr, FALSE);
  colours_ = has_colors() && !ColourRefused();
  if (colours_) {
    start_color();
    sixteenColours_ = COLORS >= 16;
  }
  TerminalCapabilities caps = CurrentTerminalCapabilities();
  // Without colours the marks and highlights fall to the terminal's own
  // attributes, as on a terminal that has none.
  if (!colours_) caps.colours = 0;
  look_ = LookFor(caps);
  termios modes{};
  output_.SetNewlineReturns(tcgetattr(outFd_, &modes) == 0 && (modes.c_oflag & OPOST) != 0 &&
                            (modes.c_oflag & ONLCR) != 0);
  g_restore.leaveLen = 0;
  g_restore.enterLen = 0;
  AppendCap(g_restore.leaveSeq, g_restore.leaveLen, sizeof g_restore.leaveSeq, "sgr0");
  AppendCap(g_restore.leaveSeq, g_restore.leaveLen, sizeof g_restore.leaveSeq, "cnorm");
  AppendCap(g_restore.leaveSeq, g_restore.leaveLen, sizeof g_restore.leaveSeq, "rmcup");
  AppendCap(g_restore.enterSeq, g_restore.enterLen, sizeof g_restore.enterSeq, "smcup");
  g_restore.inFd = inFd_;
  g_restore.outFd = outFd_;
  g_restore.resized = 0;
  g_restore.continued = 0;
  g_restore.active = 1;
  entered_ = true;
  shown_.clear();
  cursorState_ = -1;
  // The library clears the screen once; from here on the updates are ours
  // (TerminalOutput), so that nothing is sent that the screen does not need.
  erase();
  refresh();
}

void NcursesDisplay::Leave() {
  if (!entered_) return;
  g_restore.active = 0;
  entered_ = false;
  // The library believes the attributes are normal; ours may not be.
  output_.ResetAttributes();
  output_.SendTo(outFd_);
  curs_set(1);
  endwin();
  RemoveHandlers();
}

int NcursesDisplay::TerminalColourOf(int pc) const {
  if (!colours_) return -1;
  return sixteenColours_ ? kAnsiOf[pc & 7] + (pc & 8) : kAnsiOf[pc & 7];
}

NcursesDisplay::Cell NcursesDisplay::CellOf(const Screen& screen, int row, int column) const {
  const CellPicture& pic = pictures_[static_cast<size_t>((row - 1) * kTextColumns + column - 1)];
  Cell cell;
  cell.bg = static_cast<uint8_t>(pic.fillColour);
  if (pic.underline) {
    cell.attribute = look_.mark;
  } else if (screen.EmphasisAt(row, column)) {
    cell.attribute = look_.emphasis;
  }
  const char ch = screen.CharAt(row, column);
  if (!IsBlank(ch)) {
    cell.glyph = Cp437Glyph(static_cast<uint8_t>(ch));
    cell.fg = static_cast<uint8_t>(screen.ColourAt(row, column));
  } else if (pic.quarters != 0) {
    cell.glyph = QuarterBlockGlyph(pic.quarters);
    cell.fg = static_cast<uint8_t>(pic.quartersColour);
  } else if (pic.line != CellLine::None) {
    cell.glyph = LineGlyph(pic.line);
    cell.fg = static_cast<uint8_t>(pic.lineColour);
  } else {
    cell.glyph = U' ';
    cell.fg = static_cast<uint8_t>(pic.underline ? pic.underlineColour : 0);
  }
  return cell;
}

TerminalOutput::RowCell NcursesDisplay::RowCellOf(const Cell& cell) const {
  TerminalOutput::RowCell out;
  switch (cell.attribute) {
    case CellAttribute::None: break;
    case CellAttribute::Underline: out.attrs |= A_UNDERLINE; break;
    case CellAttribute::Reverse: out.attrs |= A_REVERSE; break;
    case CellAttribute::Standout: out.attrs |= A_STANDOUT; break;
    case CellAttribute::Bold: out.attrs |= A_BOLD; break;
  }
  if (colours_ && !sixteenColours_ && (cell.fg & 8)) out.attrs |= A_BOLD;
  if (utf8_) {
    out.length = static_cast<unsigned char>(Utf8Of(cell.glyph, out.bytes));
  } else {
    const chtype ch = AcsOf(cell.glyph);
    out.attrs |= ch & A_ALTCHARSET;
    out.bytes[0] = static_cast<char>(ch & A_CHARTEXT);
    out.length = 1;
  }
  out.fg = TerminalColourOf(cell.fg);
  out.bg = TerminalColourOf(cell.bg);
  out.blank = cell.BackgroundOnly();
  return out;
}

void NcursesDisplay::ShowTooSmall() {
  output_.ClearScreen(-1);
  const char* text = "TRV_LK70 needs a terminal of at least 80 x 30 characters.";
  for (int c = 1; text[c - 1] != '\0' && c <= COLS; ++c) output_.Cell(1, c, &text[c - 1], 1, A_NORMAL, -1, -1);
  output_.SendTo(outFd_);
  curs_set(0);
  cursorState_ = -1;
}

void NcursesDisplay::HandlePendingSignals() {
  if (g_restore.resized) {
    g_restore.resized = 0;
    int rows = 0, cols = 0;
    if (TerminalSize(outFd_, rows, cols)) resizeterm(rows, cols);
    shown_.clear();
    cursorState_ = -1;
  }
  if (g_restore.continued) {
    g_restore.continued = 0;
    shown_.clear();
    cursorState_ = -1;
  }
}

bool NcursesDisplay::QuitRequested() const { return g_restore.quit != 0; }

bool NcursesDisplay::PresentRow(const Screen& screen, int row, bool full, bool readPictures) {
  const size_t base = static_cast<size_t>((row - 1) * kTextColumns);
  if (readPictures) {
    for (int c = 1; c <= kTextColumns; ++c) pictures_[base + c - 1] = PictureOfCell(screen, row, c);
    pictureRows_[static_cast<size_t>(row - 1)] = screen.PixelRowGeneration(row);
  }
  Cell wanted[kTextColumns];
  bool differs[kTextColumns];
  for (int c = 0; c < kTextColumns; ++c) {
    wanted[c] = CellOf(screen, row, c + 1);
    differs[c] = full || !wanted[c].LooksLike(shown_[base + c]);
  }
  // The writer chooses how: moves, writing unchanged cells again, repeats
  // and erases.
  TerminalOutput::RowCell cells[kTextColumns];
  bool drawn = false;
  for (int c = 0; c < kTextColumns; ++c) {
    cells[c] = RowCellOf(wanted[c]);
    cells[c].changed = differs[c];
    if (differs[c]) shown_[base + c] = wanted[c];
    drawn = drawn || differs[c];
  }
  output_.Row(row, cells, kTextColumns);
  shownRows_[static_cast<size_t>(row - 1)] = screen.RowGeneration(row);
  return drawn;
}

void NcursesDisplay::Present(const Screen& screen) {
  if (!entered_) return;
  HandlePendingSignals();
  if (LINES < kTextRows || COLS < kTextColumns) {
    if (!tooSmall_) ShowTooSmall();
    tooSmall_ = true;
    shown_.clear();
    return;
  }
  tooSmall_ = false;

  bool full = shown_.empty();
  if (full) {
    Cell blank;
    blank.glyph = U' ';
    // A screen cleared to black is the model's blank screen: only what
    // differs from it is drawn.
    const bool blankScreen = output_.ClearScreen(TerminalColourOf(0));
    shown_.assign(static_cast<size_t>(kTextRows) * kTextColumns, blankScreen ? blank : Cell{});
    pictures_.assign(static_cast<size_t>(kTextRows) * kTextColumns, CellPicture{});
    shownRows_.assign(kTextRows, 0);
    pictureRows_.assign(kTextRows, 0);
    for (int r = 1; r <= kTextRows; ++r) PresentRow(screen, r, !blankScreen, true);
    shownCells_ = screen.CellGeneration();
    full = true;
  }
  if (!full && screen.CellGeneration() != shownCells_) {
    for (int r = 1; r <= kTextRows; ++r) {
      if (screen.RowGeneration(r) == shownRows_[static_cast<size_t>(r - 1)]) continue;
      PresentRow(screen, r, false, screen.PixelRowGeneration(r) != pictureRows_[static_cast<size_t>(r - 1)]);
    }
    shownCells_ = screen.CellGeneration();
  }
  const int cr = screen.CursorScreenRow(), cc = screen.CursorScreenColumn();
  if (cr >= 1 && cr <= kTextRows && cc >= 1 && cc <= kTextColumns) output_.MoveCursor(cr, cc);
  if (!output_.Empty()) output_.SendTo(outFd_);
  // Sent only when it changes: the terminal blinks the cursor itself.
  const int wantCursor = screen.CursorWanted() ? look_.shownCursor : 0;
  if (wantCursor != cursorState_) {
    curs_set(wantCursor);
    cursorState_ = wantCursor;
  }
}

}  // namespace trv
