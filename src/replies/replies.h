// Reply handling: routing of each complete reply, and the decoders that turn
// payloads into field texts.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

#include "core/bounded_text.h"
#include "devices/device_kind.h"
#include "link/request_catalogue.h"
#include "link/request_in_flight.h"
#include "replies/reply_hooks.h"
#include "screens/screen_field.h"

namespace trv {

struct Platform;
class Settings;
struct ColourRoles;
class Devices;
class Link;
class Screens;
class Faults;

enum class IndicatorState { Ok, Fault, NotApplicable };
enum class TerminalReplyKind { kBaudRate, kParity, kOther };

// The unit whose pre-selects a pre-select field's device stands for.
int PreselectUnitOf(int device);

// One fault indicator of a fault-status payload: the status field it sets,
// the payload character (1-based) and the bits tested in its code.
struct IndicatorBits {
  uint8_t field;
  uint8_t position;
  uint8_t notApplicableMask;  // 0: the indicator always applies
  uint8_t faultMask;
};

// Number conversions of the payloads. A digit is the character's code minus
// 48 for "0".."9" and minus 55 for anything else, without validation; a
// character below "7" thus gives a negative digit and the byte value wraps
// as unsigned arithmetic does.
unsigned HexByteValue(char first, char second);
unsigned HexWordValue(char d1, char d2, char d3, char d4);
BoundedText<4> ByteToDecimalText(unsigned value);
BoundedText<16> InsertDecimalPoint(std::string_view digits);
// If the field's value equals text, drawn := 1; else store text, drawn := 0.
// Returns true when the field changed. A text longer than the field's value
// buffer (only a malformed reply gives one) cannot be shown: the field keeps
// its value and flag, and the result is false. Fields without a value buffer
// are never written.
bool SetFieldText(ScreenField& field, std::string_view text);
// Stores text into the value without touching drawn, if it fits (copies the
// decoders make into another screen's field). Returns true when stored.
bool CopyFieldText(ScreenField& field, std::string_view text);

class Replies;
// A decoder as the replies run it: a member, handed the device it decodes
// for and the comm/util field the request fills.
using ReplyDecoder = void (Replies::*)(const DecodeTarget& target, std::string_view reply);

class Replies {
 public:
  Replies(Platform& platform, Settings& settings, const ColourRoles& colours, Devices& devices, Link& link,
          Screens& screens, Faults& faults, ReplyHooks hooks)
      : platform_(platform),
        settings_(settings),
        colours_(colours),
        devices_(devices),
        link_(link),
        screens_(screens),
        faults_(faults),
        up_(std::move(hooks)) {}

  // A unit's identification asked for the selection to be loaded again once
  // the status has been read.
  bool SelectionReloadPending() const { return selectionReloadPending_; }
  // Replies that carried a character not valid where a value is read (a
  // letter where hexadecimal digits stand): their fields were left as they
  // were, as after a "?" answer.
  uint32_t InvalidValueReplies() const { return invalidValueReplies_; }
  // The same per device: a maintainer's sign (system log, SNMP) that a
  // device answers but its values are not being renewed.
  uint32_t RefusedReplies(int device) const;
  // The reply being decoded was refused for an invalid or over-long value.
  void RefuseReply();
  // Ticks waited by ShowCommandRefused.
  static constexpr uint32_t RefusalDelayTicks = 27;

  // reply: the complete reply taken (from its head up to its "]" and
  // whatever followed in the same burst).
  void DispatchReply(std::string_view reply);
  // A reply decoded as the poll RequestType of PollDevice.
  void PollBranch(std::string_view reply);
  void TerminalBranch(std::string_view reply);
  // The port retune of a terminal-mode reply ("BR_", "PS_"), without the
  // echo; also used for such a reply that arrives after the operator has
  // left terminal mode, so that the PC keeps talking at the equipment's new
  // settings.
  TerminalReplyKind RetuneFromTerminalReply(std::string_view reply);
  // The reply dispatcher's branch for an open entry: the answer to the
  // command in flight, or (no command out) to the field selected.
  void AcknowledgementBranch(std::string_view reply);
  // The main loop's road: a command's answer, applied to the field it
  // changed whatever is selected or shown now.
  void AcknowledgeCommand(const RequestInFlight& request, std::string_view reply);
  // A poll's answer, decoded as the poll it answers.
  void AnswerPoll(const RequestInFlight& request, std::string_view reply);
  // One decoder run on reply for target, as a poll's answer is (without
  // the redraw that follows it).
  void DecodeFor(ReplyDecoder decoder, const DecodeTarget& target, std::string_view reply);
  // The member that is the decoder a kind's table names.
  static ReplyDecoder DecoderMember(Decoder decoder);
  void ShowCommandRefused(const char* word);
  // The command that the field selected now would send: its field, its
  // value before the entry, whether it moves the PC's line.
  CommandTarget SelectedTarget() const;

  // Common start of the status decoders: false if the reply holds "?";
  // otherwise the payload := the text after the first "_".
  bool CommonStart(std::string_view reply);
  // Whether the payload holds no more than last characters and all are
  // hexadecimal digits as the equipment writes them (0-9, A-F). Line noise
  // turns them into anything else, a lower-case letter included (one bit
  // from the upper-case one), or adds one; such a reply is counted and
  // feeds nothing. A shorter payload (older software) is read as far as it
  // goes.
  bool HexPayload(int last);
  // The same for a decimal value: digits, then blanks at most.
  bool DecimalValue(std::string_view value);
  // Whether a comm/util value fits its field; one too long is counted as
  // refused.
  bool FitsField(const ScreenField& field, std::string_view value);
  void UpdateFaultIndicator(int device, int field, IndicatorState state);
  bool LegacySwitchSoftware();
  bool LegacyUnitSoftware(int device);

