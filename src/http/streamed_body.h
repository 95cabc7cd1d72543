// A reply body written as it is read: the fault history of millions of
// records goes to the client without ever standing whole in memory.
//
// The producer (the history's writer) runs on a thread of its own and
// writes into one end of a socket pair; the server's content callback reads
// the other. The pair's buffer is all that stands between them, so a
// client that reads slowly holds the producer back instead of the console
// keeping what it has not taken. A client that goes away closes the
// reading end: the producer's next write fails and it stops.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace trv {

class StreamedBody {
 public:
  // What the producer is handed: write text, false once nobody reads.
  using Sink = std::function<bool(std::string_view text)>;
  // The producer: writes through the sink, then says whether it failed
  // (an empty text) or why.
  using Producer = std::function<std::string(const Sink& sink)>;

  // Starts the producer and waits until it has written its first bytes or
  // ended; null when no socket pair or thread could be had.
  static std::unique_ptr<StreamedBody> Start(Producer producer);
  ~StreamedBody();
  StreamedBody(const StreamedBody&) = delete;
  StreamedBody& operator=(const StreamedBody&) = delete;

  // The producer ended before writing anything, with this failure: the
  // reply can still be an error instead of an empty document.
  bool FailedAtOnce(std::string& why) const;
  // Up to max bytes; 0 at the end; -1 when the producer failed midway
  // (the client must not take a cut document for a whole one).
  ssize_t Read(char* buffer, std::size_t max);

 private:
  StreamedBody() = default;
  bool WriteAll(std::string_view text);

  int readFd_ = -1;
  int writeFd_ = -1;
  std::thread producer_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool wrote_ = false;
  bool ended_ = false;
  std::string failure_;
};

}  // namespace trv
