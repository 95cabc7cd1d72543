#include "platform/serial/network_serial.h"

#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/serial/line_kinds.h"

namespace trv {

namespace {

// How long a socket:// open listens for a refusal text before it goes on.
constexpr int64_t kRefusalTextWaitNs = 200'000'000;
constexpr std::size_t kGreetingLimit = 78;

// A server's text as one clean line: printable ASCII kept, line ends and
// other control bytes as blanks, blanks at either end taken off.
std::string PrintableText(const std::string& text) {
  std::string out;
  for (char ch : text) {
    const auto u = static_cast<unsigned char>(ch);
    out += u >= 0x20 && u < 0x7F ? ch : ' ';
  }
  const std::size_t first = out.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return out.substr(first, out.find_last_not_of(' ') - first + 1);
}


// A server that takes nothing for this long a backlog is as good as gone.
constexpr std::size_t kMaxNetworkBacklog = 64 * 1024;

uint8_t ParityValue(int parityCode) {
  if (parityCode == kParityOdd) return telnet::kParityOddValue;
  if (parityCode == kParityNone) return telnet::kParityNoneValue;
  return telnet::kParityEvenValue;
}

}  // namespace

NetworkSerial::NetworkSerial(Clock& clock) : clock_(clock) {}

NetworkSerial::~NetworkSerial() { Close(); }

int NetworkSerial::Open(int comPortIndex, std::size_t rxSize, std::size_t /*txSize*/) {
  const std::string name = PortNameOf(comPortIndex);
  if (name.empty()) {
    openFailure_ = "COM" + std::to_string(comPortIndex + 1) + ": no such port (COM1 to COM4)";
    return kSerialBadPort;
  }
  return OpenName(name, comPortIndex, rxSize);
}

int NetworkSerial::OpenName(const std::string& name, int comPortIndex, std::size_t rxSize) {
  Close();
  openFailure_.clear();
  if (!ParseNetworkPortName(name, name_)) {
    openFailure_ = name + ": not a network port name (rfc2217://HOST:PORT or socket://HOST:PORT)";
    return kSerialUnknownHost;
  }
  std::string resolverError;
  addresses_ = ResolveNetworkPort(name_, &resolverError);
  if (addresses_.empty()) {
    openFailure_ = name + ": unknown host (" + resolverError + ")";
    return kSerialUnknownHost;
  }
  rfc2217_ = name_.kind == NetworkLineKind::kRfc2217;
  port_ = comPortIndex;
  rx_.Open(rxSize);
  receptionOn_ = true;
  transmissionHeld_ = false;
  telnet_.SetRts(true);  // raised at open, as on the local port
  ApplyLine();

  // Every address the name has, in turn, until one answers. The program
  // does nothing else yet, so the wait here may block (bounded).
  int status = kSerialNoRoute;
  for (addressIndex_ = 0; addressIndex_ < addresses_.size(); ++addressIndex_) {
    status = StartConnect(clock_.MonotonicNs());
    if (status == kSerialOk && state_ == State::kConnecting) {
      lastError_ = ETIMEDOUT;
      status = WaitSocket(POLLOUT, connectDeadlineNs_) ? FinishConnect() : kSerialNoRoute;
    }
    if (status == kSerialOk) break;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    state_ = State::kClosed;
  }
  if (status != kSerialOk) {
    addressIndex_ = 0;
    const char* reason = NetworkOpenStatusReason(status);
    openFailure_ = name + ": " + (reason != nullptr ? std::string(reason) + " (" : std::string()) +
                   std::strerror(lastError_) + (reason != nullptr ? ")" : "");
    return status;
  }
  OnConnected();
  open_ = true;
  // A server that refuses this client (another has the port) may say why
  // before it closes: that text is the reason given to the operator.
  greeting_.clear();
  keepGreeting_ = true;
  if (rfc2217_) {
    const int64_t until = clock_.MonotonicNs() + negotiationWaitNs;
    while (Connected() && !telnet_.LineConfirmed() && WaitSocket(POLLIN, until)) ReadInput(true);
  } else {
    const int64_t until = clock_.MonotonicNs() + kRefusalTextWaitNs;
    while (Connected() && WaitSocket(POLLIN, until)) ReadInput(true);
  }
  keepGreeting_ = false;
  if (!Connected()) {
    Close();
    const std::string said = PrintableText(greeting_);
    openFailure_ = said.empty() ? name + ": connection refused (the server closed it at once)"
                                : name + ": the server refused the connection: \"" + said + "\"";
    rx_.Clear();
    return kSerialConnectionRefused;
  }
  return kSerialOk;
}

bool NetworkSerial::WaitSocket(short events, int64_t deadlineNs) {
  while (fd_ >= 0) {
    const int64_t left = deadlineNs - clock_.MonotonicNs();
    if (left <= 0) return false;
    pollfd p{fd_, events, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left / 1'000'000 + 1, INT_MAX)));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
  return false;
}

