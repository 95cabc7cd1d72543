// The PC keyboard as the console reads it: a non-blocking test for a waiting
// key and an unbuffered read that gives an ordinary key as one byte and an
// extended key (function keys, cursor keys, Alt combinations) as a 0 byte
// followed, on the next read, by the PC scan code.
#pragma once

#include <cstddef>
#include <cstdint>

namespace trv {

// PC scan codes of the extended keys the console uses.
namespace scan {
constexpr int F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63, F6 = 64, F7 = 65,
              F8 = 66, F9 = 67, F10 = 68;
constexpr int Home = 71, Up = 72, PageUp = 73, Left = 75, Right = 77,
              End = 79, Down = 80, PageDown = 81, Insert = 82, Delete = 83;
constexpr int AltQ = 16, AltW = 17, AltE = 18, AltR = 19, AltT = 20, AltY = 21,
              AltU = 22, AltI = 23, AltO = 24, AltP = 25, AltA = 30, AltS = 31,
              AltD = 32, AltF = 33, AltG = 34, AltH = 35, AltJ = 36, AltK = 37,
              AltL = 38, AltZ = 44, AltX = 45, AltC = 46, AltV = 47, AltB = 48,
              AltN = 49, AltM = 50;
// Alt+1 .. Alt+9 are 120 .. 128, Alt+0 is 129.
constexpr int Alt1 = 120, Alt0 = 129;
}  // namespace scan

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // True when a keystroke (or the scan code of one already begun) is waiting.
  virtual bool KeyWaiting() = 0;
  // Next byte of the keystroke stream: a key byte, or 0 then the scan code.
  // Only called when KeyWaiting() is true; returns -1 if nothing is there.
  virtual int ReadKey() = 0;
  // The byte `offset` places ahead in the keystroke stream, left there for
  // ReadKey(); -1 when the stream holds no such byte yet. The console looks
  // at a key before taking it, to tell a key that can be taken while the
  // line is busy from one that must wait for it.
  virtual int PeekKey(std::size_t offset) = 0;
  // The terminal has gone (hung up): no key will ever come.
  virtual bool Gone() const { return false; }
  // Descriptor to wait on for keys (-1 for test doubles).
  virtual int Fd() const { return -1; }
  // Takes what the keyboard device has delivered into the key queue; called
  // before every wait so that keys typed while the program is not reading
  // them do not keep the descriptor ready.
  virtual void Collect() {}
  // Monotonic time by which a wait must return so that a held keystroke (a
  // lone Esc) can be delivered; INT64_MAX when none is held.
  virtual int64_t PendingDeadlineNs() const { return INT64_MAX; }
};

}  // namespace trv
