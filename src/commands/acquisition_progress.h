// What a long acquisition shows below the screen's keys (rows 28 and 29,
// free on the comm/util screen): which attempt of how many, the address,
// speed and parity being tried, the time left at the current attempt's
// time, and that any key stops it. A search of every address and rate takes
// 1,827 attempts, close to an hour; a blinking "WORKING" alone tells the
// operator neither how far it is nor how to stop it.
#pragma once

#include <cstdint>
#include <string>

namespace trv {

struct CommandRooms;

namespace acquisition {

// The number of attempts of a search that finds nothing.
int SearchAttempts();

class Progress {
 public:
  explicit Progress(const CommandRooms& r) : r_(r) {}
  ~Progress() { Clear(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Before attempt number `attempt` (from 1) of the search.
  void ShowAttempt(int attempt, int address, int rateIndex);
  // A single wait of up to `ticks` PC timer ticks from now: its words, and
  // the time left, counted down by Tick().
  void ShowWait(const std::string& what, uint32_t ticks);
  // At each half-second step of a wait: the count-down of ShowWait.
  void Tick();
  // Blanks both rows (also at the end of the object).
  void Clear();

  static constexpr int kFirstRow = 28;

 private:
  void Write(const std::string& first, const std::string& second);

  const CommandRooms& r_;
  bool shown_ = false;
  std::string waitText_;
  int64_t waitEndNs_ = 0;
  int lastSecondsShown_ = -1;
};

// "56 min" from 120 s on, "45 s" below.
std::string DurationText(int64_t seconds);

}  // namespace acquisition
}  // namespace trv