int NetworkSerial::StartConnect(int64_t nowNs) {
  const NetworkAddress& a = addresses_[addressIndex_ % addresses_.size()];
  connectEnded_ = false;
  inputReady_ = false;
  fd_ = ::socket(a.family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd_ < 0) {
    lastError_ = errno;
    return kSerialOtherError;
  }
  // Frames are short and every one waits for its answer: no coalescing.
  const int one = 1;
  setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (::connect(fd_, reinterpret_cast<const sockaddr*>(&a.address), a.length) == 0) {
    state_ = State::kConnected;
    return kSerialOk;
  }
  if (errno == EINPROGRESS || errno == EINTR) {
    state_ = State::kConnecting;
    connectDeadlineNs_ = nowNs + connectTimeoutNs;
    return kSerialOk;
  }
  lastError_ = errno;
  const int status = StatusForConnectErrno(lastError_);
  ::close(fd_);
  fd_ = -1;
  return status;
}

int NetworkSerial::FinishConnect() {
  int error = 0;
  socklen_t length = sizeof error;
  if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
  if (error != 0) {
    lastError_ = error;
    return StatusForConnectErrno(error);
  }
  state_ = State::kConnected;
  return kSerialOk;
}

void NetworkSerial::OnConnected() {
  state_ = State::kConnected;
  netOut_.clear();
  txQueue_.clear();
  txInFlight_ = false;
  wireEndNs_ = 0;
  confirmDeadlineNs_ = clock_.MonotonicNs() + negotiationWaitNs;
  if (rfc2217_) {
    // The server opens its port with its own settings at every connection;
    // the console's go out again once it takes COM-PORT-OPTION.
    telnet_.Start();
    TakeTelnetOutput();
  }
  FlushNetwork();
}

bool NetworkSerial::LineReady() const {
  if (state_ != State::kConnected) return false;
  return !rfc2217_ || telnet_.LineConfirmed() || clock_.MonotonicNs() >= confirmDeadlineNs_;
}

void NetworkSerial::CountReconnectionOnceReady() {
  // The console polls again at once when told of a reconnection; a frame
  // before the server has set its port would be dropped, and that device
  // would wait a whole cycle.
  if (!reconnectionPending_ || !LineReady()) return;
  reconnectionPending_ = false;
  ++reconnections_;
}

void NetworkSerial::Disconnect() {
  reconnectionPending_ = false;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  netOut_.clear();
  txQueue_.clear();
  txInFlight_ = false;
  if (!open_) {
    state_ = State::kClosed;
    return;
  }
  state_ = State::kWaiting;
  nextConnectNs_ = clock_.MonotonicNs() + reconnectIntervalNs;
}

void NetworkSerial::TryReconnect(int64_t nowNs) {
  if (!open_ || state_ != State::kWaiting || nowNs < nextConnectNs_) return;
  const int status = StartConnect(nowNs);
  if (status != kSerialOk) {
    // The next address of the name, if it has several, at the next try.
    ++addressIndex_;
    nextConnectNs_ = nowNs + reconnectIntervalNs;
    state_ = State::kWaiting;
    return;
  }
  if (state_ == State::kConnected) {
    OnConnected();
    reconnectionPending_ = true;
  }
}

void NetworkSerial::CheckConnecting(int64_t nowNs) {
  if (state_ != State::kConnecting) return;
  // The wait reports the end of a connect; until then only the clock counts.
  if (connectEnded_) {
    connectEnded_ = false;
    if (FinishConnect() == kSerialOk) {
      OnConnected();
      reconnectionPending_ = true;
      return;
    }
  } else if (nowNs < connectDeadlineNs_) {
    return;
  }
  ++addressIndex_;
  Disconnect();
}

