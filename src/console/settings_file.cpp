// The settings file trv_lk.ini and the set-up dialogue that writes it.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <cstdio>
#include <optional>
#include <string_view>

#include <unistd.h>

#include "core/atomic_file.h"
#include "core/data_file.h"
#include "console/console.h"
#include "core/fatal_error.h"
#include "console/line_input.h"
#include "core/settings_text.h"

namespace trv {

namespace {

constexpr const char* kSettingsFileName = "trv_lk.ini";
constexpr std::size_t kSettingsFileLimit = 64 * 1024;

// A decimal number as the C library reads one: leading blanks, a sign, the
// digits; 0 when no digit follows. Held within the 16-bit range.
int LeadingNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > 32768) value = 32768;
  }
  if (negative) value = -value;
  if (value > 32767) value = 32767;
  return static_cast<int>(value);
}

// The number an answer begins with (0 when it begins with no digit).
int AnswerNumber(std::string_view answer) {
  if (answer.empty() || !std::isdigit(static_cast<unsigned char>(answer[0]))) return 0;
  return LeadingNumber(answer);
}

bool ContainsAny(std::string_view text, std::string_view chars) {
  return text.find_first_of(chars) != std::string_view::npos;
}

}  // namespace

void Core::ReadSettings() {
  Settings& s = c_.settings;
  settingsReadProblems_.clear();
  const std::filesystem::path path = c_.platform.dataDir / kSettingsFileName;
  const DataFileOpening opening = OpenDataFileForReading(path);
  if (opening.state == DataFileState::kRefused) FatalError(opening.refusal);
  if (opening.state != DataFileState::kOpened) {
    c_.screens.WriteAt(6, 1, "ERROR --  file: trv_lk.ini, not found!");
    s.MarkLoaded(false);
    return;
  }
  // Six short lines: what lies past the first 64 KiB is never read.
  std::string text;
  char block[4096];
  bool readFailed = false;
  while (text.size() < kSettingsFileLimit) {
    const ssize_t n = read(opening.fd, block, std::min(sizeof block, kSettingsFileLimit - text.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      readFailed = n < 0;
      break;
    }
    text.append(block, static_cast<std::size_t>(n));
  }
  const int readError = errno;
  if (close(opening.fd) != 0 || readFailed)
    FileError("Cannot close TRV_LK70.INI", path, readFailed ? readError : errno);
  settingsReadProblems_ = ReadSettingsText(text, s);
  s.MarkLoaded(true);
  if (settingsReadProblems_.empty()) return;
  // Named where the operator looks now (row 6) and where a maintainer looks
  // later (the system log); the start goes on with the values named.
  std::string row = "ERROR --  " + settingsReadProblems_.front();
  if (settingsReadProblems_.size() > 1) row += " (+" + std::to_string(settingsReadProblems_.size() - 1) + " more)";
  c_.screens.WriteAt(6, 1, row.substr(0, 80));
  if (SystemLog* log = c_.platform.systemLog)
    for (const std::string& problem : settingsReadProblems_) log->Write(LogLevel::Warning, problem);
}

void Core::RunSetupDialogue() {
  // The answers, taken into the settings once all are given.
  StoredSettings s;
  Screens& screens = c_.screens;
  const BoundedText<148>& answer = c_.link.CommandFrame();

  screens.WriteAt(7, 1, "Monitor a (1) Redundant System or (2) Single MXU-740:? ");
  ReadAnswerLine();
  s.redundant = answer.empty() || answer.StartsWith("1") ? 1 : 0;
  const char* const addressPrompt =
      s.redundant == 1 ? "Enter QBX-316 address (1 to 255):? " : "Enter MXU-740 address (1 to 255):? ";
  // An address no device can have is asked for again, not written: the
  // file's reader would not take it back. In the redundant system units A
  // and B answer at the two addresses after the switch unit's, so those
  // must exist too.
  const int highest = s.redundant == 1 ? 253 : 255;
  for (;;) {
    screens.WriteAt(8, 1, std::string(79, ' '));
    screens.WriteAt(8, 1, addressPrompt);
    ReadAnswerLine();
    const int address = answer.empty() ? 1 : AnswerNumber(answer.view());
    if (address >= 1 && address <= highest) {
      s.userAddress = static_cast<int16_t>(address);
      break;
    }
    std::string why = "ERROR --  address " + std::to_string(address) + ": ";
    why += address >= 1 && address <= 255 ? "units A and B take the next two; give 1 to 253"
                                          : "must be 1 to 255";
    screens.WriteAt(6, 1, std::string(79, ' '));
    screens.WriteAt(6, 1, why);
  }

  // Which device each COM port is here (as trv_lk70 --list-ports says),
  // below the questions, until the screen is cleared after the banner.
  for (int port = 0; port < 4; ++port) {
    const std::string meaning = c_.serial().ComPortMeaning(port);
    if (!meaning.empty()) screens.WriteAt(18 + port, 1, meaning.substr(0, 79));
  }
  screens.WriteAt(9, 1, "Enter Communication Port to be used (COM1,COM2,COM3,COM4):? ");
  ReadAnswerLine();
  if (answer.Contains('2'))
    s.comPortIndex = 1;
  else if (answer.Contains('3'))
    s.comPortIndex = 2;
  else if (answer.Contains('4'))
    s.comPortIndex = 3;
  else
    s.comPortIndex = 0;

  screens.WriteAt(10, 1, "Enter communication port Baud Rate (19200,9600,4800,2400,1200,600,300):? ");
  ReadAnswerLine();
  static constexpr int kAnswerOrder[] = {6, 0, 1, 2, 3, 4, 5};
  s.baudIndex = 0;
  for (int index : kAnswerOrder) {
    if (answer == BaudTextOf(index)) {
      s.baudIndex = static_cast<uint8_t>(index);
      break;
    }
  }

  screens.WriteAt(11, 1, "Enter communication port parity (EVEN,ODD,NONE):? ");
  ReadAnswerLine();
  if (answer.empty() || ContainsAny(answer.view(), "Vv"))
    s.parityIndex = 0;
  else if (ContainsAny(answer.view(), "Dd"))
    s.parityIndex = 1;
  else if (ContainsAny(answer.view(), "Nn"))
    s.parityIndex = 2;
  else
    s.parityIndex = 0;

  screens.WriteAt(12, 1, "If your computer is equiped with a Liquid Crystal");
  screens.WriteAt(13, 1, "              Display (LCD) Enter 2, else Return:? ");
  ReadAnswerLine();
  s.displayType = answer.StartsWith("2") ? 1 : 0;

  BoundedText<80> ensure;
  ensure.Format("Ensure System is ON and connected to COM%d. Hit <ENTER> to continue", s.comPortIndex + 1);
  screens.WriteAt(14, 1, ensure.view());
  if (WaitForKeystroke(c_)) ReadKeystroke(c_);

  c_.settings.Take(s);
  WriteSettingsFile();
}

void Core::WriteSettingsFile() {
  std::string why;
  if (!SaveSettingsFile(why)) FatalError(why);
}

bool Core::SaveSettingsFile(std::string& why) {
  const Settings& s = c_.settings;
  const std::filesystem::path path = c_.platform.dataDir / kSettingsFileName;
  AtomicFile file(path, c_.platform.failFileWritesAfterBytes);
  auto failed = [&](const char* message) {
    // A refused target (a symbolic link, not a regular file) says so itself.
    why = !file.Refusal().empty()
              ? file.Refusal()
              : std::string(message) + ": " + path.string() + ": " + std::strerror(errno != 0 ? errno : EIO);
    return false;
  };
  errno = 0;
  if (!file.Open()) return failed("Cannot open TRV_LK70.INI for write");
  BoundedText<256> text;
  text.Format(
      "redundant_flag = %i\r\nuser_addr = %i\r\ncom_port = %i\r\nuser_br = %i\r\n"
      "user_ps = %i\r\ndisplay_type = %i\r\n",
      s.Redundant(), s.LinkAddress(), s.ComPortIndex(), s.BaudIndex(), s.ParityIndex(), s.DisplayType());
  const bool written = file.Write(text.view());
  if (!written || !file.Commit()) return failed("Cannot close TRV_LK70.INI");
  why.clear();
  settingsReadProblems_.clear();  // the file now holds what is used
  return true;
}

}  // namespace trv