  void DecodeSwitchOperatingStatus(const DecodeTarget& target, std::string_view reply);
  void DecodeSwitchMaintenanceStatus(const DecodeTarget& target, std::string_view reply);
  void DecodeSwitchFaultStatus(const DecodeTarget& target, std::string_view reply);
  void DecodeUnitOperatingStatus(const DecodeTarget& target, std::string_view reply);
  void DecodeUnitMaintenanceStatus(const DecodeTarget& target, std::string_view reply);
  void DecodeUnitFaultStatus(const DecodeTarget& target, std::string_view reply);
  void DecodeSwitchIdentification(const DecodeTarget& target, std::string_view reply);
  void DecodeUnitIdentification(const DecodeTarget& target, std::string_view reply);
  void DecodePreselects(const DecodeTarget& target, std::string_view reply);
  void DecodeStoredPrograms(const DecodeTarget& target, std::string_view reply);
  void DecodeAddress(const DecodeTarget& target, std::string_view reply);
  void DecodeCommValue(const DecodeTarget& target, std::string_view reply);
  void DecodeLockMode(const DecodeTarget& target, std::string_view reply);
  void DecodeOptionalValue(const DecodeTarget& target, std::string_view reply);

  // Payload character at a 1-based position, and whether that position lies
  // on the payload's first line (before its carriage return or the end mark).
  bool PayloadReadable(int position) const;
  char PayloadAt(int position) const { return payloadBuffer_[static_cast<std::size_t>(position - 1)]; }

 private:
  // The answer to a poll of requestType, decoded for device and drawn.
  void DecodePoll(int requestType, const Device& device, std::string_view reply);
  // Whether an identification received is taken: one the equipment could
  // have sent, and the one taken before or a change that two replies agree on.
  bool TakeIdentification(int device, std::string_view text);
  // Identification text on row 2 at the device's place.
  void ShowIdentification(int device);
  // The "XXXXX.X" frequency templates of a unit whose identification holds "K".
  void ApplyIdentificationTemplate(int device);
  void RedrawAfterPoll(Redraw redrawRule, const Device& device);
  void AcknowledgeTarget(const CommandTarget& target, std::string_view reply);
  // An acknowledgement being applied: the command's field, the answer, and
  // where the field stands now.
  struct Acknowledgement {
    const CommandTarget& target;
    std::string_view answer;  // the acknowledged text, up to its line end
    bool shown;               // the field's screen is the one shown
    bool pcPort;              // the device's port is the one the PC's line ends at
  };
  // One row of replies/acknowledged_fields.cpp: what the acknowledgement of
  // a field does besides taking value (which it may change) as the field's.
  struct AcknowledgedField {
    enum class Column : uint8_t { kSwitchUnit, kUnit, kAny };
    static constexpr int8_t kAnyField = -1;
    int8_t screenId;
    Column column;
    int8_t field;
    void (Replies::*apply)(const Acknowledgement& ack, BoundedText<37>& value);
  };
  static std::span<const AcknowledgedField> AcknowledgedFields();
  // The row of target's field, or nullptr for a field that only takes its answer.
  static const AcknowledgedField* AcknowledgedFieldOf(const CommandTarget& target);
  void SwitchRfOff(const Acknowledgement& ack, BoundedText<37>& value);
  void RefreshUnitStatus(const Acknowledgement& ack, BoundedText<37>& value);
  void TakeUnitAddress(const Acknowledgement& ack, BoundedText<37>& value);
  void ReadPreselectsAgain(const Acknowledgement& ack, BoundedText<37>& value);
  void TakeAddress(const Acknowledgement& ack, BoundedText<37>& value);
  void TakeLineSpeed(const Acknowledgement& ack, BoundedText<37>& value);
  void TakeLineParity(const Acknowledgement& ack, BoundedText<37>& value);
  void TakeLockMode(const Acknowledgement& ack, BoundedText<37>& value);
  void ClearLnaCommand(const Acknowledgement& ack, BoundedText<37>& value);
  // "ERR" or "LOCK" at the field for a while, then its old value; a field
  // not shown just takes its old value back.
  void ShowRefusalAt(ScreenField& entry, const CommandTarget& target, const char* word, bool shown,
                     bool useSelection);
  // Text at the text cursor in colour; the text colour is the plain one after.
  void WriteInColour(std::string_view text, int colour);
  // Text at a field's place, the text cursor kept where it was.
  void WriteAtEntry(const ScreenField& entry, std::string_view text, int colour);
  // Fault-status decoding of each indicator's payload character.
  void DecodeFaultIndicators(int device, std::span<const IndicatorBits> indicators, bool legacySoftware);

  Platform& platform_;
  Settings& settings_;
  const ColourRoles& colours_;
  Devices& devices_;
  Link& link_;
  Screens& screens_;
  Faults& faults_;
  ReplyHooks up_;
  BoundedText<176> payloadBuffer_;
  bool selectionReloadPending_ = false;
  uint32_t invalidValueReplies_ = 0;
  // The reply the poll branch is decoding (an example for the log), and
  // the device it is decoded for (whose count a refusal raises).
  std::string_view decoding_;
  const Device* decodingFor_ = nullptr;
};

}  // namespace trv
