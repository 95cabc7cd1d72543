/*
 * Reads a line log into a list of exchanges and answers a live console's frames from it. Parse
 * decides by a line's first word whether it is a sent frame, a gap, a chunk or a remark, and fills
 * exchanges_ in log order with byFrame_ as the index by frame text. Answer then moves through that
 * index with two kinds of state: cursor_, shared by all frames, and given_, kept per frame. Parse
 * or Load has to succeed first, and Parse starts by clearing all earlier state, the replay
 * position included.
 */
#include "recording_replay.h"

#include "replay.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "escapes.h"

namespace lk70sim {

namespace {

// Both markers begin with the blank on which NextWord stops, so they can be compared right at pos.
constexpr const char kSent[] = " sent ";
constexpr const char kGap[] = " gap: ";
constexpr std::size_t kListed = 4;  // examples named per kind of limit

std::string SkipBlanks(const std::string& text, std::size_t& pos) {
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  return text.substr(pos);
}

// Leaves pos on the blank after the word, and returns an empty word at the end of the line. On "#
// 09:12:03.452 sent X" the first call gives "#" with pos 1, the second the time with pos 14.
std::string NextWord(const std::string& line, std::size_t& pos) {
  SkipBlanks(line, pos);
  const std::size_t start = pos;
  while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t') ++pos;
  return line.substr(start, pos - start);
}

// The whole word must be a number: "0.5" gives 500000000, while "0.5x", a negative value or more
// than a day (86400 s) is refused with ns untouched.
bool ParseSeconds(const std::string& text, int64_t& ns) {
  if (text.empty()) return false;
  char* end = nullptr;
  const double s = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0' || s < 0 || s > 86400) return false;
  ns = static_cast<int64_t>(s * 1e9);
  return true;
}

// The mnemonic of a frame ("UCF" of "<2/UCF_6100.500") and whether it
// carries an argument; false when the frame has no "/".
bool SplitFrame(const std::string& frame, std::string& mnemonic, std::string& argument) {
  const std::size_t slash = frame.find('/');
  if (slash == std::string::npos) return false;
  const std::string rest = frame.substr(slash + 1);
  const std::size_t bar = rest.find('_');
  mnemonic = rest.substr(0, bar);
  // A trailing "_" with nothing behind it counts as no argument: "<1/PACFS_" splits into "PACFS"
  // and "", so IsCommand takes it for a poll.
  argument = bar == std::string::npos ? "" : rest.substr(bar + 1);
  return true;
}

// What the equipment does on the frame beyond answering it.
bool IsCommand(const std::string& mnemonic, const std::string& argument) {
  return !argument.empty() || mnemonic == "CLNA" || mnemonic == "CPGM";
}

bool ChangesLine(const std::string& mnemonic, const std::string& argument) {
  return !argument.empty() && (mnemonic == "BR" || mnemonic == "PS");
}

bool ChangesAddress(const std::string& mnemonic, const std::string& argument) {
  return !argument.empty() && (mnemonic == "ASR" || mnemonic == "ASA" || mnemonic == "ASB" || mnemonic == "AS");
}

// Names the first kListed items and counts the rest: six items a to f become "a, b, c, d and 2
// more".
std::string Listed(const std::vector<std::string>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size() && i < kListed; ++i) out += (i == 0 ? "" : ", ") + items[i];
  if (items.size() > kListed) out += " and " + std::to_string(items.size() - kListed) + " more";
  return out;
}

}  // namespace

