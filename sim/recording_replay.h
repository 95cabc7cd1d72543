// Replaying a console's line log (TRV_LK70_LINELOG) to another console.
//
// The log holds every frame the recording console sent ("# TIME sent
// FRAME") and the chunks it received after each. The replaying console
// sends only its own polls: never the operator's commands, terminal-mode
// lines or a search. So the recording is not played as a script waiting for
// each recorded frame in turn (it would wait for the first command for
// ever); it is followed instead:
//
// - a frame from the console is answered with the recording's next answer
//   to the same frame, from where the replay has got to; everything
//   recorded between (other devices' polls, commands, terminal lines) is
//   passed over, and the commands' effects arrive with the polls recorded
//   after them;
// - an answer to a frame is never passed over when it differs from the last
//   one given to that frame, so every change the recording console saw
//   (a fault raised and cleared) is seen by the replaying one, in order;
// - a frame the recording never answered is not answered (time-outs replay
//   as time-outs), and one it does not hold at all is not answered either;
// - past the recording's end each frame gets its last recorded answer, so
//   the replaying console stays on the recording's last state.
//
// The chunks of an answer keep their recorded delays after the frame; the
// chunks after a gap in the log (its writes failed) up to the next frame
// are left out.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace lk70sim {

class RecordingReplay {
 public:
  struct Chunk {
    int64_t delayNs = 0;  // after the frame, or after the chunk before
    std::string bytes;
  };
  struct Exchange {
    std::string frame;     // as sent, without its carriage return
    std::string timeText;  // the recording's time of day
    int lineNumber = 0;
    std::vector<Chunk> chunks;
  };
  struct Due {
    int64_t atNs;
    std::string bytes;
  };

  // False with an error when the text is not a line log: a log holds at
  // least one "# TIME sent FRAME" line.
  bool Parse(const std::string& text, std::string& error);
  bool Load(const std::string& path, std::string& error);

  // What of the recording the replay cannot give back, one sentence a line,
  // for the start of the replay.
  std::vector<std::string> Limits() const;

  // A frame from the console (without its carriage return) at nowNs: the
  // chunks that answer it, with their times; lineNumber is the log's line
  // of the recorded frame it is answered as (0 when it goes unanswered).
  std::vector<Due> Answer(const std::string& frame, int64_t nowNs, int& lineNumber);

  const std::vector<Exchange>& exchanges() const { return exchanges_; }

 private:
  static std::string AnswerBytes(const Exchange& e);

  std::vector<Exchange> exchanges_;
  std::map<std::string, std::vector<std::size_t>> byFrame_;  // indices into exchanges_
  std::map<std::string, std::size_t> given_;  // per frame: position in byFrame_ of its last answer
  std::size_t cursor_ = 0;                    // the first exchange not yet passed
  bool continued_ = false;                    // the log begins after a rotation
  bool lastCutOff_ = false;                   // the final frame's answer was cut off by the end
  std::vector<std::string> unreadLines_;      // chunk lines that belong to no frame
  std::vector<std::string> gaps_;             // times the log lost writes
  bool inGap_ = false;                        // after a gap, before the next frame
};

}  // namespace lk70sim
