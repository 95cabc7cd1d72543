#include "replay.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "escapes.h"

namespace lk70sim {

namespace {

bool ParseSeconds(const std::string& text, int64_t& ns) {
  if (text.empty()) return false;
  char* end = nullptr;
  const double s = std::strtod(text.c_str(), &end);
  // "2.5" gives 2500000000 ns; "2.5s" is refused because end stops at the "s". The limit is one
  // day, far below what int64_t nanoseconds can hold.
  if (end == text.c_str() || *end != '\0' || s < 0 || s > 86400) return false;
  ns = static_cast<int64_t>(s * 1e9);
  return true;
}

// The next blank-separated word of line from pos, and pos after it.
std::string NextWord(const std::string& line, std::size_t& pos) {
  while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
  const std::size_t start = pos;
  while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t') ++pos;
  return line.substr(start, pos - start);
}

}  // namespace

bool ReplayScript::Parse(const std::string& text, std::string& error) {
  chunks_.clear();
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t pos = 0;
    std::string word = NextWord(line, pos);
    if (word.empty() || word[0] == '#') continue;
    Chunk chunk;
    chunk.lineNumber = number;
    // In "@PACFS_ +0.02 TEXT" the first word gives the pattern PACFS_, which therefore cannot hold
    // a blank, and word moves on to "+0.02" for the code below.
    if (word[0] == '@') {
      chunk.when = Chunk::When::AfterFrame;
      chunk.framePattern = word.substr(1);
      word = NextWord(line, pos);
      if (chunk.framePattern.empty() || word.empty() || word[0] != '+') {
        error = "line " + std::to_string(number) + ": @PATTERN needs +SECONDS";
        return false;
      }
    }
    if (word[0] == '+') {
      if (chunk.when != Chunk::When::AfterFrame) chunk.when = Chunk::When::AfterPrevious;
      word = word.substr(1);
    }
    if (!ParseSeconds(word, chunk.delayNs)) {
      error = "line " + std::to_string(number) + ": bad time \"" + word + "\"";
      return false;
    }
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    // Blanks inside and at the end of the text are kept; a leading one has to be written as \x20.
    chunk.bytes = Unescape(line.substr(pos));
    if (chunk.bytes.empty()) {
      error = "line " + std::to_string(number) + ": no bytes";
      return false;
    }
    chunks_.push_back(std::move(chunk));
  }
  return true;
}

bool ReadReplayFile(const std::string& path, std::string& text, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::ostringstream whole;
  whole << in.rdbuf();
  text = whole.str();
  return true;
}

bool ReplayScript::Load(const std::string& path, std::string& error) {
  std::string text;
  return ReadReplayFile(path, text, error) && Parse(text, error);
}

std::vector<ReplayPlayer::Due> ReplayPlayer::Start(int64_t nowNs) {
  active_ = true;
  next_ = 0;
  startNs_ = lastNs_ = nowNs;
  return Release(nowNs);
}

std::vector<ReplayPlayer::Due> ReplayPlayer::OnFrame(const std::string& frame, int64_t atNs) {
  if (!active_ || Finished()) return {};
  const ReplayScript::Chunk& chunk = script_.chunks()[next_];
  // Only the next chunk is compared: a frame that does not match is passed over and the chunk
  // keeps waiting.
  if (chunk.when != ReplayScript::Chunk::When::AfterFrame || frame.find(chunk.framePattern) == std::string::npos)
    return {};
  std::vector<Due> out;
  lastNs_ = atNs + chunk.delayNs;
  out.push_back(Due{lastNs_, chunk.bytes});
  ++next_;
  for (Due& d : Release(lastNs_)) out.push_back(std::move(d));
  return out;
}

std::vector<ReplayPlayer::Due> ReplayPlayer::Release(int64_t /*baseNs*/) {
  std::vector<Due> out;
  while (!Finished()) {
    const ReplayScript::Chunk& chunk = script_.chunks()[next_];
    if (chunk.when == ReplayScript::Chunk::When::AfterFrame) break;
    // Started at 100 s, "2.5" is due at 102.5 s and a following "+0.3" at 102.8 s, since lastNs_
    // moves with each chunk.
    lastNs_ = chunk.when == ReplayScript::Chunk::When::Absolute ? startNs_ + chunk.delayNs : lastNs_ + chunk.delayNs;
    out.push_back(Due{lastNs_, chunk.bytes});
    ++next_;
  }
  return out;
}

}  // namespace lk70sim
