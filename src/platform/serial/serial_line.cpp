#include "platform/serial/serial_line.h"

#include "platform/serial/port_listing.h"

namespace trv {

SerialLine::SerialLine(Clock& clock) : clock_(clock), kind_(&LineKinds().front()), active_(kind_->make(clock)) {}

int SerialLine::Open(int comPortIndex, std::size_t rxSize, std::size_t txSize) {
  refused_.clear();
  const std::string name = PortNameOf(comPortIndex);
  const LineKind* chosen = FindLineKind(name);
  if (chosen == nullptr) {
    active_->Close();
    refused_ = name + ": no kind of line has this name's scheme (" + KnownPortNameForms() + ")";
    return kSerialNoDevice;
  }
  // Kinds that share an implementation share the line: its counts and
  // settings carry over a reopen, as they do for any one line.
  if (chosen->make != kind_->make) {
    active_->Close();
    active_ = chosen->make(clock_);
    if (rxCallback_) active_->RegisterReceiveCallback(rxCallback_);
  }
  kind_ = chosen;
  return active_->Open(comPortIndex, rxSize, txSize);
}

void SerialLine::RegisterReceiveCallback(ReceiveCallback cb) {
  rxCallback_ = cb;
  active_->RegisterReceiveCallback(std::move(cb));
}

std::string SerialLine::OpenFailureReason() const {
  return refused_.empty() ? active_->OpenFailureReason() : refused_;
}

std::string SerialLine::ComPortMeaning(int comPortIndex) const { return trv::ComPortMeaning(comPortIndex); }

}  // namespace trv
