// The serial port service on a network serial server: a terminal-server box
// or a machine running a serial-to-network proxy, reached by TCP.
//
// TRV_LK70_COM1..TRV_LK70_COM4 name it as rfc2217://HOST:PORT (telnet with
// the COM-PORT-OPTION: the console's line changes, RTS and purges are sent
// to the server and applied to its port) or socket://HOST:PORT (raw TCP;
// the server's port settings are fixed on its side).
//
// Like the local port it never blocks the program: the socket joins the
// single wait, connects are non-blocking, and a lost connection is retried
// about once a second with the line settings sent again; meanwhile nothing
// arrives and writes are dropped, so requests time out as for a silent
// device. Over rfc2217:// a connection carries the line's data only once the
// server has confirmed the settings (a server opens its port at its own
// settings at every connection: a frame sent sooner would go out at those). "Transmit done" comes when the characters have been handed to the
// network and the time they take on the server's line at the requested
// speed has passed, so that reply time-outs start when the frame has left
// the far end's wire.
//
// Open statuses besides the common ones (see serial_service.h):
//   -491 kSerialConnectionRefused  nothing listens on that port
//   -490 kSerialUnknownHost        the name is not known or malformed
//   -489 kSerialNoRoute            no route to the host or no answer in time
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/time/clock.h"
#include "platform/serial/network_port_name.h"
#include "platform/serial/receive_ring.h"
#include "platform/serial/serial_line_request.h"
#include "platform/serial/serial_service.h"
#include "platform/serial/telnet_protocol.h"
#include "platform/wait/wait_source.h"

namespace trv {

class NetworkSerial : public SerialService {
 public:
  explicit NetworkSerial(Clock& clock);
  ~NetworkSerial() override;
  NetworkSerial(const NetworkSerial&) = delete;
  NetworkSerial& operator=(const NetworkSerial&) = delete;

  // Opens the network port named for COM port index 0..3.
  int Open(int comPortIndex, std::size_t rxSize, std::size_t txSize) override;
  // Opens the network port of that name (rfc2217://... or socket://...).
  int OpenName(const std::string& name, int comPortIndex, std::size_t rxSize);
  void Close() override;
  void SetLine(uint32_t speed, int parityCode, int dataBits, int stopBits) override;
  void SetSpeed(uint32_t speed) override;
  void SetParity(int parityCode) override;
  void RegisterReceiveCallback(ReceiveCallback cb) override;
  int ReadCharacter() override;
  void WriteBlock(const char* text, std::size_t length) override;
  bool TransmitDone() override;
  void Reception(bool on) override;
  void Transmission(bool release) override;
  void EmptyReceiveBuffer() override;
  void EmptyTransmitBuffer() override;
  void SetRts(bool raised) override;
  void Pump() override;
  // The connection's part in the wait: the socket (readable once
  // connected, writable while connecting or while bytes wait to go out),
  // woken for the next connect, the connect's time-out and the end
  // of the frame's line time.
  void AddToWait(std::vector<pollfd>& fds, int64_t& wakeNs) override;
  void Serve(const pollfd* fds, std::size_t count) override;

  // After a failed open: the name and the reason, for the operator
  // ("rfc2217://10.0.0.7:2001: connection refused (Connection refused)").
  std::string OpenFailureReason() const override { return openFailure_; }
  bool Connected() const { return state_ == State::kConnected; }
  // How often the server was reached again after the connection was lost
  // (counted once it carries the line's data: see LineReady).
  int Reconnections() const override { return reconnections_; }
  // Over socket:// the server's port keeps its own settings; so it does
  // for a server that refused COM-PORT-OPTION.
  bool FollowsLineChanges() const override { return rfc2217_ && !telnet_.ComPortRefused(); }
  const TelnetProtocol& Telnet() const { return telnet_; }
  std::string LineMismatch() const override { return rfc2217_ ? telnet_.LineMismatch() : std::string(); }

  // Pause between attempts to reach a server that went away.
  int64_t reconnectIntervalNs = 1'000'000'000;
  // How long a connect may take before it counts as no answer.
  int64_t connectTimeoutNs = 5'000'000'000;
  // At open and at every reconnection: how long to wait for the server to
  // confirm the line settings, so that the first frame already goes out at
  // the console's settings. A server that never answers gets the frames
  // after this time.
  int64_t negotiationWaitNs = 1'000'000'000;

 private:
  enum class State { kClosed, kWaiting, kConnecting, kConnected };

  // Starts a connect to the current address: 0 (connected or under way)
  // or an open status.
  int StartConnect(int64_t nowNs);
  // The connect under way has ended (the socket is writable): 0 or a status.
  int FinishConnect();
  void OnConnected();
  // Connected, and the server's port at the console's settings (or the
  // wait for its word is over).
  bool LineReady() const;
  void CountReconnectionOnceReady();
  void Disconnect();
  void TryReconnect(int64_t nowNs);
  void CheckConnecting(int64_t nowNs);
  // Blocks (at open only) until fd_ is ready for events or deadlineNs.
  bool WaitSocket(short events, int64_t deadlineNs);

  void ApplyLine();
  void TakeTelnetOutput();
  // Reads what the server sent (only after the wait found the socket
  // readable, unless whateverPoll), through the callback into the buffer.
  void ReadInput(bool whateverPoll = false);
  void WriteOutput();
  void FlushNetwork();
  void Store(int ch);
  int64_t CharacterTimeNs() const;

  Clock& clock_;
  NetworkPortName name_;
  std::vector<NetworkAddress> addresses_;
  std::size_t addressIndex_ = 0;
  bool rfc2217_ = true;
  State state_ = State::kClosed;
  bool open_ = false;  // Open succeeded and Close was not called
  int fd_ = -1;
  int port_ = -1;
  int64_t nextConnectNs_ = 0;
  int64_t connectDeadlineNs_ = 0;
  int64_t confirmDeadlineNs_ = 0;
  bool connectEnded_ = false;  // the wait saw the connect under way end
  bool inputReady_ = false;    // the wait saw the socket readable
  int reconnections_ = 0;
  bool reconnectionPending_ = false;  // connected again, not yet counted
  int lastError_ = 0;  // errno of the last failed connect
  std::string openFailure_;
  // What the server sent on the line before it closed a connection at
  // open (a text such as "Port already in use"), up to a line's length.
  bool keepGreeting_ = false;
  std::string greeting_;

  TelnetProtocol telnet_;
  SerialLineRequest line_;
  ReceiveCallback rxCallback_;

  ReceiveRing rx_;
  bool receptionOn_ = true;

  std::string txQueue_;     // the line's characters not yet handed over
  std::string netOut_;      // bytes for the socket (escaped data and commands)
  bool transmissionHeld_ = false;
  bool txInFlight_ = false;
  int64_t wireEndNs_ = 0;   // when the characters handed over have left the far line
  bool pumping_ = false;
};

}  // namespace trv
