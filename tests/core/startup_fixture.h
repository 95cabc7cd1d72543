// A fresh console at the moment of launch, with helpers for the settings
// file and the operator's answers.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/rig.h"

namespace trv::testing {

class StartUpFixture : public ::testing::Test {
 protected:
  Rig rig;
  Console& c = *rig.console;
  int exitStatus = -1;

  std::filesystem::path IniPath() const { return rig.dir.path() / "trv_lk.ini"; }
  void WriteIni(const std::string& text) {
    std::ofstream out(IniPath(), std::ios::binary);
    out << text;
  }
  std::string ReadIni() const {
    std::ifstream in(IniPath(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Answers typed at once: each followed by Enter.
  void Answer(std::initializer_list<const char*> answers, int64_t atNs = 0) {
    for (const char* a : answers) rig.keyboard.Type(std::string(a) + "\r", atNs);
  }
  // "n" to the first question, the six dialogue answers, the key at the end.
  void DialogueAnswers(const char* const (&answers)[6]) {
    Answer({"n"});
    for (const char* a : answers) Answer({a});
    rig.keyboard.Type(" ");
  }
  bool Launch() { return c.core.StartUp(exitStatus); }
  double Seconds() { return static_cast<double>(rig.clock.MonotonicNs()) / 1e9; }
};

}  // namespace trv::testing
