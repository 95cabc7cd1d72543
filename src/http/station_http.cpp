// The station's HTTP server: the address read, the site put together, and
// the server started over the board only once the address is one.
#include "http/station_http.h"

#include <optional>
#include <utility>

#include "http/http_address.h"
#include "http/http_server.h"
#include "platform/picture/psf_font.h"

namespace trv {

HttpStarter StationHttpStarter(const std::filesystem::path& dataDir, const std::string& version) {
  HttpStarter starter;
  starter.start = [&dataDir, version](const char* value,
                                      const std::function<std::shared_ptr<SnapshotBoard>()>& openBoard) {
    HttpStarter::Outcome outcome;
    HttpAddress address;
    if (!ReadHttpAddress(value, address, outcome.problem)) {
      outcome.addressRefused = true;
      return outcome;
    }
    HttpSite site;
    site.dataDir = dataDir;  // as it is when the server starts
    site.version = version;
    if (std::optional<PsfFont> font = PsfFont::Load(kDefaultFontPath))
      site.font = std::make_shared<const PsfFont>(*font);
    std::shared_ptr<SnapshotBoard> board = openBoard();
    outcome.server = StartHttpServer(address, site, board, HttpLimits{}, outcome.problem);
    outcome.address = address.text;
    outcome.loopback = address.loopback;
    return outcome;
  };
  return starter;
}

}  // namespace trv
