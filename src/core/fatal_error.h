// FatalError: a file error that ends the program with exit status 1.
//
// It is thrown rather than calling exit() so that the terminal is restored
// on the way out and tests can observe it; main() writes "ERROR: %s\n" to
// the standard error stream and exits with status 1.
#pragma once

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace trv {

class FatalErrorExit : public std::runtime_error {
 public:
  explicit FatalErrorExit(const std::string& message) : std::runtime_error(message) {}
};

[[noreturn]] inline void FatalError(const std::string& message) { throw FatalErrorExit(message); }

// A data file's error: the message, then the file's path and the system's
// reason, so that the operator knows which file and why.
inline std::string FileErrorText(const std::string& message, const std::filesystem::path& path, int error) {
  return message + ": " + path.string() + ": " + std::strerror(error != 0 ? error : EIO);
}

[[noreturn]] inline void FileError(const std::string& message, const std::filesystem::path& path,
                                   int error) {
  FatalError(FileErrorText(message, path, error));
}

}  // namespace trv
