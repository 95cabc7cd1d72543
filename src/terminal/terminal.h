// Terminal mode: the terminal screen with its baud-rate and parity panel,
// the line the operator types there or on the key-definition screen, and
// the key macros with their file.
//
// The room sees the platform, the settings it shows, the screens (for the
// key legend and the entry column) and the link (whose frame a fresh
// terminal screen clears); what it must tell a higher room (a macro that
// ends with ^M goes out at once, a choice ends an entry) it returns to the
// caller.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/bounded_text.h"
#include "core/log_file.h"

namespace trv {

struct Platform;
struct Settings;
struct ColourRoles;
class Screens;
class Link;

class Terminal {
 public:
  static constexpr int kMacroCount = 10;
  using Macro = BoundedText<20>;
  using Line = BoundedText<62>;

  Terminal(Platform& platform, const Settings& settings, const ColourRoles& colours, Screens& screens, Link& link)
      : platform_(platform), settings_(settings), colours_(colours), screens_(screens), link_(link) {}

  // Alt+0 .. Alt+9.
  const Macro (&KeyMacro() const)[kMacroCount] { return keyMacro_; }
  // Gives macro index (0..9) a new definition, in memory only (SaveKeyMacros
  // stores them).
  void DefineKeyMacro(int index, std::string_view text);

  // ---- Terminal mode screen ----
  // Drawn on a screen of width x height pixels.
  void ShowTerminalScreen(int width, int height);
  void DrawBaudMark();
  void ClearBaudMarks();
  void DrawParityMark();
  void ClearParityMarks();
  // The echo window (rows 3 to 23, columns 2 to 50) and the panel window.
  void SetEchoWindow();
  void SetPanelWindow();
  // Line end in the echo window: next row at column 4, scrolling past row 20.
  void EchoNewLine();
  // Writes text at the text position and leaves the position on the cell
  // where the next character goes (the next row's first column after the
  // window's last one), so that a Backspace finds the last character.
  void WriteEchoText(std::string_view text);

  // ---- The terminal line (terminal screen and key-definition screen) ----
  const Line& TerminalLine() const { return terminalLine_; }
  std::size_t TerminalLinePointer() const { return terminalLinePointer_; }
  // A character typed on the terminal screen: into the line and, unless a
  // choice holds the cursor in the panel, into the echo window.
  void TypeIntoLine(char ch);
  // Backspace on the terminal screen: the last character leaves the line.
  void EraseLineCharacter();
  // The line as it goes out: a carriage return is added (until the line is
  // full) and typing starts again at its beginning.
  const Line& TakeLineForSending();
  // Ends a choice's typing: the echo window and the terminal cursor of the
  // moment it opened come back, and the line becomes "<address/" command,
  // shown in the echo window.
  void WriteChoiceCommand(int userAddress, std::string_view command);

  // ---- The panel's choices (Alt+B, Alt+P) ----
  bool BaudChoiceOpen() const { return baudChoiceOpen_; }
  bool ParityChoiceOpen() const { return parityChoiceOpen_; }
  bool ChoiceOpen() const { return baudChoiceOpen_ || parityChoiceOpen_; }
  // Opens a choice with the mark on the setting in force; the terminal
  // cursor is remembered. One at a time: false (nothing done) while one is
  // open, since a second would remember the cursor inside the panel.
  bool OpenBaudChoice();
  bool OpenParityChoice();
  void MoveChoiceMark(bool up);
  // The setting the mark stands on, or -1 when the cursor is off its rows.
  int MarkedBaudIndex() const;
  int MarkedParityIndex() const;
  // Closes the choice open; false when there was none.
  bool CloseChoice();

  // ---- Key macros ----
  // LoadKeyMacros: a missing file is created with the defaults; one that
  // cannot be (a full disk) leaves them in memory and says so here.
  void LoadKeyMacros();
  // SaveKeyMacros: a file that cannot be written keeps the old one and the
  // definitions in memory, and says so here; the next save that succeeds
  // clears it.
  const std::string& MacroFileNotice() const {
    return macroFileNotice_;
  }  // row 30's text, empty while all is well
  const std::string& MacroFileFailure() const {
    return macroFileFailure_;
  }  // the message with the path and the reason
  // The operator's definitions are only in memory.
  bool MacroDefinitionsUnsaved() const { return macroDefinitionsUnsaved_; }
  void SaveKeyMacros();
  // Every definition "none", saved.
  void ResetAllMacros();
  // Drawn on a screen of width x height pixels.
  void ShowMacroScreen(int width, int height);
  int MacroCursorRow() const { return macroCursorRow_; }
  int MacroCursorColumn() const { return macroCursorColumn_; }
  void SelectPreviousMacro();
  void SelectNextMacro();
  void MoveMacroCursorRight();
  void MoveMacroCursorLeft();
  void EraseMacroCharacter();
  // A character typed into the definition being edited.
  void TypeIntoMacro(char ch);
  // Enter on the key-definition screen: the text typed becomes the row's
  // definition (up to its first blank).
  void StoreMacroText();
  // Alt+0 .. Alt+9 (index 0..9) on the terminal screen: the macro's text is
  // typed into the line. True when it ends with "^M": the caller sends the
  // line now.
  bool TypeKeyMacro(int index);
  // Shows definition index (0..9) in its field of the key-definition screen,
  // blanking the rest of the field; the text position is kept.
  void DrawMacroDefinition(int index);

  // ---- Session log (TRV_LK70_TERMLOG) ----
  // Appends a line sent or a reply received in terminal mode to the
  // session log, when there is one, with a timestamp.
  void LogSentLine(std::string_view line);
  void LogReceivedReply(std::string_view reply);
  // Opens the log named by the platform, once; refused, it says why on
  // standard error and in the system log, and the console goes on without it.
  void OpenSessionLog();
  const LogFile& SessionLog() const { return sessionLog_; }
  // Test hook: the file itself, to stand a full disk in for it.
  LogFile& SessionLogForTest() { return sessionLog_; }
  const std::string& SessionLogRefusal() const {
    return sessionLogRefusal_;
  }  // why there is none, when one was named
  const std::string& SessionLogNotice() const { return sessionLogNotice_; }  // row 30's text while its writes fail

 private:
  void AppendToSessionLog(const char* direction, std::string_view text);
  // Opens the panel for a choice: the terminal cursor is remembered.
  bool BeginChoice();
  // Stores ch at pos followed by a terminator. A position beyond the text
  // (reached with the Right key on the key-definition screen) is filled
  // with blanks, as the screen shows it.
  static void StoreInLine(Line& line, std::size_t pos, char ch);

  Platform& platform_;
  const Settings& settings_;
  const ColourRoles& colours_;
  Screens& screens_;
  Link& link_;

  Macro keyMacro_[kMacroCount];
  std::string macroFileNotice_;
  std::string macroFileFailure_;
  bool macroDefinitionsUnsaved_ = false;

  Line terminalLine_;
  std::size_t terminalLinePointer_ = 0;  // index into terminalLine_
  bool baudChoiceOpen_ = false;
  bool parityChoiceOpen_ = false;
  int rememberedRow_ = 1, rememberedColumn_ = 4;  // terminal cursor when a choice opened
  int macroCursorRow_ = 5, macroCursorColumn_ = 57;

  LogFile sessionLog_;
  bool sessionLogOpened_ = false;  // the opening was tried
  std::string sessionLogRefusal_;
  std::string sessionLogNotice_;
};

}  // namespace trv
