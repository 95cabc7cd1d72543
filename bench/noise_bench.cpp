// Line noise against the console, under virtual time: a relay between the
// console and the simulated redundant system flips a bit of, inserts a
// random byte before, or drops one byte in every 1/rate, in both
// directions, at byte level (no parity mark: the worst case, as a network
// relay or a line without parity checking delivers it).
//
// Per rate it prints
//   - false fault records: records of a healthy system while noise runs;
//   - wrong-value seconds: one-second samples of the status screen's value
//     texts that show a value the equipment does not hold (a field still
//     showing the last good value is not wrong);
//   - fault latency: from raising one real fault in unit A (under noise)
//     until the console records it.
//
//   build/noise_bench [seconds per run, default 600] [runs per rate, default 5]
//
// A second table runs the same noise on a line that checks parity, as the
// equipment's 7E2 line does at a local port: a flipped bit arrives marked
// as a parity error, an inserted byte half the time (a random byte has the
// wrong parity as often as the right one), a dropped byte is not seen.
//
// NOISE_BENCH_ONLY=0|1|2 keeps one kind of error (flip, insert, drop);
// NOISE_BENCH_DEBUG=1 lists every wrong field text on stderr.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/console.h"
#include "support/rig.h"
#include "virtual_peer.h"

namespace {

using trv::testing::Rig;

constexpr int64_t kSecondNs = 1'000'000'000;

class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed * 2654435761u + 1) {}
  uint32_t Next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<uint32_t>(state_ >> 33);
  }
  double Unit() { return Next() / 2147483648.0; }

 private:
  uint64_t state_;
};

// The relay: noise on the bytes each way.
class NoisyPeer : public trv::LinePeer {
 public:
  NoisyPeer(lk70sim::VirtualPeer& inner, double rate, uint64_t seed, bool parityChecked = false)
      : inner_(inner), rate_(rate), random_(seed), parityChecked_(parityChecked) {}
  void OnBytes(const std::string& bytes, int64_t atNs, const trv::LineSettings& line) override {
    std::string out;
    for (char ch : bytes) {
      switch (Pick()) {
        case 0: out += static_cast<char>(ch ^ (1 << (random_.Next() % 7))); break;
        case 1: out += static_cast<char>(random_.Next() & 0x7F); out += ch; break;
        case 2: break;
        default: out += ch; break;
      }
    }
    if (!out.empty()) inner_.OnBytes(out, atNs, line);
  }
  int NextByte(int64_t nowNs, trv::LineSettings& sentWith) override {
    if (pending_ >= 0) {
      const int b = pending_;
      pending_ = -1;
      sentWith = pendingLine_;
      return b;
    }
    for (;;) {
      const int b = inner_.NextByte(nowNs, sentWith);
      if (b < 0) return b;
      switch (Pick()) {
        case 0:
          if (parityChecked_) MarkWrongParity(sentWith);
          return b ^ (1 << (random_.Next() % 7));
        case 1:
          pending_ = b;
          pendingLine_ = sentWith;
          if (parityChecked_ && (random_.Next() & 1) != 0) MarkWrongParity(sentWith);
          return static_cast<int>(random_.Next() & 0x7F);
        case 2: continue;
        default: return b;
      }
    }
  }
  int64_t NextByteTime() const override { return inner_.NextByteTime(); }

 private:
  // 0 flip, 1 insert, 2 drop, 3 none.
  int Pick() {
    if (rate_ <= 0 || random_.Unit() >= rate_) return 3;
    const int kind = static_cast<int>(random_.Next() % 3);
    static const char* only = std::getenv("NOISE_BENCH_ONLY");
    if (only != nullptr && kind != std::atoi(only)) return 3;
    return kind;
  }
  // The line delivers a character whose parity does not match as marked.
  static void MarkWrongParity(trv::LineSettings& sentWith) {
    sentWith.parityCode = sentWith.parityCode == trv::kParityOdd ? trv::kParityEven : trv::kParityOdd;
  }
  lk70sim::VirtualPeer& inner_;
  double rate_;
  Random random_;
  bool parityChecked_;
  int pending_ = -1;
  trv::LineSettings pendingLine_;
};

std::vector<std::string> StatusValues(trv::Console& c) {
  std::vector<std::string> out;
  for (int d = 0; d < 3; ++d)
    for (int f = 0; f < trv::kStatusFieldsPerDevice; ++f) out.emplace_back(c.screens.Status(d, f).value.view());
  return out;
}

struct Result {
  std::size_t falseRecords = 0;
  int wrongSeconds = 0;
  int samples = 0;
  double faultLatency = -1;  // seconds, -1 when never recorded
};

// The clean run learns the true values and the real fault's record text.
struct Truth {
  std::vector<std::string> values;
  std::string faultText;
};

