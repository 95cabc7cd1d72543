// What the HTTP server answers, independent of the library that carries
// it: a request in, a reply out. Everything is read-only: GET and HEAD,
// no body, from the latest snapshot and the fault history's files.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "http/streamed_body.h"
#include "platform/picture/psf_font.h"
#include "station/station_snapshot.h"

namespace trv {

struct HttpRequest {
  std::string method;
  std::string path;  // without the query
  std::vector<std::pair<std::string, std::string>> query;  // decoded
  bool hasBody = false;  // a Content-Length above 0 or a Transfer-Encoding
};

struct HttpReply {
  int status = 200;
  std::string contentType;
  std::string cacheControl = "no-store";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // beyond the common ones
  bool events = false;  // the screen's event stream: the server feeds the body
  // A body written as it is read (the fault history), on a thread of its
  // own; the producer gives back why it failed, or an empty text.
  StreamedBody::Producer stream;
};

// What the site is made of, fixed when the server starts.
struct HttpSite {
  std::filesystem::path dataDir = ".";
  std::string version;
  std::shared_ptr<const PsfFont> font;  // null: cells drawn as outlines
};

HttpReply Respond(const HttpRequest& request, const std::shared_ptr<const StationSnapshot>& snapshot,
                  const HttpSite& site);

// Whether the reply to the request is made from a snapshot (and so wants
// one of the console's state as it is now).
bool NeedsSnapshot(const HttpRequest& request);

// Headers every reply carries, whatever its status.
const std::vector<std::pair<std::string, std::string>>& CommonHeaders();

// The query of /api/v1/faults read into a request for the fault history;
// false with the reason when a parameter is unknown or its value is not one
// it takes.
struct FaultHistoryRequest;
bool ReadFaultQuery(const std::vector<std::pair<std::string, std::string>>& query, FaultHistoryRequest& request,
                    std::string& format, std::string& problem);

}  // namespace trv
