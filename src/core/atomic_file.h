// Writing a data file so that a crash, a kill or a full disk in the middle
// never leaves a half-written file: the text goes to a temporary file in the
// same folder, which is flushed to the disk and then renamed over the old one.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace trv {

class AtomicFile {
 public:
  // failAfterBytes >= 0 makes writing fail once that many bytes are written,
  // as a full disk would (tests).
  explicit AtomicFile(std::filesystem::path target, long long failAfterBytes = -1);
  ~AtomicFile();  // abandons an uncommitted file
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary file; false when it cannot be created.
  bool Open();
  // Appends text; false (and stays false) after any failure.
  bool Write(std::string_view text);
  // Flushes, syncs, closes and renames over the target; false on failure,
  // in which case the old file is left as it was.
  bool Commit();
  void Abandon();

 private:
  std::filesystem::path target_;
  std::string tempPath_;
  std::FILE* file_ = nullptr;
  long long failAfterBytes_;
  long long written_ = 0;
  bool failed_ = false;
};

}  // namespace trv
