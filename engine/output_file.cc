#include "output_file.h"

#include <cerrno>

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
  failed_ = false;
}

void OutputFile::Flush() {
  const std::size_t size = static_cast<std::size_t>(end_ - buffer_.get());
  end_ = buffer_.get();
  if (failed_) throw IoFailure::System(EIO);  // nothing is written after a failure
  if (size == 0) return;
  if (int error = platform::Write(handle_, buffer_.get(), size)) {
    failed_ = true;
    throw IoFailure::System(error);
  }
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
  if (!failed_ && end_ != buffer_.get()) {
    platform::Write(handle_, buffer_.get(), static_cast<std::size_t>(end_ - buffer_.get()));
  }
  end_ = buffer_.get();
  platform::Close(handle_);
  handle_ = platform::kNoFile;
}

}  // namespace tessellog