Result Run(double rate, double seconds, uint64_t seed, Truth& truth, bool learn, bool parityChecked = false) {
  Rig rig;
  lk70sim::VirtualPeer peer(lk70sim::Model::Redundant(1));
  NoisyPeer noisy(peer, 0.0, seed);
  rig.serial.SetPeer(&peer);
  rig.StartAsIfConfigured(true, 1, 0, 0);
  trv::Console& c = *rig.console;
  // A clean start: every device answered and every value in.
  rig.RunFor(60.0);
  if (learn) truth.values = StatusValues(c);
  NoisyPeer relay(peer, rate, seed, parityChecked);
  rig.serial.SetPeer(&relay);

  Result r;
  const int64_t start = rig.clock.MonotonicNs();
  const int64_t raiseAt = start + static_cast<int64_t>(seconds * 0.5 * kSecondNs);
  int64_t nextSample = start + kSecondNs;
  bool raised = false;
  std::size_t recordsAtRaise = 0;
  while (rig.clock.MonotonicNs() < start + static_cast<int64_t>(seconds * kSecondNs)) {
    const int64_t now = rig.clock.MonotonicNs();
    if (!raised && now >= raiseAt) {
      raised = true;
      recordsAtRaise = c.faults.FaultLog().size();
      r.falseRecords = recordsAtRaise;
      peer.model().Find("A")->faults[0] = lk70sim::Indicator::Fault;
    }
    if (raised && r.faultLatency < 0) {
      for (std::size_t i = recordsAtRaise; i < c.faults.FaultLog().size(); ++i) {
        const trv::FaultRecord rec = c.faults.FaultLog().At(i);
        if (learn && rec.equipment.view() == "Unit A") truth.faultText = std::string(rec.faultText.view());
        if (rec.equipment.view() == "Unit A" && rec.faultText.view() == truth.faultText) {
          r.faultLatency = static_cast<double>(now - raiseAt) / kSecondNs;
          break;
        }
      }
    }
    if (now >= nextSample) {
      nextSample += kSecondNs;
      if (!learn && !raised) {
        ++r.samples;
        const std::vector<std::string> now = StatusValues(c);
        if (now != truth.values) {
          ++r.wrongSeconds;
          if (std::getenv("NOISE_BENCH_DEBUG"))
            for (std::size_t i = 0; i < now.size(); ++i)
              if (now[i] != truth.values[i]) std::fprintf(stderr, "field %zu: '%s' for '%s'\n", i, now[i].c_str(), truth.values[i].c_str());
        }
      }
    }
    rig.runEndNs = nextSample;
    if (!c.core.MainLoopPass()) break;
  }
  // Records after the raise that are not the real fault's count as false too.
  if (raised) {
    std::size_t extra = 0;
    for (std::size_t i = recordsAtRaise; i < c.faults.FaultLog().size(); ++i) {
      const trv::FaultRecord rec = c.faults.FaultLog().At(i);
      if (rec.equipment.view() != "Unit A" || rec.faultText.view() != truth.faultText) ++extra;
    }
    r.falseRecords += extra;
  }
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 600.0;
  const int seeds = argc > 2 ? std::atoi(argv[2]) : 5;
  Truth truth;
  const Result clean = Run(0.0, 120.0, 1, truth, true);
  std::printf("noise: byte error rate each way (flip, insert, drop alike), %d runs of %.0f s per rate;\n"
              "wrong values sampled each second of the first half, the real fault raised at its middle\n",
              seeds, seconds);
  for (const bool parityChecked : {false, true}) {
    std::printf(parityChecked ? "\nthe same on a line that checks parity (flips and half the inserts arrive marked):\n"
                              : "byte level, no parity mark (a network relay or a line without parity checking):\n");
    std::printf("%-8s %14s %24s %26s\n", "rate", "false records", "wrong-value seconds", "fault recorded after s");
    std::printf("%-8s %14zu %24s %26.1f\n", "0", clean.falseRecords, "-", clean.faultLatency);
    for (double rate : {0.001, 0.005, 0.02}) {
      std::size_t falseRecords = 0;
      int wrong = 0, samples = 0, never = 0;
      std::vector<double> latencies;
      for (int seed = 1; seed <= seeds; ++seed) {
        const Result r = Run(rate, seconds, static_cast<uint64_t>(seed), truth, false, parityChecked);
        falseRecords += r.falseRecords;
        wrong += r.wrongSeconds;
        samples += r.samples;
        if (r.faultLatency < 0) ++never;
        else latencies.push_back(r.faultLatency);
      }
      std::sort(latencies.begin(), latencies.end());
      char latency[64];
      if (latencies.empty()) std::snprintf(latency, sizeof latency, "never");
      else std::snprintf(latency, sizeof latency, "%.1f .. %.1f%s", latencies.front(), latencies.back(),
                         never > 0 ? " (+never)" : "");
      char wrongText[32];
      std::snprintf(wrongText, sizeof wrongText, "%d of %d", wrong, samples);
      std::printf("%-8g %14zu %24s %26s\n", rate, falseRecords, wrongText, latency);
    }
  }
  return 0;
}
