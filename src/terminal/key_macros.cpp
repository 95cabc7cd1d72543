// The ten Alt-key macros: their file trv_lk.key and their sending from
// terminal mode.
#include <cerrno>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "core/atomic_file.h"
#include "core/data_file.h"
#include "core/fatal_error.h"
#include "platform/platform.h"
#include "terminal/terminal.h"

namespace trv {

namespace {

constexpr const char* kFileName = "trv_lk.key";
constexpr int kMacroCount = Terminal::kMacroCount;

// Reads one file line into a definition: the text after the line's first
// quotation mark up to the next one, or up to the line end when there is no
// closing mark. The line end itself is never part of a definition, so that a
// saved definition always reads back on its own line. Text beyond the
// definition's capacity is dropped; the line is read to its end whatever its
// length. Returns false at the end of the file with nothing read.
bool ReadDefinitionLine(std::FILE* file, BoundedText<20>& definition) {
  definition.Clear();
  enum { kBeforeQuote, kInQuotes, kAfterQuotes } state = kBeforeQuote;
  bool readAny = false;
  bool pendingReturn = false;  // a carriage return that may begin the line end
  int ch;
  while ((ch = std::fgetc(file)) != EOF) {
    readAny = true;
    if (ch == '\n') break;
    if (state == kInQuotes && pendingReturn) definition.Append('\r');
    pendingReturn = false;
    if (ch == '"') {
      if (state == kBeforeQuote) state = kInQuotes;
      else if (state == kInQuotes) state = kAfterQuotes;
      continue;
    }
    if (state != kInQuotes) continue;
    if (ch == '\r') {
      pendingReturn = true;
      continue;
    }
    definition.Append(static_cast<char>(ch));
  }
  return readAny;
}

}  // namespace

void Terminal::DefineKeyMacro(int index, std::string_view text) {
  if (index >= 0 && index < kMacroCount) keyMacro_[index] = text;
}

void Terminal::LoadKeyMacros() {
  for (Macro& macro : keyMacro_) macro.Clear();
  const std::filesystem::path path = platform_.dataDir / kFileName;
  const DataFileOpening opening = OpenDataFileForReading(path);
  if (opening.state == DataFileState::kRefused) FatalError(opening.refusal);
  std::FILE* file = opening.state == DataFileState::kOpened ? fdopen(opening.fd, "rb") : nullptr;
  if (file == nullptr && opening.fd >= 0) close(opening.fd);
  if (file != nullptr) {
    // Lines after the tenth have no key and are not read.
    for (int i = 0; i < kMacroCount; ++i)
      if (!ReadDefinitionLine(file, keyMacro_[i])) break;
    if (std::fclose(file) != 0) FileError("Cannot close TRV_LK70.KEY", path, errno);
    return;
  }
  const bool missing = opening.state == DataFileState::kMissing && opening.error == ENOENT;
  for (Macro& macro : keyMacro_) macro = "none";
  // A file that exists but cannot be read is left alone rather than
  // replaced by the defaults. A default file that cannot be created (a full
  // disk) does not stop the console: the definitions are "none" either
  // way, and row 30 says the file is missing.
  if (!missing) return;
  AtomicFile out(path, platform_.failFileWritesAfterBytes);
  const bool opened = out.Open();
  int error = errno;
  BoundedText<24> line;
  for (int i = 0; opened && i < kMacroCount; ++i) {
    line.Format("<Alt>%d -\tnone\r\n", i);
    if (!out.Write(line.view())) break;
  }
  if (opened && out.Commit()) return;
  if (opened) error = errno;
  if (!out.Refusal().empty()) FatalError(out.Refusal());
  macroFileNotice_ = "KEY MACRO FILE NOT CREATED (the defaults are in use)";
  macroFileFailure_ =
      FileErrorText(opened ? "Cannot close TRV_LK70.KEY" : "Cannot open TRV_LK70.KEY for write", path, error);
  macroDefinitionsUnsaved_ = false;
}

void Terminal::SaveKeyMacros() {
  Screen& s = platform_.screen;
  const TextPosition keep = s.GetTextPosition();
  const std::filesystem::path path = platform_.dataDir / kFileName;
  AtomicFile out(path, platform_.failFileWritesAfterBytes);
  const bool opened = out.Open();
  int error = errno;
  std::string line;
  for (int i = 0; opened && i < kMacroCount; ++i) {
    line = "<Alt>";
    line += static_cast<char>('0' + i);
    line += " -\t\"";
    line += keyMacro_[i].view();
    line += "\"\r\n";
    if (!out.Write(line)) break;
  }
  // A failed save leaves the previous complete file in place and the
  // definitions in memory; a full disk does not end the console, row 30
  // says so until a save succeeds, and the end reports it.
  const bool saved = opened && out.Commit();
  if (opened && !saved) error = errno;
  if (!saved) {
    if (!out.Refusal().empty()) FatalError(out.Refusal());
    macroFileNotice_ = "KEY MACROS NOT SAVED (kept in memory until the end)";
    macroFileFailure_ =
        FileErrorText(opened ? "Cannot close TRV_LK70.KEY" : "Cannot open TRV_LK70.KEY for write", path, error);
    macroDefinitionsUnsaved_ = true;
    return;
  }
  macroFileNotice_.clear();
  macroFileFailure_.clear();
  macroDefinitionsUnsaved_ = false;
  s.SetTextPosition(16, 50);
  s.OutText("Changes Saved");
  s.SetTextPosition(keep.row, keep.column);
}

void Terminal::ResetAllMacros() {
  for (Macro& macro : keyMacro_) macro = "none";
  SaveKeyMacros();
}

bool Terminal::TypeKeyMacro(int index) {
  if (index < 0 || index >= kMacroCount) return false;
  // The cursor stands on a choice mark in the panel while a choice is open;
  // a macro's text must not be written there.
  if (ChoiceOpen()) return false;
  terminalLinePointer_ = 0;
  terminalLine_ = keyMacro_[index];
  if (terminalLine_.empty() || terminalLine_.Contains("none")) return false;
  const std::size_t end = terminalLine_.Find("^M");
  const bool sendNow = end != std::string_view::npos;
  if (sendNow) terminalLine_.Truncate(end);
  WriteEchoText(terminalLine_.view());
  terminalLinePointer_ = terminalLine_.size();
  return sendNow;
}

}  // namespace trv
