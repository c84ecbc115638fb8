// The system's files with one chosen call made to fail, for the tests of
// every failure a run must survive.
#pragma once

#include <string>
#include <vector>

#include "platform/file.h"

namespace tessellog::testing {

class FaultyFiles final : public platform::FileSystem {
 public:
  // The operations whose failures the engine must survive; kOpen counts the
  // opens for reading and the creates alike.
  enum class Op { kOpen, kRead, kSize, kWrite, kClose, kReserve };

  // Makes the `nth` call (1 = the next one) of `op` from now on fail with
  // `error_number` instead of doing its work; a failing close still
  // releases the handle, and a failing write takes nothing. One fault is
  // armed at a time; arming replaces it.
  void Inject(Op op, int nth, int error_number);
  void Clear() { armed_ = false; }
  // True while the armed fault has not happened: no call reached it yet.
  bool Pending() const { return armed_; }
  // How often room was set aside for a file, successfully.
  int Reservations() const { return reservations_; }

  int OpenForReading(const std::string& name, platform::FileHandle& handle) override;
  int CreateForWriting(const std::string& name, const platform::MustDiffer& must_differ,
                       platform::FileHandle& handle) override;
  int Read(platform::FileHandle handle, void* buffer, std::size_t size, std::size_t& got) override;
  int Write(platform::FileHandle handle, const void* data, std::size_t size,
            std::size_t& written) override;
  int WritePosition(platform::FileHandle handle, std::uint64_t& position) override;
  int Truncate(platform::FileHandle handle, std::uint64_t size) override;
  int Reserve(platform::FileHandle handle, std::uint64_t offset, std::uint64_t size) override;
  int FileSize(platform::FileHandle handle, std::uint64_t& size) override;
  int Close(platform::FileHandle handle) override;

 private:
  // True when this call of `op` is the one chosen to fail.
  bool Faulted(Op op, int& error_number);

  platform::FileSystem& system_ = platform::SystemFiles();
  bool armed_ = false;
  Op op_ = Op::kOpen;
  int countdown_ = 0;
  int error_number_ = 0;
  int reservations_ = 0;
};

// System error numbers of the platform's file layer with the message each
// gives; each message appears, and the last number has none of its own.
struct SystemError {
  int error_number;
  const char* message;
};
extern const std::vector<SystemError> kSystemErrors;
// What a failing disk reports (EIO; ERROR_CRC on Windows), which has no
// message of its own, and that message.
extern const int kDiskError;
extern const std::string kDiskErrorMessage;

}  // namespace tessellog::testing