bool RecordingReplay::Parse(const std::string& text, std::string& error) {
  *this = RecordingReplay();
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t pos = 0;
    std::string word = NextWord(line, pos);
    if (word.empty()) continue;
    if (word[0] == '#') {
      if (line.find("# trv_lk70 line log continued ") == 0 && exchanges_.empty()) continued_ = true;
      // "# 09:12:03.452 sent <1/PACFS_\r": a frame the console sent.
      const std::string time = NextWord(line, pos);
      // "# 09:12:03.452 gap: 3 writes were lost: ...": the log's writes
      // failed; the chunks after it belong to no frame it holds.
      if (line.compare(pos, sizeof kGap - 1, kGap) == 0) {
        // Chunks are skipped from here until the next sent frame clears inGap_; otherwise they
        // would be added to the answer of the frame before the gap.
        gaps_.push_back(Escape(time));
        inGap_ = true;
        continue;
      }
      const std::size_t sent = line.find(kSent, pos);
      // A sent line needs a lone "#", a time of 12 digits, colons and dots, and the marker
      // directly after it. Other lines starting with "#" are passed over as remarks.
      if (word != "#" || time.size() != 12 || time.find_first_not_of("0123456789:.") != std::string::npos ||
          sent != pos)
        continue;
      Exchange e;
      e.timeText = time;
      e.lineNumber = number;
      inGap_ = false;
      e.frame = Unescape(line.substr(sent + sizeof kSent - 1));
      // Answer is given frames without their carriage return, so the key must not hold one either.
      if (!e.frame.empty() && e.frame.back() == '\r') e.frame.pop_back();
      // Taken before the push, the size is the new exchange's index. Each list therefore rises,
      // which the binary search in Answer relies on.
      byFrame_[e.frame].push_back(exchanges_.size());
      exchanges_.push_back(std::move(e));
      continue;
    }
    if (word[0] == '@') word = NextWord(line, pos);  // the frame it follows is the last one sent
    Chunk chunk;
    // Tested before the format check, so chunks lost to a gap are not also reported as unread
    // lines.
    if (inGap_) continue;
    if (word.empty() || word[0] != '+' || !ParseSeconds(word.substr(1), chunk.delayNs) || exchanges_.empty()) {
      unreadLines_.push_back(std::to_string(number));
      continue;
    }
    chunk.bytes = Unescape(SkipBlanks(line, pos));
    if (!chunk.bytes.empty()) exchanges_.back().chunks.push_back(std::move(chunk));
  }
  if (exchanges_.empty()) {
    error = "no \"# TIME sent FRAME\" line: not a line log";
    return false;
  }
  // The console's end cuts off the answer to its last frame: that frame is
  // not a silence of the equipment.
  if (exchanges_.back().chunks.empty()) {
    std::vector<std::size_t>& list = byFrame_[exchanges_.back().frame];
    // The last exchange has the highest index, so it stands at the back of its frame's list. An
    // emptied list is erased because Answer takes size() - 1 of any list it finds. If this was the
    // only exchange, Parse still succeeds with none left.
    list.pop_back();
    if (list.empty()) byFrame_.erase(exchanges_.back().frame);
    exchanges_.pop_back();
    lastCutOff_ = true;
  }
  return true;
}

bool RecordingReplay::Load(const std::string& path, std::string& error) {
  std::string text;
  return ReadReplayFile(path, text, error) && Parse(text, error);
}

