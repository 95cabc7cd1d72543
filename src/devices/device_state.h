// The console's devices: one instance per position of the system, each with
// the state the console keeps of it from its replies and its turns.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "core/bounded_text.h"
#include "devices/device_kind.h"

namespace trv {

class DeviceState {
 public:
  explicit DeviceState(const Device& device) : device_(device) {}

  // Which device: its kind, address and position in the system.
  const Device& Instance() const { return device_; }
  int Position() const { return device_.position; }

  // ---- Its lock ----
  // Its last lock mode said it is locked: a refusal reads "LOCK", not "ERR".
  bool Locked() const { return locked_; }
  void TakeLockMode(bool locked) { locked_ = locked; }

  // ---- Replies refused ----
  // Replies refused for an invalid or over-long value: a maintainer's sign
  // (system log, SNMP) that it answers but its values are not renewed.
  uint32_t RefusedReplies() const { return refusedReplies_; }
  // One more refused; returns how many since the start.
  uint32_t CountRefusedReply() { return ++refusedReplies_; }

  // ---- Whether it answers ----
  // Not heard since the start, or its last poll went unanswered.
  bool NoCommunication() const { return noCommunication_; }
  void LoseCommunication() { noCommunication_ = true; }
  void AnswerHeard() { noCommunication_ = false; }

  // ---- Its identification ----
  // The 17 characters shown on row 2.
  const BoundedText<18>& StatusText() const { return statusText_; }
  // As received, whatever its length: the software and model checks read it.
  const BoundedText<176>& Identification() const { return identification_; }
  // Both texts at once.
  void SetIdentification(std::string_view text) {
    statusText_ = text;
    identification_ = text;
  }
  // Whether an identification received may be taken. The first one is;
  // another than the one taken before replaces it (and the fault-indicator
  // rule it chooses) only once a second reply says the same: one garbled by
  // the line never stays on the screen. Until then the device counts as not
  // yet answering, so that its next turn asks again.
  bool AgreeOnIdentification(std::string_view text) {
    const bool agreed = acceptedIdentification_.empty() || acceptedIdentification_.view() == text ||
                        pendingIdentification_.view() == text;
    if (!agreed) {
      pendingIdentification_.AssignBytes(text);
      return false;
    }
    acceptedIdentification_.AssignBytes(text);
    pendingIdentification_.Clear();
    return true;
  }

  // ---- An entry on one of its fields ----
  // Its poll replies wait while the operator edits one of its fields.
  bool EditHold() const { return editHold_; }
  void HoldForEdit() { editHold_ = true; }
  void ReleaseEditHold() { editHold_ = false; }

  // ---- Its turn in the poll cycle ----
  // The step of its sequence last sent (1: the first, identification).
  uint8_t PollStep() const { return pollStep_; }
  void SetPollStep(uint8_t step) { pollStep_ = step; }
  // Its turn in this cycle is over (or not yet begun).
  bool TurnDone() const { return turnDone_; }
  void EndTurn() { turnDone_ = true; }
  void OpenTurn() { turnDone_ = false; }
  // A unit's program is checked once per start (the switch unit has none).
  bool ProgramCheckPending() const { return programCheckPending_; }
  void EndProgramCheck() { programCheckPending_ = false; }
  // The start of polling: first step, program check to come; only the
  // first device's turn is open.
  void StartPolling(bool turnOpen) {
    pollStep_ = kFirstPollStep;
    turnDone_ = !turnOpen;
    programCheckPending_ = true;
  }
  void RestartSequence() { pollStep_ = kFirstPollStep; }

  static constexpr uint8_t kFirstPollStep = 1;

 private:
  Device device_;
  bool locked_ = false;
  uint32_t refusedReplies_ = 0;
  // The identification taken, and a different one waiting for a second
  // reply to agree with it.
  BoundedText<176> acceptedIdentification_;
  BoundedText<176> pendingIdentification_;
  bool noCommunication_ = true;
  BoundedText<18> statusText_;
  BoundedText<176> identification_;
  bool editHold_ = false;
  uint8_t pollStep_ = kFirstPollStep;
  bool turnDone_ = true;
  bool programCheckPending_ = true;
};

class Devices {
 public:
  Devices() : states_(StatesOf(std::make_index_sequence<kDeviceCount>())) { At(kSwitchUnit).OpenTurn(); }
  // The state of the device at a position (any other position: unit B's,
  // as DeviceAt reads it).
  DeviceState& At(int position) { return states_[DeviceAt(position).position]; }
  const DeviceState& At(int position) const { return states_[DeviceAt(position).position]; }
  DeviceState& Of(const Device& device) { return At(device.position); }

  // Every device, in the order of their positions.
  auto begin() { return states_.begin(); }
  auto end() { return states_.end(); }
  auto begin() const { return states_.begin(); }
  auto end() const { return states_.end(); }

  // Only this device's turn is open in the cycle.
  void OpenOnlyTurnOf(int position) {
    for (DeviceState& state : states_) {
      if (state.Position() == position)
        state.OpenTurn();
      else
        state.EndTurn();
    }
  }
  // The entry is over: no device's replies wait for it.
  void ReleaseEditHolds() {
    for (DeviceState& state : states_) state.ReleaseEditHold();
  }

 private:
  // One state per device of the system, in the order of their positions.
  template <std::size_t... P>
  static std::array<DeviceState, kDeviceCount> StatesOf(std::index_sequence<P...>) {
    return {DeviceState(kSystemDevices[P])...};
  }
  std::array<DeviceState, kDeviceCount> states_;
};

}  // namespace trv
