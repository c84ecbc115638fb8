#include "output_file.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "io_failure.h"
#include "system_error.h"

namespace tessellog {

OutputFile::~OutputFile() {
  Abandon();
}

int OutputFile::Create(const std::string& name, platform::FileHandle must_differ,
                       platform::FileSystem& files) {
  Abandon();
  platform::FileHandle handle = platform::kNoFile;
  if (int error = files.CreateForWriting(name, must_differ, handle)) return error;
  Adopt(platform::File(handle, files));
  made_ = true;
  reserving_ = true;
  return 0;
}

void OutputFile::Adopt(platform::File file) {
  Abandon();
  file_ = std::move(file);
  if (!buffer_) buffer_ = std::make_unique<char[]>(kBufferSize);
  end_ = buffer_.get();
  limit_ = end_ + kBufferSize;
  // A handed-over handle may append to what its file holds (a shell's >>):
  // a failed write must not cut into that.
  std::uint64_t position = 0;
  file_size_ = file_.files().WritePosition(file_.get(), position) == 0 ? position : 0;
  failed_ = false;
  made_ = false;
  reserving_ = false;
  reserved_ = 0;
}

void OutputFile::ReserveRoom(std::uint64_t end) {
  const std::uint64_t from = std::max(reserved_, file_size_);
  reserved_ = end + kReserveStep;
  // A file system that cannot is not asked again.
  if (file_.files().Reserve(file_.get(), from, reserved_ - from) != 0) reserving_ = false;
}

void OutputFile::GiveBackRoom() {
  // Also when this run set nothing aside: a run that was killed before its
  // first write leaves an empty file with its room, which emptying does not
  // give back (there is nothing to empty), and neither does a later run
  // whose table ends with its first buffer. Cutting the file at its own size
  // does; punching a hole past the end does not, on ext4.
  if (made_) file_.files().Truncate(file_.get(), file_size_);
  reserved_ = 0;
}

int OutputFile::WriteBuffer(bool more_follows) {
  const std::size_t size = static_cast<std::size_t>(end_ - buffer_.get());
  end_ = buffer_.get();
  if (size == 0) return 0;
  // A table that ends with this buffer is not worth the room: it would be
  // given back at once.
  if (more_follows && reserving_ && file_size_ + size > reserved_) ReserveRoom(file_size_ + size);
  std::size_t written = 0;
  const int error = file_.Write(buffer_.get(), size, written);
  if (error == 0) {
    file_size_ += size;
    return 0;
  }
  failed_ = true;
  // The buffer holds whole lines: keep those that got through whole. A
  // pipe cannot be cut; what its reader got is gone anyway.
  const std::string_view taken(buffer_.get(), written);
  const std::size_t last_line_end = taken.rfind('\n');
  const std::size_t kept = last_line_end == std::string_view::npos ? 0 : last_line_end + 1;
  if (kept < written) file_.files().Truncate(file_.get(), file_size_ + kept);
  file_size_ += kept;
  return error;
}

void OutputFile::Flush(bool more_follows) {
  if (failed_) {  // nothing is written after a failure
    end_ = buffer_.get();
    throw IoFailure::System(platform::IoErrorNumber());
  }
  if (int error = WriteBuffer(more_follows)) throw IoFailure::System(error);
}

void OutputFile::Close() {
  if (!IsOpen()) return;
  try {
    Flush();
  } catch (...) {
    Abandon();
    throw;
  }
  GiveBackRoom();
  if (int error = file_.Close()) throw IoFailure::System(error);
}

void OutputFile::Abandon() {
  if (!IsOpen()) return;
  if (!failed_) WriteBuffer(false);
  end_ = buffer_.get();
  GiveBackRoom();
  file_.Reset();
}

}  // namespace tessellog
