// Replay: a file of timed byte chunks played back as the equipment's side of
// the line, so that a field report (a capture from a real line, made with
// the simulator's frame log or any serial sniffer) becomes a test.
//
// One chunk a line, "WHEN TEXT":
//   2.5    TEXT    at 2.5 s from the start of the replay
//   +0.3   TEXT    0.3 s after the chunk before
//   @PACFS_ +0.02 TEXT
//                  0.02 s after the next frame from the console whose text
//                  holds "PACFS_" (the console's request, without "<" ... "/"
//                  mattering: any part of the frame may be given)
// TEXT takes the escapes \r \n \t \\ and \xNN; a line starting "#" is a
// comment. While a replay runs the simulated devices do not answer: the
// file is the whole equipment.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lk70sim {

// The whole of the file at path into text; false, with error set, when it
// cannot be read. Both kinds of replay file load through it.
bool ReadReplayFile(const std::string& path, std::string& text, std::string& error);

class ReplayScript {
 public:
  struct Chunk {
    enum class When { Absolute, AfterPrevious, AfterFrame } when = When::Absolute;
    int64_t delayNs = 0;
    std::string framePattern;  // for AfterFrame
    std::string bytes;
    int lineNumber = 0;
  };

  bool Parse(const std::string& text, std::string& error);
  bool Load(const std::string& path, std::string& error);
  const std::vector<Chunk>& chunks() const { return chunks_; }

 private:
  std::vector<Chunk> chunks_;
};

// Plays a script: hands each chunk, with the time it is due, to a sender.
class ReplayPlayer {
 public:
  ReplayPlayer() = default;
  explicit ReplayPlayer(ReplayScript script) : script_(std::move(script)) {}
  bool Active() const { return active_; }
  // Schedules every chunk that does not wait for a frame; returns them.
  struct Due {
    int64_t atNs;
    std::string bytes;
  };
  std::vector<Due> Start(int64_t nowNs);
  // A frame from the console has arrived at atNs: the chunks it releases.
  std::vector<Due> OnFrame(const std::string& frame, int64_t atNs);
  bool Finished() const { return next_ >= script_.chunks().size(); }

 private:
  std::vector<Due> Release(int64_t baseNs);
  ReplayScript script_;
  std::size_t next_ = 0;
  int64_t startNs_ = 0;
  int64_t lastNs_ = 0;
  bool active_ = false;
};

}  // namespace lk70sim
