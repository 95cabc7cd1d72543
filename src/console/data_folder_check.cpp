// Before anything else, the console makes sure it can write its data files
// where it runs: a folder that cannot be written would otherwise be found
// only at the first fault, long after the operator has walked away.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "console/console.h"
#include "core/data_file.h"
#include "core/fatal_error.h"

namespace trv {

void Core::CheckDataFolder() {
  const std::filesystem::path& dir = c_.platform.dataDir;
  // A real file, as the saves make them: access() alone would miss a
  // read-only mount seen through a writable-looking folder or a full disk
  // without a single free inode.
  std::string probe = TemporaryNameStem(dir / "write-check") + "XXXXXX";
  const int fd = mkstemp(probe.data());
  if (fd >= 0) {
    ::close(fd);
    ::unlink(probe.c_str());
    return;
  }
  const int error = errno;
  std::error_code ec;
  std::filesystem::path shown = std::filesystem::absolute(dir, ec);
  if (ec) shown = dir;
  shown = shown.lexically_normal();
  if (shown.has_parent_path() && shown.filename().empty()) shown = shown.parent_path();  // "dir/"
  FatalError("Cannot write the data files (trv_lk.ini, trv_lk.flt, trv_lk.key) in " +
             shown.string() + ": " + std::strerror(error));
}

}  // namespace trv
