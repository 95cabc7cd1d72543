#include "platform/serial/serial_line.h"

#include "platform/serial/port_listing.h"

#include "platform/serial/network_port_name.h"

namespace trv {

SerialLine::SerialLine(Clock& clock) : local_(clock), network_(clock), active_(&local_) {
  local_.AddWaitSource(&forwarded_);
  network_.AddWaitSource(&forwarded_);
}

SerialLine::~SerialLine() {
  local_.Close();
  network_.Close();
}

int SerialLine::Open(int comPortIndex, std::size_t rxSize, std::size_t txSize) {
  SerialService* chosen = &local_;
  if (IsNetworkPortName(TermiosSerial::DevicePathFor(comPortIndex))) chosen = &network_;
  if (chosen != active_) active_->Close();
  active_ = chosen;
  return active_->Open(comPortIndex, rxSize, txSize);
}

void SerialLine::ForwardedSources::AddToWait(std::vector<pollfd>& fds, int64_t& wakeNs) {
  own_.clear();
  sources_.Collect(own_, wakeNs);
  fds.insert(fds.end(), own_.begin(), own_.end());
}

void SerialLine::ForwardedSources::Serve(const pollfd* fds, std::size_t count) {
  for (std::size_t i = 0; i < count && i < own_.size(); ++i) own_[i].revents = fds[i].revents;
  sources_.Serve(own_);
}

std::string SerialLine::ComPortMeaning(int comPortIndex) const { return trv::ComPortMeaning(comPortIndex); }

}  // namespace trv
