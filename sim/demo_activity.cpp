// The demo activity: readings that wander and faults that come and go, a
// step a second while switched on.
#include "control.h"

namespace lk70sim {

std::string Controller::Drift(const CommandWords& w) { return Switch(drift, w); }

std::string Controller::Flaky(const CommandWords& w) { return Switch(flaky, w); }

// flag refers to drift or flaky itself, so the assignment below switches the activity directly.
std::string Controller::Switch(bool& flag, const CommandWords& w) {
  if (w.size() != 2 || (w[1] != "on" && w[1] != "off")) return ControlError("usage: " + w[0] + " on|off");
  flag = w[1] == "on";
  // Both activities share this timer, so switching either one puts the next step of both a second
  // away.
  nextTickNs_ = w.nowNs + 1'000'000'000;
  return kControlOk;
}

// The next step is counted from now, not from the time missed: a call five seconds late makes one
// step, not five.
void Controller::Tick(int64_t nowNs) {
  if (nowNs < nextTickNs_) return;
  nextTickNs_ = nowNs + 1'000'000'000;
  if (drift) DriftStep();
  if (flaky) FlakyStep(nowNs);
}

void Controller::DriftStep() {
  // A small random step, pulled back towards the nominal value.
  auto wander = [&](double& v, double nominal, double step) {
    // The remainder runs from 0 to 2000, so r lies between -1 and 1.
    const double r = static_cast<double>(model_.NextRandom() % 2001) / 1000.0 - 1.0;
    // A tenth of the distance is taken back: 14.8 around 13.8 loses 0.1, plus or minus up to one
    // step.
    v += r * step - (v - nominal) * 0.1;
  };
  // A reading that is not applicable stays so.
  auto wanderOpt = [&](std::optional<double>& v, double nominal, double step) {
    if (v) wander(*v, nominal, step);
  };
  for (Device& d : model_.devices()) {
    if (d.kind == DeviceKind::Switch) {
      wander(d.sw.xva, 13.8, 0.1);
      wander(d.sw.xvb, 13.8, 0.1);
      wander(d.sw.v5, 5.1, 0.05);
      wander(d.sw.v32, 28.0, 0.3);
    } else {
      wanderOpt(d.unit.uct, 38, 1.0);
      wanderOpt(d.unit.dct, 36, 1.0);
      wanderOpt(d.unit.hpt, 45, 1.5);
      wanderOpt(d.unit.tuv, 10.0, 0.1);
      wanderOpt(d.unit.tdv, 10.0, 0.1);
      wanderOpt(d.unit.tiv, 10.0, 0.1);
      wanderOpt(d.unit.hpv, 12.0, 0.1);
    }
  }
}

void Controller::FlakyStep(int64_t nowNs) {
  // Expired faults go first, to make room under the limit of two below. erase returns the next
  // element, so only the other branch advances.
  for (auto it = flakyFaults_.begin(); it != flakyFaults_.end();) {
    if (nowNs >= it->clearAtNs) {
      if (Device* d = model_.Find(it->device)) d->faults[static_cast<std::size_t>(it->index)] = Indicator::Ok;
      it = flakyFaults_.erase(it);
    } else {
      ++it;
    }
  }
  if (nowNs < nextFlakyNs_ || flakyFaults_.size() >= 2) return;
  // The next attempt comes 4 to 10 seconds later, even if the fault picked below is dropped.
  nextFlakyNs_ = nowNs + (4 + model_.NextRandom() % 7) * 1'000'000'000LL;
  Device& d = model_.devices()[model_.NextRandom() % model_.devices().size()];
  const int index = static_cast<int>(model_.NextRandom() % static_cast<uint32_t>(d.FaultCount()));
  // A fault already set or not applicable is left alone, so its later expiry cannot undo a state
  // set by command.
  if (d.faults[static_cast<std::size_t>(index)] != Indicator::Ok) return;
  d.faults[static_cast<std::size_t>(index)] = Indicator::Fault;
  // Lasts 3 to 10 seconds.
  flakyFaults_.push_back({d.name, index, nowNs + (3 + model_.NextRandom() % 8) * 1'000'000'000LL});
}

}  // namespace lk70sim
