// An append to one of the fault log's files (trv_lk.flt, trv_lk.arc) that
// lands whole or not at all: opened without following a link, only ever a
// regular file, and cut back to its old end when anything fails, so that
// no half line stays for the next append to run on from. A last line the
// file holds without its line end (closed by hand or by another tool, or cut
// by a crash) is ended before the new text, so that it stays a record of
// its own.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "faultlog/fault_file_writer.h"

namespace trv {

class FileAppend {
 public:
  explicit FileAppend(const FaultFileWriter::Target& target) : target_(target) {}
  // An append not finished is taken back.
  ~FileAppend();
  FileAppend(const FileAppend&) = delete;
  FileAppend& operator=(const FileAppend&) = delete;

  // Opens the file, creating it when missing; false with Failure() set.
  bool Open();
  // False (and stays false) once anything fails.
  bool Write(std::string_view text);
  // Flushes the file to the disk (unless told not to: a later append's
  // flush then covers this one's text too) and closes it; false with
  // Failure() set, the file then as it was before Open().
  bool Finish(bool sync = true);
  // The failure, as FatalError shows it: the message, the file and the
  // system's reason.
  const std::string& Failure() const { return failure_; }

 private:
  void Fail(const std::string& message, int error);
  void TakeBack();
  bool WriteText(std::string_view text);

  const FaultFileWriter::Target& target_;
  int fd_ = -1;
  off_t oldSize_ = 0;
  bool created_ = false;
  bool failed_ = false;
  int error_ = 0;
  long long room_ = -1;  // the full-disk test hook, -1: no limit
  std::string failure_;
  std::string lineEndOwed_;  // what the file's last line lacks of its end
};

}  // namespace trv
