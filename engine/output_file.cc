#include "output_file.h"

#include <cerrno>
#include <string_view>

#include "io_failure.h"

namespace tessellog {

OutputFile::~OutputFile() {
  Abandon();
}

int OutputFile::Create(const std::string& name, platform::FileHandle must_differ) {
  Abandon();
  platform::FileHandle handle = platform::kNoFile;
  if (int error = platform::CreateForWriting(name, must_differ, handle)) return error;
  Adopt(handle);
  return 0;
}

void OutputFile::Adopt(platform::FileHandle handle) {
  Abandon();
  handle_ = handle;
  if (!buffer_) buffer_ = std::make_unique<char[]>(kBufferSize);
  end_ = buffer_.get();
  limit_ = end_ + kBufferSize;
  // A handed-over handle may append to what its file holds (a shell's >>):
  // a failed write must not cut into that.
  std::uint64_t position = 0;
  file_size_ = platform::WritePosition(handle, position) == 0 ? position : 0;
  failed_ = false;
}

int OutputFile::WriteBuffer() {
  const std::size_t size = static_cast<std::size_t>(end_ - buffer_.get());
  end_ = buffer_.get();
  if (size == 0) return 0;
  std::size_t written = 0;
  const int error = platform::Write(handle_, buffer_.get(), size, written);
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
  if (kept < written) platform::Truncate(handle_, file_size_ + kept);
  file_size_ += kept;
  return error;
}

void OutputFile::Flush() {
  if (failed_) {  // nothing is written after a failure
    end_ = buffer_.get();
    throw IoFailure::System(EIO);
  }
  if (int error = WriteBuffer()) throw IoFailure::System(error);
}

void OutputFile::Close() {
  if (!IsOpen()) return;
  try {
    Flush();
  } catch (...) {
    Abandon();
    throw;
  }
  const platform::FileHandle handle = handle_;
  handle_ = platform::kNoFile;
  if (int error = platform::Close(handle)) throw IoFailure::System(error);
}

void OutputFile::Abandon() {
  if (!IsOpen()) return;
  if (!failed_) WriteBuffer();
  end_ = buffer_.get();
  platform::Close(handle_);
  handle_ = platform::kNoFile;
}

}  // namespace tessellog
