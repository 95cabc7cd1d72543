// The serial service the program runs on: the line behind a COM port is a
// local device (TermiosSerial) or a network serial server (NetworkSerial),
// chosen at every Open from the port's name (TRV_LK70_COM1..4: a device
// path, rfc2217://HOST:PORT or socket://HOST:PORT). Everything else goes to
// the chosen one, so the rest of the console does not know which it has.
//
// Timers and the wait belong to the chosen line as well; before the first
// Open that is the local one. The wait sources added here join the wait of
// whichever line is chosen.
#pragma once

#include "platform/time/clock.h"
#include "platform/serial/network_serial.h"
#include "platform/serial/serial_service.h"
#include "platform/serial/termios_serial.h"

namespace trv {

class SerialLine : public SerialService {
 public:
  explicit SerialLine(Clock& clock);
  ~SerialLine() override;
  SerialLine(const SerialLine&) = delete;
  SerialLine& operator=(const SerialLine&) = delete;

  int Open(int comPortIndex, std::size_t rxSize, std::size_t txSize) override;
  void Close() override { active_->Close(); }
  void SetLine(uint32_t speed, int parityCode, int dataBits, int stopBits) override {
    active_->SetLine(speed, parityCode, dataBits, stopBits);
  }
  void SetSpeed(uint32_t speed) override { active_->SetSpeed(speed); }
  void SetParity(int parityCode) override { active_->SetParity(parityCode); }
  void RegisterReceiveCallback(ReceiveCallback cb) override { active_->RegisterReceiveCallback(std::move(cb)); }
  int ReadCharacter() override { return active_->ReadCharacter(); }
  void WriteBlock(const char* text, std::size_t length) override { active_->WriteBlock(text, length); }
  bool TransmitDone() override { return active_->TransmitDone(); }
  void Reception(bool on) override { active_->Reception(on); }
  void Transmission(bool release) override { active_->Transmission(release); }
  void EmptyReceiveBuffer() override { active_->EmptyReceiveBuffer(); }
  void EmptyTransmitBuffer() override { active_->EmptyTransmitBuffer(); }
  void SetRts(bool raised) override { active_->SetRts(raised); }
  TimerHandle StartTimer(uint32_t* count, TimerCallback cb) override {
    return active_->StartTimer(count, std::move(cb));
  }
  void StopTimer(TimerHandle handle) override { active_->StopTimer(handle); }
  void ReleaseTimers() override { active_->ReleaseTimers(); }
  void WaitTicks(uint32_t ticks) override { active_->WaitTicks(ticks); }
  void Pump() override { active_->Pump(); }
  void WaitForEvent(int64_t deadlineNs, int keyboardFd) override { active_->WaitForEvent(deadlineNs, keyboardFd); }
  int Reconnections() const override { return active_->Reconnections(); }
  bool FollowsLineChanges() const override { return active_->FollowsLineChanges(); }
  bool KeyboardSignalled() const override { return active_->KeyboardSignalled(); }
  std::string OpenFailureReason() const override { return active_->OpenFailureReason(); }
  std::string ComPortMeaning(int comPortIndex) const override;

  bool IsNetworkLine() const { return active_ == &network_; }
  TermiosSerial& Local() { return local_; }
  NetworkSerial& Network() { return network_; }

 private:
  // Hands this service's wait sources to the chosen line's wait.
  class ForwardedSources : public WaitSource {
   public:
    explicit ForwardedSources(WaitSources& sources) : sources_(sources) {}
    void AddToWait(std::vector<pollfd>& fds, int64_t& wakeNs) override;
    void Serve(const pollfd* fds, std::size_t count) override;

   private:
    WaitSources& sources_;
    std::vector<pollfd> own_;
  };

  TermiosSerial local_;
  NetworkSerial network_;
  SerialService* active_;
  ForwardedSources forwarded_{waitSources_};
};

}  // namespace trv
