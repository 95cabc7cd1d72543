// Fuzz target: arbitrary contents of trv_lk.flt are read into the list and
// written out again. Every record must fit its fields; the text written,
// read again, must give the very same records; how the file is cut into
// blocks while reading must not matter; and ending an unended last line
// must not change what it reads as.
//
// The first input byte chooses where the reading blocks end; the rest is
// the file. Everything stays in memory: the loader reads the file through
// the same parser, block by block.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "faultlog/fault_file_parser.h"
#include "faultlog/fault_list.h"

namespace {

using namespace trv;

void Check(bool ok) {
  if (!ok) std::abort();
}

bool SameRecords(const FaultList& a, const FaultList& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a.LineAt(i) != b.LineAt(i)) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::size_t blockSize = 1 + data[0] % 97;
  const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);

  // The lists live for the whole run, as the console's does; clear() is the
  // cheap reset.
  static FaultList whole, inBlocks, again;
  whole.clear();
  inBlocks.clear();
  again.clear();

  FaultFileParser wholeParser(whole);
  wholeParser.Feed(file);
  const std::string owed(wholeParser.Finish());
  Check(owed.empty() == (file.empty() || file.back() == '\n'));

  FaultFileParser blockParser(inBlocks);
  for (std::size_t at = 0; at < file.size(); at += blockSize) blockParser.Feed(file.substr(at, blockSize));
  Check(blockParser.Finish() == owed);
  Check(SameRecords(whole, inBlocks));

  // The line end an append puts first changes none of the records.
  static FaultList ended;
  ended.clear();
  FaultFileParser endedParser(ended);
  endedParser.Feed(file);
  endedParser.Feed(owed);
  Check(endedParser.Finish().empty());
  Check(SameRecords(whole, ended));

  for (const FaultRecord& r : whole)
    Check(r.date.size() <= 8 && r.time.size() <= 8 && r.equipment.size() <= 7 && r.faultText.size() <= 33);

  std::string written;
  AppendFileText(whole.TakeSnapshot(), 0, whole.size(), written);
  FaultFileParser againParser(again);
  againParser.Feed(written);
  Check(againParser.Finish().empty());
  Check(SameRecords(whole, again));
  return 0;
}
