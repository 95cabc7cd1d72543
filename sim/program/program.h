// lk70sim as a program: the equipment, its line, its control commands and
// the loop that serves them all.
#pragma once

#include <time.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "control.h"
#include "control_socket.h"
#include "line_endpoint.h"
#include "model.h"
#include "options.h"
#include "scenario.h"
#include "sim_port.h"

namespace lk70sim {

inline int64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

class Program {
 public:
  explicit Program(Options o);
  // Sets everything up, serves until told to end; the exit status.
  int Run();

 private:
  // Starting (program.cpp).
  const Line& FacingLine() { return model_.FacingLine(model_.devices().front()); }
  bool CheckScenario(std::string& error);
  // Where the control commands are read, for the start-up line.
  std::string HelpHint() const;
  std::string OpenLine();
  std::string PortAction(const std::string& action);
  std::string OpenLog(const std::string& path);
  // A real device follows the line settings once the reply that changed
  // them has gone; a pseudo-terminal's settings are the console's business.
  void FollowLineSettings();

  // Serving (event_loop.cpp).
  int Loop();
  void ReadLine();

  Options o_;
  Model model_;
  LineEndpoint line_;
  Controller control_;
  Scenario scenario_;
  std::unique_ptr<SimPort> port_;
  std::unique_ptr<std::ofstream> log_;
  ControlSocket socket_;
  std::string pendingOut_;  // due characters not yet taken by the line
  int64_t dtrUpAtNs_ = 0;   // a device's DTR comes back up after a hang-up
};

}  // namespace lk70sim
