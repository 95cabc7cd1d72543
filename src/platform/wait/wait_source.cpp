/*
 * Shares one descriptor array among several sources: Collect records the slice each source
 * appended, and Serve uses those positions to hand it back. Serve therefore needs the array from
 * the latest Collect, in unchanged order.
 */
#include "platform/wait/wait_source.h"

#include <algorithm>

namespace trv {

void WaitSources::Add(WaitSource* source) {
  if (source == nullptr) return;
  for (const Entry& e : entries_) {
    if (e.source == source) return;
  }
  entries_.push_back(Entry{source});
}

void WaitSources::Remove(WaitSource* source) {
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [source](const Entry& e) { return e.source == source; }),
                 entries_.end());
}

void WaitSources::Collect(std::vector<pollfd>& fds, int64_t& wakeNs) {
  for (Entry& e : entries_) {
    e.first = fds.size();
    e.source->AddToWait(fds, wakeNs);
    e.count = fds.size() - e.first;
  }
}

void WaitSources::Serve(const std::vector<pollfd>& fds) {
  // A source served earlier may remove itself or another; walk a copy.
  const std::vector<Entry> entries = entries_;
  // A source removed during this round is still called from the copy, so it must outlive the loop.
  for (const Entry& e : entries) {
    if (e.first + e.count > fds.size()) continue;
    e.source->Serve(fds.data() + e.first, e.count);
  }
}

}  // namespace trv
