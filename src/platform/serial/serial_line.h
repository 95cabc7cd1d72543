// The serial service the program runs on: at every Open the kind of line
// behind the COM port is chosen from the port's name (TRV_LK70_COM1..4) by
// the table of line kinds (line_kinds.h): a device path, rfc2217://HOST:PORT
// or socket://HOST:PORT. Everything else goes to the chosen line, so the
// rest of the console does not know which it has. Before the first Open it
// is the first row's (a device path's), closed.
#pragma once

#include <memory>

#include "platform/serial/line_kinds.h"
#include "platform/serial/serial_service.h"
#include "platform/time/clock.h"

namespace trv {

class SerialLine : public SerialService {
 public:
  explicit SerialLine(Clock& clock);
  SerialLine(const SerialLine&) = delete;
  SerialLine& operator=(const SerialLine&) = delete;

  // Refuses a name whose scheme no kind of line has with kSerialNoDevice,
  // the status such a name had as a device path that is not there.
  int Open(int comPortIndex, std::size_t rxSize, std::size_t txSize) override;
  void Close() override { active_->Close(); }
  void SetLine(uint32_t speed, int parityCode, int dataBits, int stopBits) override {
    active_->SetLine(speed, parityCode, dataBits, stopBits);
  }
  void SetSpeed(uint32_t speed) override { active_->SetSpeed(speed); }
  void SetParity(int parityCode) override { active_->SetParity(parityCode); }
  void RegisterReceiveCallback(ReceiveCallback cb) override;
  int ReadCharacter() override { return active_->ReadCharacter(); }
  void WriteBlock(const char* text, std::size_t length) override { active_->WriteBlock(text, length); }
  bool TransmitDone() override { return active_->TransmitDone(); }
  void Reception(bool on) override { active_->Reception(on); }
  void Transmission(bool release) override { active_->Transmission(release); }
  void EmptyReceiveBuffer() override { active_->EmptyReceiveBuffer(); }
  void EmptyTransmitBuffer() override { active_->EmptyTransmitBuffer(); }
  void SetRts(bool raised) override { active_->SetRts(raised); }
  void Pump() override { active_->Pump(); }
  void AddToWait(std::vector<pollfd>& fds, int64_t& wakeNs) override { active_->AddToWait(fds, wakeNs); }
  void Serve(const pollfd* fds, std::size_t count) override { active_->Serve(fds, count); }
  int Reconnections() const override { return active_->Reconnections(); }
  bool FollowsLineChanges() const override { return active_->FollowsLineChanges(); }
  std::string LineMismatch() const override { return active_->LineMismatch(); }
  std::string OpenFailureReason() const override;
  std::string ComPortMeaning(int comPortIndex) const override;

  // The line chosen at the last Open, and its row.
  SerialService& Active() { return *active_; }
  const LineKind& Kind() const { return *kind_; }

 private:
  Clock& clock_;
  const LineKind* kind_;
  std::unique_ptr<SerialService> active_;
  ReceiveCallback rxCallback_;
  std::string refused_;  // why the last Open found no kind of line
};

}  // namespace trv
