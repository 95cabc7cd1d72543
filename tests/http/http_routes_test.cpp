// What the server answers a request, before any library carries it: only
// GET and HEAD, no body, known paths; the fault history's query read by the
// same rules as trv_lk70 --faults.
#include <gtest/gtest.h>

#include "faultlog/fault_history.h"
#include "http/http_address.h"
#include "http/http_routes.h"
#include "support/files.h"
#include "support/rig.h"

namespace trv::testing {
namespace {

// The snapshot gets a default Screen, so a route that draws from it has one to read. Nothing else
// is filled in.
std::shared_ptr<const StationSnapshot> SomeSnapshot() {
  auto s = std::make_shared<StationSnapshot>();
  s->screen = std::make_shared<const Screen>();
  return s;
}

// Hands Respond a query already split into names and values, so neither a socket nor the decoding
// of a URL takes part.
HttpReply Get(const std::string& path, std::vector<std::pair<std::string, std::string>> query = {},
              const HttpSite& site = HttpSite{}) {
  HttpRequest request;
  request.method = "GET";
  request.path = path;
  request.query = std::move(query);
  return Respond(request, SomeSnapshot(), site);
}

TEST(HttpRoutes, ReadOnlyMethodsWithoutBodiesOnKnownPaths) {
  struct Case {
    const char* method;
    const char* path;
    bool body;
    int status;
  };
  // The POST, PUT and DELETE rows use paths that exist, so 405 comes from the method alone, and
  // the 413 row is a permitted GET that differs only by its body. A path is not resolved before it
  // is looked up: "/../metrics" is unknown although "/metrics" exists, and an empty path does not
  // stand for "/".
  const Case cases[] = {
      {"GET", "/", false, 200},          {"HEAD", "/metrics", false, 200},
      {"POST", "/metrics", false, 405},  {"PUT", "/", false, 405},
      {"DELETE", "/api/v1/faults", false, 405},
      {"GET", "/metrics", true, 413},    {"GET", "/etc/passwd", false, 404},
      {"GET", "/../metrics", false, 404}, {"GET", "", false, 404},
  };
  for (const Case& c : cases) {
    HttpRequest request;
    request.method = c.method;
    request.path = c.path;
    request.hasBody = c.body;
    const HttpReply reply = Respond(request, SomeSnapshot(), HttpSite{});
    EXPECT_EQ(reply.status, c.status) << c.method << " " << c.path;
    // Refusals are held to this as well as successes.
    EXPECT_FALSE(reply.contentType.empty()) << c.method << " " << c.path;
    EXPECT_FALSE(reply.cacheControl.empty()) << c.method << " " << c.path;
    if (c.status == 405) {
      // The size is asserted first because the next line reads element 0, which would be out of
      // range in an empty list.
      ASSERT_EQ(reply.headers.size(), 1u);
      EXPECT_EQ(reply.headers[0].second, "GET, HEAD");
    }
  }
}

TEST(HttpRoutes, NothingPublishedYetIsUnavailableNotAnError) {
  HttpRequest request;
  request.method = "GET";
  request.path = "/metrics";
  // A null snapshot stands for a station that has not published yet. The metrics need its data and
  // answer 503, while the page at "/" is served without it.
  EXPECT_EQ(Respond(request, nullptr, HttpSite{}).status, 503);
  request.path = "/";
  EXPECT_EQ(Respond(request, nullptr, HttpSite{}).status, 200);
}

TEST(HttpRoutes, FaultQueryRefusesWhatTheHistoryReaderWouldNot) {
  // The rows cover a date that is no date, a month 13, an unknown device, two formats not offered
  // here, an unknown parameter and a repeated one. The repeated device is refused, so neither
  // value silently wins over the other.
  const std::vector<std::vector<std::pair<std::string, std::string>>> refused = {
      {{"since", "yesterday"}},
      {{"until", "1996-13-01"}},
      {{"device", "Unit C"}},
      {{"format", "text"}},
      {{"format", "xml"}},
      {{"limit", "10"}},
      {{"device", "A"}, {"device", "B"}},
  };
  for (const auto& query : refused) {
    const HttpReply reply = Get("/api/v1/faults", query);
    EXPECT_EQ(reply.status, 400) << query[0].first << "=" << query[0].second;
    // The reply has to name the parameter at fault, so the caller can tell which part of the query
    // to change.
    EXPECT_NE(reply.body.find(query[0].first), std::string::npos) << reply.body;
  }
}

TEST(HttpRoutes, FaultHistoryIsTheOneTheCommandLinePrints) {
  TempDir dir;
  WriteFile(dir.path() / "trv_lk.flt",
            "03/05/96\t14:07:09\tUnit B\tHPA:  High Power Amplifier fault\r\n"
            "03/06/96\t08:00:00\tQBX\tXVA:  Supply A fault\r\n"
            "03/07/96\t09:30:00\tUnit B\tLNA:  Low Noise Amplifier fault\r\n");
  HttpSite site;
  site.dataDir = dir.path();
  // Each filter removes a different record: the device drops the QBX line and the date drops the
  // HPA line of 5 March. Only the LNA line of 7 March passes both.
  const std::vector<std::pair<std::string, std::string>> query = {
      {"device", "Unit B"}, {"since", "1996-03-06"}, {"format", "csv"}};
  const HttpReply reply = Get("/api/v1/faults", query, site);
  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_EQ(reply.contentType, "text/csv; charset=utf-8");
  // The history is written as it is read, not gathered first.
  ASSERT_TRUE(reply.stream);
  std::string body;
  EXPECT_EQ(reply.stream([&body](std::string_view text) {
    body += text;
    return true;
  }),
            "");

  // Builds the same request by way of the separate readers. They are asserted, because a filter
  // that was not set would make the comparison below meaningless.
  FaultHistoryRequest same;
  same.folder = dir.path();
  std::string error;
  ASSERT_TRUE(ReadHistoryDevice("Unit B", same, error));
  ASSERT_TRUE(ReadHistoryDate("1996-03-06", false, same, error));
  ASSERT_TRUE(ReadHistoryFormat("csv", same, error));
  EXPECT_EQ(body, PrintFaultHistory(same).out);
  // Equality alone would also hold if both sides filtered wrongly in the same way, so the records
  // themselves are checked too.
  EXPECT_NE(body.find("LNA"), std::string::npos);
  EXPECT_EQ(body.find("HPA"), std::string::npos);
  EXPECT_EQ(body.find("XVA"), std::string::npos);
}

TEST(HttpAddress, WrittenOutAddressesOnlyLeaveLoopback) {
  struct Case {
    const char* value;
    bool ok;
    const char* text;
    bool loopback;
  };
  const Case cases[] = {
      {"8070", true, "127.0.0.1:8070", true},
      {":8070", true, "127.0.0.1:8070", true},
      {"localhost:8070", true, "127.0.0.1:8070", true},
      {"127.0.0.2:80", true, "127.0.0.2:80", true},
      {"0.0.0.0:8070", true, "0.0.0.0:8070", false},
      {"192.168.1.20:8070", true, "192.168.1.20:8070", false},
      {"[::1]:8070", true, "[::1]:8070", true},
      {"[::]:8070", true, "[::]:8070", false},
      {"::1:8070", false, "", false},
      {"station-pc:8070", false, "", false},
      {"127.0.0.1:0", false, "", false},
      {"127.0.0.1:65536", false, "", false},
      {"127.0.0.1:80x", false, "", false},
      {"", false, "", false},
  };
  for (const Case& c : cases) {
    HttpAddress address;
    std::string problem;
    EXPECT_EQ(ReadHttpAddress(c.value, address, problem), c.ok) << c.value;
    if (!c.ok) {
      EXPECT_FALSE(problem.empty()) << c.value;
      // For a refused value only the result and the presence of a problem text are checked, so the
      // last two columns of those rows are not used.
      continue;
    }
    EXPECT_EQ(address.text, c.text);
    EXPECT_EQ(address.loopback, c.loopback) << c.value;
  }
}

}  // namespace
}  // namespace trv::testing
