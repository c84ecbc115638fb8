#include "engine/log_reader.h"

#include <cassert>
#include <cstring>
#include <utility>

namespace tessellog {

LogReader::~LogReader() {
  CloseQuietly();
}

int LogReader::Open(const std::string& name, std::size_t record_size, platform::FileSystem& files) {
  CloseQuietly();
  platform::FileHandle handle = platform::kNoFile;
  if (int error = files.OpenForReading(name, handle)) return error;
  Adopt(platform::File(handle, files), record_size);
  return 0;
}

void LogReader::Adopt(platform::File file, std::size_t record_size) {
  assert(record_size == kRecordSize8BitTemp || record_size == kRecordSize16BitTemp);
  CloseQuietly();
  file_ = std::move(file);
  record_size_ = record_size == kRecordSize16BitTemp ? kRecordSize16BitTemp : kRecordSize8BitTemp;
  if (memory_ == nullptr) {
    memory_ =
        reinterpret_cast<unsigned char*>((own_memory_ = platform::LargeBuffer(kMemory)).data());
  }
  next_ = end_ = Begin();
  bytes_read_ = 0;
  failed_ = false;
  ahead_ = false;
  size_asked_ = false;
}

void LogReader::Fail(const IoFailure& failure) {
  failed_ = true;
  failure_ = failure;
  next_ = end_ = Begin();
  throw failure;
}

const unsigned char* LogReader::Refill() {
  if (failed_) throw failure_;
  if (ahead_ || ReadsAhead()) return RefillAhead();
  // Keep the start of a record that straddles the buffer's end.
  const std::size_t kept = static_cast<std::size_t>(end_ - next_);
  std::memmove(Begin(), next_, kept);
  next_ = Begin();
  end_ = Begin() + kept;
  while (static_cast<std::size_t>(end_ - next_) < record_size_) {
    std::size_t got = 0;
    const std::size_t room = kBufferSize - static_cast<std::size_t>(end_ - Begin());
    if (int error = file_.Read(end_, room, got)) Fail(IoFailure::System(error));
    if (got == 0) Fail(IoFailure::EndOfFile());
    end_ += got;
    bytes_read_ += got;
  }
  const unsigned char* record = next_;
  next_ += record_size_;
  return record;
}

bool LogReader::ReadsAhead() {
  // The lane starts with the table's first full buffer: asked at every
  // refill until then, the file's size once it runs.
  if (lane_ == nullptr || size_asked_ || !lane_->ReadsNow()) return false;
  size_asked_ = true;
  std::uint64_t size = platform::kUnknownSize;
  if (!file_.files().TakesReadsFromAnotherThread() ||
      file_.files().FileSize(file_.get(), size) != 0 || size == platform::kUnknownSize) {
    return false;
  }
  ahead_ = true;
  // Direct reads fill the first slot, which holds less than a record now.
  reading_ = 1;
  StartNextRead();
  return true;
}

void LogReader::StartNextRead() {
  // The part of a record left at the end of the bytes taken goes before the
  // slot's bytes, as a direct read puts it at the buffer's start: the read
  // is as large as that one.
  const std::size_t kept = static_cast<std::size_t>(end_ - next_) % record_size_;
  lane_->StartRead(file_, Slot(reading_), kBufferSize - kept);
  in_flight_ = true;
}

const unsigned char* LogReader::RefillAhead() {
  while (static_cast<std::size_t>(end_ - next_) < record_size_) {
    std::size_t got = 0;
    const int error = lane_->FinishRead(got);
    in_flight_ = false;
    if (error != 0) Fail(IoFailure::System(error));
    if (got == 0) Fail(IoFailure::EndOfFile());
    // The caller is done with the bytes before `next_`: the slot left is
    // free for the read after this one.
    const std::size_t kept = static_cast<std::size_t>(end_ - next_);
    unsigned char* const slot = Slot(reading_);
    std::memmove(slot - kept, next_, kept);
    next_ = slot - kept;
    end_ = slot + got;
    bytes_read_ += got;
    reading_ ^= 1u;
    StartNextRead();
  }
  const unsigned char* record = next_;
  next_ += record_size_;
  return record;
}

void LogReader::StopReading() {
  if (!in_flight_) return;
  std::size_t got = 0;
  lane_->FinishRead(got);  // its outcome is not wanted
  in_flight_ = false;
}

bool LogReader::AtEndOfBuffer() {
  if (failed_) throw failure_;
  std::uint64_t size = 0;
  if (int error = file_.files().FileSize(file_.get(), size)) Fail(IoFailure::System(error));
  if (size != platform::kUnknownSize) return bytes_read_ >= size;
  // A pipe has no size: it is at its end when a read finds nothing more.
  std::size_t got = 0;
  next_ = end_ = Begin();
  if (int error = file_.Read(end_, kBufferSize, got)) Fail(IoFailure::System(error));
  end_ += got;
  bytes_read_ += got;
  return got == 0;
}

void LogReader::Close() {
  StopReading();
  if (int error = file_.Close()) throw IoFailure::System(error);
}

void LogReader::CloseQuietly() {
  StopReading();
  file_.Reset();
}

}  // namespace tessellog
