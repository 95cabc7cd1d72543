// Writing a data file so that a crash, a kill or a full disk in the middle
// never leaves a half-written file: the text goes to a temporary file in the
// same folder, which is flushed to the disk and then renamed over the old one.
//
// The temporary file has no name while it is written (O_TMPFILE), so a kill
// in the middle leaves nothing behind; it gets one (TemporaryNameStem) only
// for the moment between being complete and being renamed. Where the file
// system cannot make unnamed files, a named one is used from the start.
// A data file that is a symbolic link or not a regular file is never
// replaced. A new file gets 0666 less the umask; a replaced one keeps the
// mode it had.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "core/data_file.h"

namespace trv {

class AtomicFile {
 public:
  // failAfterBytes >= 0 makes writing fail once that many bytes are written,
  // as a full disk would (tests); sync stands in for fsync() (tests).
  explicit AtomicFile(std::filesystem::path target, long long failAfterBytes = -1, FileSync sync = nullptr);
  ~AtomicFile();  // abandons an uncommitted file
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary file; false when it cannot be created or the
  // target must not be replaced (Refusal() then says why).
  bool Open();
  // Appends text; false (and stays false) after any failure.
  bool Write(std::string_view text);
  // Flushes, syncs, closes and renames over the target; false on failure,
  // in which case the old file is left as it was.
  bool Commit();
  void Abandon();
  // Why the target was not replaced, naming it ("" for an ordinary failure).
  const std::string& Refusal() const { return refusal_; }

 private:
  bool Flush();
  bool GiveName();

  std::filesystem::path target_;
  std::string tempPath_;  // named temporary file, "" while it has no name
  std::string buffer_;
  int fd_ = -1;
  bool unnamed_ = false;
  long long failAfterBytes_;
  FileSync sync_;
  long long written_ = 0;
  bool failed_ = false;
  std::string refusal_;
};

}  // namespace trv
