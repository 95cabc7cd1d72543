/*
 * Chooses the reply for a request through a fixed run of checks: method, body, path, then whether
 * a snapshot exists. The page, its font and the fault history are answered without a snapshot;
 * metrics, status, picture and event stream need one. Most replies carry their body, while the
 * fault history hands over a producer and the event stream only sets a flag, and the server feeds
 * both. NeedsSnapshot() is also called by the server beforehand, to decide whether to wait for a
 * fresh snapshot.
 */
#include "http/http_routes.h"

#include "faultlog/fault_history.h"
#include "http/documents.h"
#include "http/screen_cells.h"
#include "http/screen_page.h"
#include "platform/picture/png_writer.h"

namespace trv {

namespace {

constexpr const char* kJson = "application/json";
constexpr const char* kText = "text/plain; charset=utf-8";

HttpReply Plain(int status, std::string text) {
  HttpReply reply;
  reply.status = status;
  reply.contentType = kText;
  reply.body = std::move(text) + "\n";
  return reply;
}

// The status stays at its default of 200, so this is for successful replies; refusals go through
// Plain().
HttpReply Document(std::string contentType, std::string body, std::string cacheControl = "no-store") {
  HttpReply reply;
  reply.contentType = std::move(contentType);
  reply.body = std::move(body);
  reply.cacheControl = std::move(cacheControl);
  return reply;
}

// The fault history's output for the request. The reader is the one
// trv_lk70 --faults runs, with the same selection rules.
HttpReply FaultHistoryReply(const HttpRequest& request, const HttpSite& site) {
  FaultHistoryRequest history;
  history.folder = site.dataDir;
  std::string format, problem;
  // The query is checked before the stream is set up, so a bad parameter still gets a proper 400
  // instead of a reply that breaks off.
  if (!ReadFaultQuery(request.query, history, format, problem)) return Plain(400, problem);
  const char* type = format == "csv" ? "text/csv; charset=utf-8" : format == "jsonl" ? "application/jsonl" : kJson;
  HttpReply reply = Document(type, "");
  // Written as it is read: constant memory however long the history.
  reply.stream = [history](const StreamedBody::Sink& sink) {
    // The lambda holds its own copy of history, because it runs on another thread and may outlive
    // this call and its request.
    const FaultHistoryOutcome outcome = WriteFaultHistory(history, sink);
    if (outcome.status == 0) return std::string();
    // An empty text means success to the server, so a failure without a message must be given one
    // here.
    return outcome.err.empty() ? std::string("the fault history cannot be read") : outcome.err;
  };
  return reply;
}

}  // namespace

const std::vector<std::pair<std::string, std::string>>& CommonHeaders() {
  // Built once, on the first call, and then shared by the serving threads. The policy's 'self'
  // lets the page load /screen.js and /screen.css from this server but blocks inline scripts and
  // styles, so these must stay separate documents.
  static const std::vector<std::pair<std::string, std::string>> headers{
      {"X-Content-Type-Options", "nosniff"},
      {"Content-Security-Policy",
       "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; img-src 'self'; "
       "base-uri 'none'; form-action 'none'; frame-ancestors 'none'"},
      {"Referrer-Policy", "no-referrer"},
      {"X-Frame-Options", "DENY"},
  };
  return headers;
}

// Parameters are read in the order given and the first bad one ends the reading, so request may be
// partly filled when this returns false.
bool ReadFaultQuery(const std::vector<std::pair<std::string, std::string>>& query, FaultHistoryRequest& request,
                    std::string& format, std::string& problem) {
  format = "json";
  bool seen[4] = {};
  for (const auto& [name, value] : query) {
    // The number doubles as the index into seen, so a new parameter needs a larger array too, and
    // -1 must be refused before seen is touched.
    const int k = name == "since" ? 0 : name == "until" ? 1 : name == "device" ? 2 : name == "format" ? 3 : -1;
    if (k < 0) {
      problem = "unknown parameter '" + name + "' (since, until, device, format)";
      return false;
    }
    if (seen[k]) {
      problem = "parameter '" + name + "' given twice";
      return false;
    }
    seen[k] = true;
    std::string error;
    bool ok = true;
    // The flag tells the two ends of the range apart: false for since, true for until.
    if (k == 0) ok = ReadHistoryDate(value, false, request, error);
    if (k == 1) ok = ReadHistoryDate(value, true, request, error);
    if (k == 2) ok = ReadHistoryDevice(value, request, error);
    if (k == 3) {
      // The aligned text is for a terminal; documents come as JSON or CSV.
      if (value != "json" && value != "jsonl" && value != "csv") {
        problem = "format takes json, jsonl or csv, not '" + value + "'";
        return false;
      }
      ok = ReadHistoryFormat(value, request, error);
      format = value;
    }
    if (!ok) {
      problem = name + ": " + error;
      return false;
    }
  }
  return true;
}

// Repeats the method and body checks of Respond(), so that a request due to be refused does not
// wait for the console. The paths must match the snapshot branches there: one missing here ends as
// 404, and one listed here without a branch of its own would be answered as the event stream.
bool NeedsSnapshot(const HttpRequest& request) {
  if ((request.method != "GET" && request.method != "HEAD") || request.hasBody) return false;
  const std::string& path = request.path;
  return path == "/metrics" || path == "/api/v1/status" || path == "/screen.png" || path == "/screen/events";
}

HttpReply Respond(const HttpRequest& request, const std::shared_ptr<const StationSnapshot>& snapshot,
                  const HttpSite& site) {
  if (request.method != "GET" && request.method != "HEAD") {
    HttpReply reply = Plain(405, "only GET and HEAD: this server is read-only");
    // HTTP requires a 405 reply to name the allowed methods in this header.
    reply.headers.emplace_back("Allow", "GET, HEAD");
    return reply;
  }
  if (request.hasBody) return Plain(413, "a request to this server carries no body");
  const std::string& path = request.path;
  // With "no-cache" a browser may keep its copy but must ask again before using it, so a changed
  // page is picked up.
  if (path == "/") return Document("text/html; charset=utf-8", kScreenPageHtml, "no-cache");
  if (path == "/screen.js") return Document("text/javascript; charset=utf-8", kScreenPageScript, "no-cache");
  if (path == "/screen.css") return Document("text/css; charset=utf-8", kScreenPageStyle, "no-cache");
  if (path == "/screen/font") return Document(kJson, FontJson(site.font.get()), "no-cache");
  if (path == "/api/v1/faults") return FaultHistoryReply(request, site);
  if (!NeedsSnapshot(request))
    return Plain(404, "no such page: see / , /metrics, /api/v1/status and /api/v1/faults");
  // The pointer is null until the console has published once; the branches below dereference it
  // without a further check.
  if (!snapshot) return Plain(503, "the console has published nothing yet");
  if (path == "/metrics") return Document("text/plain; version=0.0.4; charset=utf-8", MetricsText(*snapshot, site.version));
  if (path == "/api/v1/status") return Document(kJson, StatusJson(*snapshot, site.version));
  if (path == "/screen.png") {
    std::string png;
    if (!EncodeScreenPng(*snapshot->screen, site.font.get(), png)) return Plain(500, "the picture could not be made");
    return Document("image/png", std::move(png));
  }
  // Only /screen/events is left at this point. The body stays empty, and the server may still turn
  // the reply into a 503 when it has too many readers.
  HttpReply reply = Document("text/event-stream", "");
  reply.events = true;
  return reply;
}

}  // namespace trv
