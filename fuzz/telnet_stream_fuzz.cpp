// Fuzz target: arbitrary bytes from a network serial server go through the
// telnet/COM-PORT-OPTION client. However the stream is cut into reads, the
// line's data and the answers must come out the same, the data can only be
// shorter than what came, and the answers stay bounded (no request loops).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/serial/telnet_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace trv;
  if (size < 1) return 0;
  const std::size_t cut = data[0] % size;
  const uint8_t* stream = data + 1;
  const std::size_t length = size - 1;

  TelnetProtocol whole;
  whole.Start();
  whole.TakeOutput();
  std::string wholeData;
  whole.Receive(stream, length, wholeData);
  const std::string wholeOut = whole.TakeOutput();

  TelnetProtocol pieces;
  pieces.Start();
  pieces.TakeOutput();
  std::string piecesData;
  const std::size_t first = cut < length ? cut : length;
  pieces.Receive(stream, first, piecesData);
  pieces.Receive(stream + first, length - first, piecesData);
  const std::string piecesOut = pieces.TakeOutput();

  if (wholeData != piecesData || wholeOut != piecesOut) std::abort();
  if (wholeData.size() > length) std::abort();
  // Only a request is answered, never an answer: every 3-byte request gets
  // at most a 3-byte answer, plus the line settings (6 commands, 52 bytes)
  // when it turns COM-PORT-OPTION on.
  if (wholeOut.size() > (length / 3) * (3 + 52)) std::abort();
  return 0;
}
