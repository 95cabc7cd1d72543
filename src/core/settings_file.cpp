// The settings file trv_lk.ini and the set-up dialogue that writes it.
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
#include "core/console.h"
#include "core/fatal_error.h"
#include "core/line_input.h"

namespace trv {

namespace {

constexpr const char* kSettingsFileName = "trv_lk.ini";
constexpr std::size_t kSettingsLineLimit = 100;

using SettingsLine = BoundedText<kSettingsLineLimit + 1>;

// Reads one line, keeping its first 100 characters; the rest of an
// over-long line is skipped so that the next read starts on the next line.
// Accepts CRLF and bare LF ends. False at the end of the file.
bool ReadLine(std::FILE* file, SettingsLine& line) {
  line.Clear();
  int ch = std::fgetc(file);
  if (ch == EOF) return false;
  for (; ch != EOF && ch != '\n'; ch = std::fgetc(file)) line.Append(static_cast<char>(ch));
  if (!line.empty() && line[line.size() - 1] == '\r') line.Truncate(line.size() - 1);
  return true;
}

// A decimal number as the C library reads one: leading blanks, a sign, the
// digits; 0 when no digit follows. Held within the 16-bit range.
int LeadingNumber(std::string_view text) {
  // For example "-12x" gives -12, "99999" is held at 32767 and "-40000" at -32768.
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value * 10 + (text[i] - '0');
    // Capping inside the loop keeps a long row of digits from overflowing. The cap is 32768, not
    // 32767, so that -32768 can still be reached; the positive side is cut by one afterwards.
    if (value > 32768) value = 32768;
  }
  if (negative) value = -value;
  if (value > 32767) value = 32767;
  return static_cast<int>(value);
}

// The number written after "=" on a key line; none on a line without "=".
std::optional<int> ValueAfterEquals(const SettingsLine& line) {
  const std::size_t equals = line.Find("=");
  if (equals == std::string_view::npos) return std::nullopt;
  return LeadingNumber(line.view().substr(equals + 1));
}

// The number an answer begins with (0 when it begins with no digit).
int AnswerNumber(std::string_view answer) {
  // Stricter than LeadingNumber: an answer that starts with a blank or a sign counts as 0, while
  // "12abc" gives 12.
  if (answer.empty() || !std::isdigit(static_cast<unsigned char>(answer[0]))) return 0;
  return LeadingNumber(answer);
}

bool ContainsAny(std::string_view text, std::string_view chars) {
  return text.find_first_of(chars) != std::string_view::npos;
}

}  // namespace

void Core::ReadSettings() {
  Settings& s = c_.settings;
  const DataFileOpening opening = OpenDataFileForReading(c_.platform.dataDir / kSettingsFileName);
  if (opening.state == DataFileState::kRefused) FatalError(opening.refusal);
  std::FILE* file = opening.state == DataFileState::kOpened ? fdopen(opening.fd, "rb") : nullptr;
  if (file == nullptr && opening.fd >= 0) close(opening.fd);
  if (file == nullptr) {
    c_.screens.WriteAt(6, 1, "ERROR --  file: trv_lk.ini, not found!");
    s.SettingsLoaded = false;
    return;
  }
  s.SettingsLoaded = true;
  // A short file reads as empty lines for the missing ones.
  SettingsLine line[6];
  for (SettingsLine& l : line) ReadLine(file, l);

  s.Redundant = line[0].Contains(" = 1") ? 1 : 0;
  // Without "=" the line holds no value: the setting keeps the one it has.
  if (auto address = ValueAfterEquals(line[1])) s.UserAddress = static_cast<int16_t>(*address);
  s.LinkAddress = s.UserAddress;
  if (line[2].Contains(" = 1"))
    s.ComPortIndex = 1;
  else if (line[2].Contains(" = 2"))
    s.ComPortIndex = 2;
  else if (line[2].Contains(" = 3"))
    s.ComPortIndex = 3;
  else
    s.ComPortIndex = 0;
  // An index without a speed of its own keeps the index and speed there
  // are, so that the two never disagree.
  if (auto baud = ValueAfterEquals(line[3]); baud && BaudTextOf(*baud) != nullptr) {
    s.BaudIndex = static_cast<uint8_t>(*baud);
    s.BaudText = BaudTextOf(*baud);
  }
  if (s.BaudText.empty() || BaudTextOf(s.BaudIndex) == nullptr) {
    s.BaudIndex = 0;
    s.BaudText = BaudTextOf(0);
  }
  if (line[4].Contains(" = 0"))
    s.ParityIndex = 0;
  else if (line[4].Contains(" = 1"))
    s.ParityIndex = 1;
  else if (line[4].Contains(" = 2"))
    s.ParityIndex = 2;
  s.DisplayType = line[5].Contains(" = 1") ? 1 : 0;

  if (std::fclose(file) != 0) FileError("Cannot close TRV_LK70.INI", c_.platform.dataDir / kSettingsFileName, errno);
}

