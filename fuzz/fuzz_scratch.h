// A scratch folder for a fuzz target's data files: on tmpfs (/dev/shm)
// where there is one, so that no input waits for a disk, and removed when
// the fuzzing process ends.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace trv::fuzz {

inline const std::filesystem::path& ScratchFolder() {
  static const std::filesystem::path dir = [] {
    std::error_code error;
    std::filesystem::path base = "/dev/shm";
    if (!std::filesystem::is_directory(base, error) || access(base.c_str(), W_OK) != 0)
      base = std::filesystem::temp_directory_path();
    std::string templ = (base / "trv_fuzz_XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) abort();
    static const std::string made = templ;
    atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(made, ignored);
    });
    return std::filesystem::path(templ);
  }();
  return dir;
}

}  // namespace trv::fuzz
