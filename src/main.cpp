// TRV_LK70: the program's entry. It takes no arguments.
#include <cstdio>

int main() {
  std::puts("TRV_LK70 console: not built yet");
  return 0;
}
