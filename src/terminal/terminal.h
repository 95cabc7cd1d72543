// Terminal mode: the terminal screen with its baud-rate and parity panel,
// and the key macros with their file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/bounded_text.h"
#include "core/log_file.h"

namespace trv {

struct Console;

class Terminal {
 public:
  explicit Terminal(Console& console) : c_(console) {}

  // Alt+0 .. Alt+9.
  BoundedText<20> KeyMacro[10];

  // ---- Terminal mode screen ----
  void ShowTerminalScreen();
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

  // ---- Key macros ----
  // LoadKeyMacros: a missing file is created with the defaults; one that
  // cannot be (a full disk) leaves them in memory and says so here.
  void LoadKeyMacros();
  // SaveKeyMacros: a file that cannot be written keeps the old one and the
  // definitions in memory, and says so here; the next save that succeeds
  // clears it.
  std::string MacroFileNotice;   // row 30's text, empty while all is well
  std::string MacroFileFailure;  // the message with the path and the reason
  bool MacroDefinitionsUnsaved = false;  // the operator's definitions are only in memory
  void SaveKeyMacros();
  void ShowMacroScreen();
  void SelectPreviousMacro();
  void SelectNextMacro();
  void MoveMacroCursorRight();
  void MoveMacroCursorLeft();
  void EraseMacroCharacter();
  void SendKeyMacro(int index);  // 0..9 = Alt+0 .. Alt+9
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
  LogFile SessionLog;
  bool SessionLogOpened = false;  // the opening was tried
  std::string SessionLogRefusal;  // why there is none, when one was named
  std::string SessionLogNotice;   // row 30's text while its writes fail

 private:
  void AppendToSessionLog(const char* direction, std::string_view text);
  Console& c_;
};

}  // namespace trv