std::vector<std::string> RecordingReplay::Limits() const {
  std::vector<std::string> out;
  if (exchanges_.empty()) return out;
  std::vector<std::string> commands, lineChanges, addressChanges;
  for (const Exchange& e : exchanges_) {
    std::string mnemonic, argument;
    if (!SplitFrame(e.frame, mnemonic, argument) || !IsCommand(mnemonic, argument)) continue;
    const std::string named = e.timeText + " " + Escape(e.frame);
    commands.push_back(named);
    // A line or address change carries an argument, so it is also in commands and shows up in both
    // sentences.
    if (ChangesLine(mnemonic, argument)) lineChanges.push_back(named);
    if (ChangesAddress(mnemonic, argument)) addressChanges.push_back(named);
  }
  out.push_back("the recording holds " + std::to_string(exchanges_.size()) + " frames from " +
                exchanges_.front().timeText + " to " + exchanges_.back().timeText +
                "; each frame the console sends is answered with the recording's next answer to it, and the "
                "frames it does not send are passed over");
  if (continued_) out.push_back("the recording begins after a rotation: what came before it is in the older file");
  if (!commands.empty())
    out.push_back(commands.size() == 1
                      ? "1 recorded command is not sent by the replaying console, so its acknowledgement is not "
                        "shown; its effects come with the polls recorded after it: " + Listed(commands)
                      : std::to_string(commands.size()) +
                            " recorded commands are not sent by the replaying console, so their acknowledgements "
                            "are not shown; their effects come with the polls recorded after them: " +
                            Listed(commands));
  if (!lineChanges.empty())
    out.push_back("line settings changes are not replayed (the replaying console keeps its speed and parity): " +
                  Listed(lineChanges));
  if (!addressChanges.empty())
    out.push_back("address changes are not replayed (the replaying console polls the addresses it started with): " +
                  Listed(addressChanges));
  out.push_back("terminal-mode lines and searches are not shown; a frame the recording does not hold is not "
                "answered; past the recording's end each frame gets its last recorded answer");
  if (!gaps_.empty())
    out.push_back("the recording lost writes at " + Listed(gaps_) + ": what passed then is not replayed");
  if (lastCutOff_) out.push_back("the last frame's answer was cut off by the recording's end and is left out");
  if (!unreadLines_.empty())
    out.push_back("lines " + Listed(unreadLines_) + " are no chunk after a sent frame and are not played");
  return out;
}

// Joins the chunks so that answers are compared by content alone: "AB" then "C" equals "ABC",
// whatever the delays. A silence gives an empty string and so differs from any answer with bytes.
std::string RecordingReplay::AnswerBytes(const Exchange& e) {
  std::string bytes;
  for (const Chunk& c : e.chunks) bytes += c.bytes;
  return bytes;
}

// Say a frame stands at exchanges 0, 4 and 9, and 0 was given last. If other frames have moved
// cursor_ to 8, the search picks 9; but if the answer at 4 differs from that at 0, 4 is given now
// and 9 the next time.
std::vector<RecordingReplay::Due> RecordingReplay::Answer(const std::string& frame, int64_t nowNs,
                                                          int& lineNumber) {
  lineNumber = 0;
  const auto found = byFrame_.find(frame);
  // An unknown frame leaves cursor_ and given_ as they were.
  if (found == byFrame_.end()) return {};
  const std::vector<std::size_t>& list = found->second;
  // The next occurrence from where the replay has got to, or the last one
  // past the recording's end.
  std::size_t target = static_cast<std::size_t>(std::lower_bound(list.begin(), list.end(), cursor_) - list.begin());
  if (target == list.size()) target = list.size() - 1;
  const auto given = given_.find(frame);
  if (given != given_.end()) {
    // A different answer on the way there is given first.
    const std::string last = AnswerBytes(exchanges_[list[given->second]]);
    for (std::size_t p = given->second + 1; p < target; ++p) {
      if (AnswerBytes(exchanges_[list[p]]) != last) {
        target = p;
        break;
      }
    }
  }
  given_[frame] = target;
  const Exchange& e = exchanges_[list[target]];
  // An answer picked up on the way can lie behind cursor_; the maximum keeps the replay from going
  // back for the other frames.
  cursor_ = std::max(cursor_, list[target] + 1);
  std::vector<Due> out;
  // The silence has already been counted in given_ and cursor_, so asking again moves on to the
  // next occurrence; lineNumber stays 0.
  if (e.chunks.empty()) return out;  // recorded as a silence
  lineNumber = e.lineNumber;
  int64_t at = nowNs;
  for (const Chunk& c : e.chunks) {
    // Delays add up: chunks recorded with 0.1 s and 0.05 s fall due 100 ms and 150 ms after nowNs.
    at += c.delayNs;
    out.push_back(Due{at, c.bytes});
  }
  return out;
}

}  // namespace lk70sim
