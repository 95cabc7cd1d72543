// lk70sim: the equipment simulator on a pseudo-terminal or a serial device.
#include <iostream>

#include "options.h"
#include "program.h"

int main(int argc, char** argv) {
  lk70sim::Options options;
  std::string error;
  if (!lk70sim::ParseOptions(argc, argv, options, error)) {
    std::cerr << "lk70sim: " << error << "\nTry 'lk70sim --help' for more information.\n";
    return 2;
  }
  if (options.help) {
    std::cout << lk70sim::UsageText();
    return 0;
  }
  if (options.version) {
    std::cout << lk70sim::VersionText();
    return 0;
  }
  return lk70sim::Program(std::move(options)).Run();
}
