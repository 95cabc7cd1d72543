// A unit's pre-selects and stored programs.
#include <array>

#include "replies/replies.h"
#include "replies/reply_text.h"
#include "screens/screens.h"

namespace trv {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// The three sections of a reply, cut at the first mark of pre-select 2 and
// the first mark of pre-select 3 after it (section 3 starts at the first
// mark of pre-select 3 anywhere). A section whose mark is missing is absent.
struct Section {
  bool present;
  std::string_view text;
};
std::array<Section, 3> CutSections(std::string_view reply, std::string_view mark2, std::string_view mark3) {
  std::array<Section, 3> sections{};
  const std::size_t second = reply.find(mark2);
  const std::size_t third = reply.find(mark3);
  sections[0] = {true, reply.substr(0, second)};
  if (second != npos) {
    const std::size_t secondEnd = reply.find(mark3, second);
    sections[1] = {true, reply.substr(second, secondEnd == npos ? npos : secondEnd - second)};
  }
  if (third != npos) sections[2] = {true, reply.substr(third)};
  return sections;
}

// A value of a pre-select section: found by its letter, searched from a
// position, and starting a number of characters after the letter; it runs to
// the section's next carriage return or end mark.
struct PreselectValue {
  std::size_t start = npos;  // in the section
  std::string_view text;
};
PreselectValue ValueAfter(std::string_view section, char letter, std::size_t from, std::size_t skip) {
  PreselectValue value;
  if (from == npos || from > section.size()) return value;
  const std::size_t at = section.find(letter, from);
  if (at == npos || at + skip > section.size()) return value;
  value.start = at + skip;
  const std::string_view rest = section.substr(value.start);
  value.text = rest.substr(0, rest.find_first_of(kLineEnds));
  return value;
}

constexpr std::string_view kNoProgram = "None";
constexpr std::string_view kSixBlanks = "      ";

}  // namespace

void Replies::DecodePreselects(const DecodeTarget& target, std::string_view reply) {
  if (reply.find('?') != npos) return;
  const int device = target.device.position;
  Screens& screens = screens_;
  const std::array<Section, 3> sections = CutSections(reply, " 2", " 3");

  for (int k = 0; k < 3; ++k) {
    const Section& section = sections[k];
    if (!section.present) continue;
    const int b = 6 * k;
    auto field = [&](int offset) -> ScreenField& { return screens.Preselect(device, b + offset); };

    if (section.text.find(kNoProgram) != npos) {
      if (field(1).value == kSixBlanks) {
        for (int f = 1; f <= 5; ++f) field(f).drawn = 1;
      } else {
        constexpr std::string_view kBlanks[6] = {"", kSixBlanks, kSixBlanks, "   ", "  ", "  "};
        for (int f = 1; f <= 5; ++f) {
          CopyFieldText(field(f), kBlanks[f]);
          field(f).drawn = 0;
        }
      }
      continue;
    }

    // The section lists UCF, DCF, UCA and DCA, one per line, each label
    // followed by one separator and the value.
    const PreselectValue ucf = ValueAfter(section.text, 'F', 0, 2);
    const PreselectValue dcf = ValueAfter(section.text, 'F', ucf.start, 2);
    const PreselectValue uca = ValueAfter(section.text, 'C', dcf.start, 3);
    const PreselectValue dca = ValueAfter(section.text, 'C', uca.start, 3);

    if (!ucf.text.empty()) SetFieldText(field(1), ucf.text);
    if (!dcf.text.empty()) SetFieldText(field(2), dcf.text);
    const std::pair<const PreselectValue*, int> attenuations[] = {{&uca, 4}, {&dca, 5}};
    for (const auto& [value, offset] : attenuations) {
      if (value->text.empty()) continue;
      if (value->text.size() != 1) {
        SetFieldText(field(offset), value->text);
        continue;
      }
      // A one-character attenuation is shown with a blank after it; it is
      // compared unpadded, so it is drawn again on every reply.
      ScreenField& attenuation = field(offset);
      if (attenuation.value == value->text) {
        attenuation.drawn = 1;
      } else {
        BoundedText<3> padded(value->text);
        padded.Append(' ');
        if (CopyFieldText(attenuation, padded.view())) attenuation.drawn = 0;
      }
    }
  }
}

void Replies::DecodeStoredPrograms(const DecodeTarget& target, std::string_view reply) {
  if (reply.find('?') != npos) return;
  const int unit = target.device.position == kUnitA ? 0 : 1;
  const std::array<Section, 3> sections = CutSections(WithoutHead(reply), "2", "3");
  for (int k = 0; k < 3; ++k) {
    if (!sections[k].present) continue;
    screens_.RecordPreselectProgrammed(unit, k, sections[k].text.find('N') == npos);
  }
}

}  // namespace trv