void Core::RunSetupDialogue() {
  Settings& s = c_.settings;
  Screens& screens = c_.screens;
  // A reference, not a copy: it shows what the latest ReadAnswerLine left in CommandFrame, so each
  // answer must be used before the next one is read.
  const BoundedText<148>& answer = c_.link.CommandFrame;

  screens.WriteAt(7, 1, "Monitor a (1) Redundant System or (2) Single MXU-740:? ");
  ReadAnswerLine();
  // Just pressing return chooses the redundant system; an answer that starts with anything but "1"
  // chooses the single terminal.
  if (answer.empty() || answer.StartsWith("1")) {
    screens.WriteAt(8, 1, "Enter QBX-316 address (1 to 255):? ");
    s.Redundant = 1;
  } else {
    screens.WriteAt(8, 1, "Enter MXU-740 address (1 to 255):? ");
    s.Redundant = 0;
  }
  ReadAnswerLine();
  s.UserAddress = static_cast<int16_t>(answer.empty() ? 1 : AnswerNumber(answer.view()));
  // SaveSettingsFile writes LinkAddress, not UserAddress, so without this line the address just
  // entered would not reach the file.
  s.LinkAddress = s.UserAddress;

  screens.WriteAt(9, 1, "Enter Communication Port to be used (COM1,COM2,COM3,COM4):? ");
  ReadAnswerLine();
  // One digit anywhere is enough, so "2" and "COM2" both give index 1. An empty answer, or one
  // without 2, 3 or 4, means COM1.
  if (answer.Contains('2'))
    s.ComPortIndex = 1;
  else if (answer.Contains('3'))
    s.ComPortIndex = 2;
  else if (answer.Contains('4'))
    s.ComPortIndex = 3;
  else
    s.ComPortIndex = 0;

  screens.WriteAt(10, 1, "Enter communication port Baud Rate (19200,9600,4800,2400,1200,600,300):? ");
  ReadAnswerLine();
  static constexpr int kAnswerOrder[] = {6, 0, 1, 2, 3, 4, 5};
  // 9600 is set first and stays unless the whole answer equals one of the speed texts: "19200"
  // gives index 6, while "9600 baud" matches none and leaves index 0.
  s.BaudIndex = 0;
  s.BaudText = BaudTextOf(0);
  for (int index : kAnswerOrder) {
    if (answer == BaudTextOf(index)) {
      s.BaudIndex = static_cast<uint8_t>(index);
      s.BaudText = BaudTextOf(index);
      break;
    }
  }

  screens.WriteAt(11, 1, "Enter communication port parity (EVEN,ODD,NONE):? ");
  ReadAnswerLine();
  // V must be tested before N, because "EVEN" contains both letters and would otherwise be taken
  // for NONE. D occurs only in "ODD".
  if (answer.empty() || ContainsAny(answer.view(), "Vv"))
    s.ParityIndex = 0;
  else if (ContainsAny(answer.view(), "Dd"))
    s.ParityIndex = 1;
  else if (ContainsAny(answer.view(), "Nn"))
    s.ParityIndex = 2;
  else
    s.ParityIndex = 0;

  screens.WriteAt(12, 1, "If your computer is equiped with a Liquid Crystal");
  screens.WriteAt(13, 1, "              Display (LCD) Enter 2, else Return:? ");
  ReadAnswerLine();
  s.DisplayType = answer.StartsWith("2") ? 1 : 0;

  BoundedText<80> ensure;
  ensure.Format("Ensure System is ON and connected to COM%d. Hit <ENTER> to continue",
                s.ComPortIndex + 1);
  screens.WriteAt(14, 1, ensure.view());
  // The key is read as well as waited for, so that it is not left over as input for whatever reads
  // the keyboard next.
  if (WaitForKeystroke(c_)) ReadKeystroke(c_);

  WriteSettingsFile();
}

void Core::WriteSettingsFile() {
  std::string why;
  // In the set-up dialogue a failed save ends the program; StoreLineSettings calls
  // SaveSettingsFile directly and only keeps the message.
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
  // Cleared so that failed() cannot report an error left over from an earlier call.
  errno = 0;
  if (!file.Open()) return failed("Cannot open TRV_LK70.INI for write");
  BoundedText<256> text;
  // The key names must match kKeys in settings_text.cpp, which refuses unknown names and asks for
  // all six. The reader strips the "\r" again.
  text.Format(
      "redundant_flag = %i\r\nuser_addr = %i\r\ncom_port = %i\r\nuser_br = %i\r\n"
      "user_ps = %i\r\ndisplay_type = %i\r\n",
      s.Redundant, s.LinkAddress, s.ComPortIndex, s.BaudIndex, s.ParityIndex, s.DisplayType);
  const bool written = file.Write(text.view());
  // Commit is reached only after a complete write, so a cut text is never committed.
  if (!written || !file.Commit()) return failed("Cannot close TRV_LK70.INI");
  why.clear();
  return true;
}

}  // namespace trv
