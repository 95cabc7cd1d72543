// A party to the single wait: descriptors that the wait watches besides the
// keyboard (the line's, a management agent's socket, for example), and the
// source's own next timer.
#pragma once

#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace trv {

class WaitSource {
 public:
  virtual ~WaitSource() = default;
  // Appends the descriptors to watch and lowers wakeNs (monotonic ns) to
  // the source's next timer, if it has one sooner.
  virtual void AddToWait(std::vector<pollfd>& fds, int64_t& wakeNs) = 0;
  // After the wait (whether or not anything was ready): the descriptors this
  // source added, in the same order, with their revents. Never blocks.
  virtual void Serve(const pollfd* fds, std::size_t count) = 0;
};

// The wait sources the wait carries, in the order they were added.
class WaitSources {
 public:
  void Add(WaitSource* source);
  void Remove(WaitSource* source);
  bool Empty() const { return entries_.empty(); }
  // Appends every source's descriptors to fds and lowers wakeNs.
  void Collect(std::vector<pollfd>& fds, int64_t& wakeNs);
  // Hands each source back its own descriptors from fds.
  void Serve(const std::vector<pollfd>& fds);

 private:
  struct Entry {
    WaitSource* source;
    std::size_t first = 0;  // where its descriptors start in the last Collect
    std::size_t count = 0;
  };
  std::vector<Entry> entries_;
};

}  // namespace trv
