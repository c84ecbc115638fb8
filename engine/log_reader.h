// Sequential reader of a log file through a fixed buffer.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/io_failure.h"
#include "engine/log_record.h"
#include "platform/file.h"
#include "platform/large_buffer.h"

namespace tessellog {

// Another thread that can make a read while the caller goes on: the
// table's writer thread, between its writes.
class ReadLane {
 public:
  // Whether the thread runs now; StartRead may be called only then.
  virtual bool ReadsNow() const = 0;
  // Reads up to `size` bytes of `file` into `buffer` on the thread: one
  // read at a time, from StartRead to its FinishRead.
  virtual void StartRead(platform::File& file, void* buffer, std::size_t size) = 0;
  // Waits for the read, or makes it on the caller's thread when the lane's
  // thread has not begun it; returns its error number, with the bytes it got.
  virtual int FinishRead(std::size_t& got) = 0;

 protected:
  ~ReadLane() = default;
};

// Reads records in file order. The file is opened for reading only and is
// never created, written or truncated. TakeRecord, AtEnd and
// Close throw IoFailure; after a failed read no further read is made and the
// bytes of the incomplete record are lost. Memory use is the buffer alone.
//
// Given a lane that runs, a file of known size is read ahead through it:
// the next buffer is read on the lane's thread while the caller takes the
// records of this one (two buffers in all), or by the caller once it needs
// the bytes, when the lane's thread has been busy. The reads are the same,
// of the same sizes (but for a short read, which only the file's end
// makes), and each one's outcome reaches the caller where the read would
// have been made without the lane: its bytes, its failure or the end of the
// file. A log taken to its end without a failure leaves one read more, made
// ahead and never taken. A file of unknown size (a pipe) is always read
// here.
class LogReader {
 public:
  // Measured on a temperature-only table of 10 M records: 256 KiB ran 5 %
  // faster than 64 KiB (a quarter of the reads, and of the size questions
  // at their ends); 1 MiB was no faster.
  static constexpr std::size_t kBufferSize = 256 * 1024;

  LogReader() = default;
  ~LogReader();  // closes, ignoring failures
  LogReader(const LogReader&) = delete;
  LogReader& operator=(const LogReader&) = delete;

  // Opens `name` through `files` with `record_size` 4 or 5. Returns 0, or
  // the system's error number (an empty name, a missing file and a
  // directory all fail).
  int Open(const std::string& name, std::size_t record_size,
           platform::FileSystem& files = platform::SystemFiles());

  // Takes over a file that is open for reading already (a standard stream),
  // to read from where it stands and close at the end. Every read and the
  // close go through the file system the file belongs to.
  void Adopt(platform::File file, std::size_t record_size);

  // Consumes the next record and returns its bytes, which stay valid until
  // the next call of any reading operation. At the end of the file, also
  // inside a record, throws IoFailure::EndOfFile().
  const unsigned char* TakeRecord() {
    if (static_cast<std::size_t>(end_ - next_) >= record_size_) {
      const unsigned char* record = next_;
      next_ += record_size_;
      return record;
    }
    return Refill();
  }

  // Whole records in the buffer: so many reads need no system call.
  std::size_t BufferedRecords() const {
    return static_cast<std::size_t>(end_ - next_) / record_size_;
  }

  // The buffered bytes, for a caller that decodes the records BufferedRecords()
  // counts by itself and then hands back the end of what it consumed.
  const unsigned char* BufferedBytes() const { return next_; }
  void ConsumeBufferedBytes(const unsigned char* end) {
    assert(end >= next_ && end <= end_);
    next_ = end;
  }

  // True when every byte of the file has been consumed. Asks the system for
  // the size only once the buffer is used up.
  bool AtEnd() { return next_ < end_ ? false : AtEndOfBuffer(); }

  // Releases the file; throws when the system reports a failure.
  void Close();

  // Releases the file if open, ignoring any failure.
  void CloseQuietly();

  bool IsOpen() const { return file_.IsOpen(); }
  platform::FileHandle Handle() const { return file_.get(); }

  // The lane for the reads ahead, or none; it must outlive the reads, so
  // the reader is closed before the lane goes.
  void SetLane(ReadLane* lane) { lane_ = lane; }

  // The memory of the buffer: kMemory bytes at `memory`, as
  // OutputFile::UseMemory has it. Before the first file only.
  static constexpr std::size_t kMemory = 2 * (64 + kBufferSize);
  void UseMemory(unsigned char* memory) {
    assert(memory_ == nullptr);
    memory_ = memory;
  }

 private:
  const unsigned char* Refill();
  const unsigned char* RefillAhead();
  // Whether the reads go through the lane from now on.
  bool ReadsAhead();
  // Starts the read of the slot after the one being taken.
  void StartNextRead();
  // Waits for a read given to the lane, if any: the file is the caller's
  // alone again.
  void StopReading();
  bool AtEndOfBuffer();
  [[noreturn]] void Fail(const IoFailure& failure);
  // Slot `k` of the buffer, with room before it for the start of a record
  // whose rest the slot holds.
  static constexpr std::size_t kLead = 64;
  static constexpr std::size_t kSlot = kLead + kBufferSize;
  static_assert(kMemory == 2 * kSlot);
  unsigned char* Slot(unsigned k) const { return memory_ + k * kSlot + kLead; }
  unsigned char* Begin() const { return Slot(0); }

  platform::File file_;
  std::size_t record_size_ = kRecordSize8BitTemp;
  unsigned char* memory_ = nullptr;  // kMemory bytes, maybe own_memory_
  platform::LargeBuffer own_memory_;
  const unsigned char* next_ = nullptr;  // first unconsumed byte
  unsigned char* end_ = nullptr;         // end of the bytes read into the buffer
  std::uint64_t bytes_read_ = 0;         // bytes read from the file so far
  ReadLane* lane_ = nullptr;
  bool ahead_ = false;       // this file is read through the lane
  bool size_asked_ = false;  // whether this file was weighed for the lane
  unsigned reading_ = 0;     // the slot the lane reads into
  bool in_flight_ = false;   // a read given to the lane and not yet taken
  bool failed_ = false;
  IoFailure failure_ = IoFailure::EndOfFile();  // valid while failed_
};

}  // namespace tessellog
