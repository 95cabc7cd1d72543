// What the station reads of the console: the rooms below it, read-only,
// and the few facts of the rooms above them as questions. Handed in by
// whoever builds the console, so that publishing needs no console.
#pragma once

#include <functional>
#include <string_view>

namespace trv {

class Devices;
class Faults;
class Screen;
class Screens;
struct Settings;

struct StationSources {
  const Settings& settings;
  const Devices& devices;
  const Screens& screens;
  const Faults& faults;
  // The platform's screen model, copied into the snapshot.
  const Screen& screen;
  // The id of the screen shown (a new one starts the poll cycle afresh).
  std::function<int()> shownScreen;
  // Whether the console only monitors (no commands go out).
  std::function<bool()> monitorOnly;
  // The operator's command as it went out.
  std::function<std::string_view()> commandFrame;
};

}  // namespace trv
