/*
 * Runs the fault history printer against real log and archive files in a temporary folder and
 * compares the status, output and error text it gives back. Option strings reach the request
 * through ReadHistoryDate, ReadHistoryDevice and ReadHistoryFormat, which return false for a value
 * they refuse; the folder, and in some tests the format, are set directly. PrintFaultHistory then
 * works from that request, so the files and the request must both be in place before a run.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "faultlog/fault_history.h"
#include "support/files.h"
#include "support/rig.h"

namespace trv {
namespace {

using testing::WriteFile;

// The request lives as long as the test, so a format or folder set for one run holds for the next
// until it is changed.
class FaultHistory : public ::testing::Test {
 protected:
  testing::TempDir dir;
  FaultHistoryRequest request;

  void SetUp() override { request.folder = dir.path(); }

  FaultHistoryOutcome Run() { return PrintFaultHistory(request); }

  // The archive holds the oldest records, the log the newer ones.
  void WriteBothFiles() {
    // The times are out of order (1999 before 1970), so the expected output also shows that
    // records keep their file order and are not sorted. The blank before UL must not become part
    // of the code.
    WriteFile(dir.path() / "trv_lk.arc",
              "12/31/99\t23:59:59\tQBX\tXVA:  Input Power Unit A\r\n"
              "01/01/70\t00:00:00\tUnit A\t UL:  Uplink Fault\r\n");
    WriteFile(dir.path() / "trv_lk.flt",
              "03/05/96\t14:07:09\tUnit B\tHPA:  High Power Amplifier fault\r\n"
              "02/29/24\t08:15:00\tUnit A\tLNA:  Low Noise Amplifier fault\r\n"
              "01/02/69\t12:00:00\tQBX\tDLS:  Downlink Switch Ambiguity\r\n"
              "power failure on site\r\n");
  }
};

TEST_F(FaultHistory, ArchiveThenLogOldestFirstWithTheCenturyRule) {
  WriteBothFiles();
  request.format = FaultHistoryFormat::kJson;
  const FaultHistoryOutcome o = Run();
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  // 99 and 70 are of the 1900s, 24 and 69 of the 2000s; a line without tabs
  // (hand-written) keeps its text, cut to the record's date field.
  EXPECT_EQ(o.out,
            "{\"time\":\"1999-12-31T23:59:59\",\"device\":\"QBX\",\"code\":\"XVA\",\"fault\":\"Input Power Unit A\"}\n"
            "{\"time\":\"1970-01-01T00:00:00\",\"device\":\"Unit A\",\"code\":\"UL\",\"fault\":\"Uplink Fault\"}\n"
            "{\"time\":\"1996-03-05T14:07:09\",\"device\":\"Unit B\",\"code\":\"HPA\","
            "\"fault\":\"High Power Amplifier fault\"}\n"
            "{\"time\":\"2024-02-29T08:15:00\",\"device\":\"Unit A\",\"code\":\"LNA\","
            "\"fault\":\"Low Noise Amplifier fault\"}\n"
            "{\"time\":\"2069-01-02T12:00:00\",\"device\":\"QBX\",\"code\":\"DLS\","
            "\"fault\":\"Downlink Switch Ambiguity\"}\n"
            "{\"time\":\"power fa\",\"device\":\"\",\"code\":\"\",\"fault\":\"\"}\n");
}

TEST_F(FaultHistory, FiltersByDateAndDevice) {
  WriteBothFiles();
  // A null leaves that option out. The codes are in output order, and the line without a date is
  // in none of the lists: a date bound or a device drops it.
  const struct {
    const char* since;
    const char* until;
    const char* device;
    std::vector<std::string> codes;
  } cases[] = {
      {"1996-03-05", nullptr, nullptr, {"XVA", "HPA", "LNA", "DLS"}},
      {"1996-03-05T14:07:10", nullptr, nullptr, {"XVA", "LNA", "DLS"}},
      {nullptr, "1996-03-05", nullptr, {"UL", "HPA"}},  // the whole day
      {nullptr, "1996-03-05T14:07", nullptr, {"UL", "HPA"}},  // the whole minute
      {nullptr, "1996-03-05T14:07:08", nullptr, {"UL"}},
      {"2000-01-01", "2030-12-31", nullptr, {"LNA"}},
      {nullptr, nullptr, "unit a", {"UL", "LNA"}},
      {nullptr, nullptr, "qbx", {"XVA", "DLS"}},
      {"1990-01-01", nullptr, "B", {"HPA"}},
  };
  for (const auto& k : cases) {
    // A fresh request for each case, or a bound left from the case before would narrow this one
    // too.
    FaultHistoryRequest r;
    r.folder = dir.path();
    r.format = FaultHistoryFormat::kCsv;
    std::string error;
    if (k.since != nullptr) {
      ASSERT_TRUE(ReadHistoryDate(k.since, false, r, error)) << error;
    }
    if (k.until != nullptr) {
      // The true marks the end of the range: a value that stops at the day or minute takes in all
      // of it, so 14:07 still admits the record at 14:07:09.
      ASSERT_TRUE(ReadHistoryDate(k.until, true, r, error)) << error;
    }
    if (k.device != nullptr) {
      ASSERT_TRUE(ReadHistoryDevice(k.device, r, error)) << error;
    }
    const std::string out = PrintFaultHistory(r).out;
    std::vector<std::string> codes;
    // Starts behind the header row and steps from one CRLF to the next. Every row has to end in
    // CRLF, because npos + 2 wraps round to 1.
    for (std::size_t pos = out.find("\r\n") + 2; pos < out.size(); pos = out.find("\r\n", pos) + 2) {
      const std::size_t first = out.find(',', pos);
      const std::size_t second = out.find(',', first + 1);
      // The code is the third field. In "1996-03-05T14:07:09,Unit B,HPA," the commas are at 19, 26
      // and 30, which gives 3 characters from 27. This holds while no field before it contains a
      // comma.
      codes.push_back(out.substr(second + 1, out.find(',', second + 1) - second - 1));
    }
    EXPECT_EQ(codes, k.codes) << (k.since ? k.since : "-") << " " << (k.until ? k.until : "-") << " "
                              << (k.device ? k.device : "-");
  }
}

TEST_F(FaultHistory, OptionValuesThatAreNotDatesOrDevicesAreRefused) {
  std::string error;
  // In turn: missing zero padding, month 13, hour 25, the log's own slashed form, and a zone
  // suffix.
  for (const char* bad : {"1996-3-5", "1996-13-01", "1996-03-05T25:00", "05/03/96", "1996-03-05T14:07:09Z"}) {
    EXPECT_FALSE(ReadHistoryDate(bad, false, request, error)) << bad;
    EXPECT_NE(error.find(bad), std::string::npos);
  }
  EXPECT_FALSE(ReadHistoryDevice("Unit C", request, error));
  EXPECT_FALSE(ReadHistoryFormat("xml", request, error));
}

TEST_F(FaultHistory, AlignedTextAndCsvQuoting) {
  WriteFile(dir.path() / "trv_lk.flt",
            "03/05/96\t14:07:09\tUnit B\tHPA:  High Power Amplifier fault\r\n"
            "03/06/96\t09:00:00\tQBX\tnote: \"fan, left\"\r\n");
  // No format has been set yet, so this is also the check that aligned text is the default.
  EXPECT_EQ(Run().out,
            "TIME                 DEVICE  CODE  FAULT\n"
            "1996-03-05T14:07:09  Unit B  HPA   High Power Amplifier fault\n"
            "1996-03-06T09:00:00  QBX     note  \"fan, left\"\n");
  request.format = FaultHistoryFormat::kCsv;
  // The fault text holds a comma and quotes, so the field is quoted and each inner quote doubled,
  // which makes three in a row at both ends.
  EXPECT_EQ(Run().out,
            "time,device,code,fault\r\n"
            "1996-03-05T14:07:09,Unit B,HPA,High Power Amplifier fault\r\n"
            "1996-03-06T09:00:00,QBX,note,\"\"\"fan, left\"\"\"\r\n");
}

TEST_F(FaultHistory, NoRecordsPrintNothing) {
  for (const char* format : {"text", "csv", "json"}) {
    std::string error;
    ASSERT_TRUE(ReadHistoryFormat(format, request, error));
    // Not even the text or CSV header may appear when there are no records.
    EXPECT_EQ(Run().out, "") << "no files, " << format;
    WriteFile(dir.path() / "trv_lk.flt", "");
    const FaultHistoryOutcome o = Run();
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "") << "an empty log, " << format;
    // Takes the empty log away so that the next format starts with no file again.
    unlink((dir.path() / "trv_lk.flt").c_str());
  }
}

TEST_F(FaultHistory, AFileThatCannotBeReadIsNamed) {
  WriteFile(dir.path() / "trv_lk.flt", "03/05/96\t14:07:09\tUnit B\tHPA:  High Power Amplifier fault\r\n");
  // A folder in the archive's place makes it unreadable even for root. The log beside it is good,
  // yet nothing of it may be printed: the output is all or nothing.
  mkdir((dir.path() / "trv_lk.arc").c_str(), 0755);
  FaultHistoryOutcome o = Run();
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_NE(o.err.find("trv_lk.arc"), std::string::npos) << o.err;
  rmdir((dir.path() / "trv_lk.arc").c_str());

  // The link's target is an ordinary readable file, so the failure must come from the archive
  // being a link.
  symlink("/etc/passwd", (dir.path() / "trv_lk.arc").c_str());
  o = Run();
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("trv_lk.arc"), std::string::npos) << o.err;
  unlink((dir.path() / "trv_lk.arc").c_str());

  request.folder = dir.path() / "no such folder";
  o = Run();
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("no such folder"), std::string::npos) << o.err;
  request.folder = dir.path();

  // Root reads a file whatever its mode, so the check would fail there for no fault of the
  // printer.
  if (geteuid() != 0) {
    chmod((dir.path() / "trv_lk.flt").c_str(), 0);
    o = Run();
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("trv_lk.flt"), std::string::npos) << o.err;
  }
}

TEST_F(FaultHistory, ALastLineWithoutItsLineEndIsARecordAsTheConsoleReadsIt) {
  WriteFile(dir.path() / "trv_lk.flt",
            "03/05/96\t14:07:09\tUnit B\tHPA:  High Power Amplifier fault\r\n"
            "03/05/96\t14:07:10\tUnit B\tLNA:  Low Noise Amplifier fault");
  request.format = FaultHistoryFormat::kJson;
  const std::string out = Run().out;
  // Both codes must be found: HPA shows that the unfinished last line does not cost the record
  // before it.
  EXPECT_NE(out.find("HPA"), std::string::npos);
  EXPECT_NE(out.find("LNA"), std::string::npos);
}

}  // namespace
}  // namespace trv