void NetworkSerial::Close() {
  open_ = false;
  reconnectionPending_ = false;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  state_ = State::kClosed;
  txQueue_.clear();
  netOut_.clear();
  rx_.Clear();
  txInFlight_ = false;
}

void NetworkSerial::ApplyLine() {
  if (!rfc2217_) return;
  ComPortLine line;
  line.baud = line_.speed;
  line.dataSize = static_cast<uint8_t>(line_.dataBits);
  line.parity = ParityValue(line_.parityCode);
  line.stopSize = static_cast<uint8_t>(line_.stopBits);
  telnet_.SetLine(line);
  TakeTelnetOutput();
}

void NetworkSerial::SetLine(uint32_t speed, int parityCode, int dataBits, int stopBits) {
  line_ = SerialLineRequest{speed, parityCode, dataBits, stopBits};
  ApplyLine();
}

void NetworkSerial::SetSpeed(uint32_t speed) {
  line_.speed = speed;
  ApplyLine();
}

void NetworkSerial::SetParity(int parityCode) {
  line_.parityCode = parityCode;
  ApplyLine();
}

void NetworkSerial::RegisterReceiveCallback(ReceiveCallback cb) { rxCallback_ = std::move(cb); }

void NetworkSerial::Store(int ch) {
  // ch is a byte 0-255 as it came from the server.
  if (!CallbackLeavesCharacter(rxCallback_, port_, ch) || !receptionOn_) return;
  rx_.Store(ch);
}

int NetworkSerial::ReadCharacter() {
  if (rx_.Empty()) Pump();
  return rx_.Read();
}

// Line changes, purges and RTS go out with the next write, pump or wait
// (in order with the data), so that a frame's turn-around, its purges, RTS
// and the frame itself, leaves in one segment.
void NetworkSerial::TakeTelnetOutput() {
  if (!telnet_.HasOutput()) return;
  // Nothing goes to a connection that is not there; a new one starts afresh.
  if (state_ == State::kConnected) {
    netOut_ += telnet_.TakeOutput();
  } else {
    telnet_.TakeOutput();
  }
}

