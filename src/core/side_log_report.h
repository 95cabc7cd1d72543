// The side logs (the terminal session's, the line's black box) are aids:
// monitoring never waits for them. When one's writes begin to fail (a full
// disk) the operator still learns why, on row 30 and in the system log, and
// learns again when it takes up.
#pragma once

#include <filesystem>
#include <string>

#include "core/log_file.h"

namespace trv {

class SystemLog;

// After a write to file: if its failure changed, the system log (nullptr:
// none) says so (the variable naming it, the path, the reason) and notice
// becomes row 30's text while it fails ("SESSION LOG NOT WRITTEN ...": what
// names the log), empty once writes go through again.
void ReportSideLogChange(SystemLog* systemLog, LogFile& file, const char* variable,
                         const std::filesystem::path& path, const char* what, std::string& notice);

// The line a side log gets when it takes up after lost writes, for its
// reader: how many and why.
std::string LostWritesText(const LogFile& file);

}  // namespace trv
