// How the station's board is served over HTTP: the starter the console
// hands the station.
#pragma once

#include <filesystem>
#include <string>

#include "station/station.h"

namespace trv {

// Serves the data files of dataDir (the fault history; it must outlive
// the starter) and names the program as version.
HttpStarter StationHttpStarter(const std::filesystem::path& dataDir, const std::string& version);

}  // namespace trv