void NetworkSerial::ReadInput(bool whateverPoll) {
  // Only a socket the wait found readable is read (a pump with nothing to
  // do costs no system call), unless the caller must have everything: then
  // it is read whatever the last wait saw, since bytes arrive between waits
  // too (those heard while reception was off belong to that time).
  if (!inputReady_ && !whateverPoll) return;
  inputReady_ = false;
  uint8_t bytes[512];
  std::string data;
  while (state_ == State::kConnected) {
    const ssize_t n = ::recv(fd_, bytes, sizeof bytes, MSG_DONTWAIT);
    if (n > 0) {
      // Acknowledge at once: a server that holds small writes back until
      // its last one is acknowledged (Nagle) would otherwise hold a reply
      // for the length of a delayed acknowledgement (up to 40 ms).
      const int one = 1;
      setsockopt(fd_, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
      data.clear();
      if (rfc2217_) {
        telnet_.Receive(bytes, static_cast<std::size_t>(n), data);
        TakeTelnetOutput();
        for (char c : data) Store(static_cast<unsigned char>(c));
        if (keepGreeting_) greeting_.append(data, 0, kGreetingLimit - std::min(kGreetingLimit, greeting_.size()));
      } else {
        for (ssize_t i = 0; i < n; ++i) Store(bytes[i]);
        if (keepGreeting_)
          greeting_.append(reinterpret_cast<const char*>(bytes),
                           std::min<std::size_t>(static_cast<std::size_t>(n), kGreetingLimit - std::min(kGreetingLimit, greeting_.size())));
      }
      if (static_cast<std::size_t>(n) < sizeof bytes) break;  // all there was; more wakes the wait
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    Disconnect();  // 0: the server closed; ECONNRESET and the like
    return;
  }
  FlushNetwork();  // answers to the server's requests
}

void NetworkSerial::WriteBlock(const char* text, std::size_t length) {
  // Without a connection the characters are lost, as on a line with nobody
  // on it; so are those for a server that has not yet set its port.
  if (!LineReady() || text == nullptr || length == 0) return;
  txQueue_.append(text, length);
  WriteOutput();
}

void NetworkSerial::WriteOutput() {
  if (!transmissionHeld_ && state_ == State::kConnected && !txQueue_.empty()) {
    if (rfc2217_) {
      telnet_.SendData(txQueue_.data(), txQueue_.size());
      TakeTelnetOutput();
    } else {
      netOut_ += txQueue_;
    }
    // The far line sends them one after the other, after what it still has.
    const int64_t now = clock_.MonotonicNs();
    wireEndNs_ = std::max(now, wireEndNs_) + static_cast<int64_t>(txQueue_.size()) * CharacterTimeNs();
    txInFlight_ = true;
    txQueue_.clear();
  }
  // While transmission is held the turn-around's commands gather too.
  if (!transmissionHeld_) FlushNetwork();
}

void NetworkSerial::FlushNetwork() {
  while (state_ == State::kConnected && !netOut_.empty()) {
    const ssize_t n = ::send(fd_, netOut_.data(), netOut_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      netOut_.erase(0, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (netOut_.size() > kMaxNetworkBacklog) Disconnect();
      return;
    }
    Disconnect();
    return;
  }
}

bool NetworkSerial::TransmitDone() {
  Pump();
  if (!txQueue_.empty()) return false;
  if (state_ != State::kConnected || !txInFlight_) return true;
  if (!netOut_.empty() || clock_.MonotonicNs() < wireEndNs_) return false;
  txInFlight_ = false;
  return true;
}

void NetworkSerial::Reception(bool on) {
  if (on != receptionOn_) ReadInput(true);  // what arrived so far came under the old setting
  receptionOn_ = on;
}

void NetworkSerial::Transmission(bool release) {
  transmissionHeld_ = !release;
  WriteOutput();
}

void NetworkSerial::EmptyReceiveBuffer() {
  ReadInput(true);
  rx_.Clear();
  if (rfc2217_) {
    telnet_.Purge(telnet::kPurgeReceive);
    TakeTelnetOutput();
  }
}

void NetworkSerial::EmptyTransmitBuffer() {
  txQueue_.clear();
  if (rfc2217_) {
    telnet_.Purge(telnet::kPurgeTransmit);
    TakeTelnetOutput();
  }
}

void NetworkSerial::SetRts(bool raised) {
  if (!rfc2217_) return;
  telnet_.SetRts(raised);
  TakeTelnetOutput();
}

int64_t NetworkSerial::CharacterTimeNs() const {
  return line_.CharacterTimeNs();
}

void NetworkSerial::Pump() {
  if (pumping_) return;  // a callback that reads or waits must not re-enter
  pumping_ = true;
  const int64_t now = clock_.MonotonicNs();
  TryReconnect(now);
  CheckConnecting(now);
  ReadInput();
  CountReconnectionOnceReady();
  WriteOutput();
  pumping_ = false;
}

void NetworkSerial::AddToWait(std::vector<pollfd>& fds, int64_t& wakeNs) {
  FlushNetwork();  // what is queued goes before the wait, not after a wake-up for it
  const int64_t now = clock_.MonotonicNs();
  if (state_ == State::kWaiting) wakeNs = std::min(wakeNs, nextConnectNs_);
  if (state_ == State::kConnecting) wakeNs = std::min(wakeNs, connectDeadlineNs_);
  if (txInFlight_ && wireEndNs_ > now) wakeNs = std::min(wakeNs, wireEndNs_);
  if (reconnectionPending_) wakeNs = std::min(wakeNs, std::max(confirmDeadlineNs_, now));
  if (fd_ < 0 || (state_ != State::kConnected && state_ != State::kConnecting)) return;
  short events = POLLOUT;
  if (state_ == State::kConnected) events = static_cast<short>(POLLIN | (netOut_.empty() ? 0 : POLLOUT));
  fds.push_back(pollfd{fd_, events, 0});
}

void NetworkSerial::Serve(const pollfd* fds, std::size_t count) {
  if (count == 0) return;
  constexpr short kGone = POLLHUP | POLLERR | POLLNVAL;
  const short events = fds[0].revents;
  if (state_ == State::kConnecting && events != 0) connectEnded_ = true;
  if (state_ == State::kConnected && (events & POLLIN)) inputReady_ = true;
  if (state_ == State::kConnected && (events & kGone)) {
    // Take what the server still sent, then let go of the connection.
    ReadInput(true);
    if (state_ == State::kConnected) Disconnect();
  }
}

}  // namespace trv
