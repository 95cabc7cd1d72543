// A body written as it is read: a slow client holds the producer back, a
// client gone stops it, and a failure is never taken for a whole document.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "http/streamed_body.h"

namespace trv::testing {
namespace {

using namespace std::chrono_literals;

TEST(StreamedBody, ASlowReaderHoldsTheProducerBack) {
  std::atomic<std::size_t> produced{0};
  const std::string chunk(64 * 1024, 'x');
  auto body = StreamedBody::Start([&](const StreamedBody::Sink& sink) {
    for (int i = 0; i < 2000; ++i) {  // 128 MB if nothing held it back
      if (!sink(chunk)) return std::string("reader gone");
      produced += chunk.size();
    }
    return std::string();
  });
  ASSERT_TRUE(body);
  char buffer[4096];
  std::size_t read = 0;
  for (int i = 0; i < 20; ++i) {
    const ssize_t n = body->Read(buffer, sizeof buffer);
    ASSERT_GT(n, 0);
    read += static_cast<std::size_t>(n);
    std::this_thread::sleep_for(5ms);
  }
  // What stands between them is the socket pair's buffer, not the history.
  EXPECT_LT(produced.load(), read + 8u * 1024 * 1024);
  // The client goes away: the producer stops, and the body is let go.
  body.reset();
  EXPECT_LT(produced.load(), 2000u * chunk.size());
}

TEST(StreamedBody, EndsWholeOrCutAndAFailureAtOnceIsSaid) {
  struct Case {
    const char* name;
    const char* text;    // written before the end
    const char* failure; // given back at the end
    bool failedAtOnce;
    ssize_t last;        // what Read gives at the end
  };
  const Case cases[] = {
      {"whole", "a,b\r\n", "", false, 0},
      {"cut midway", "a,b\r\n", "trv_lk70: cannot read trv_lk.flt", false, -1},
      {"nothing and a failure", "", "trv_lk70: cannot read the folder", true, -1},
      {"nothing at all", "", "", false, 0},
  };
  for (const Case& c : cases) {
    auto body = StreamedBody::Start([&c](const StreamedBody::Sink& sink) {
      if (*c.text != '\0') sink(c.text);
      return std::string(c.failure);
    });
    ASSERT_TRUE(body) << c.name;
    std::string why;
    EXPECT_EQ(body->FailedAtOnce(why), c.failedAtOnce) << c.name;
    if (c.failedAtOnce) {
      EXPECT_EQ(why, c.failure) << c.name;
    }
    std::string got;
    char buffer[64];
    ssize_t n;
    while ((n = body->Read(buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<std::size_t>(n));
    EXPECT_EQ(got, c.text) << c.name;
    EXPECT_EQ(n, c.last) << c.name;
  }
}

}  // namespace
}  // namespace trv::testing
