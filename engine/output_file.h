// The output table's file, written through a fixed buffer.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "engine/hand_over_pace.h"
#include "engine/log_reader.h"
#include "platform/file.h"
#include "platform/large_buffer.h"

namespace tessellog {

// A buffered text file for writing. Append and Close throw IoFailure. After
// a failed write nothing more is written: the file keeps every whole line
// that reached it, and a line that reached it only in part is cut off again
// (where the file can be cut), so that a full disk or a file-size limit
// never leave a torn last line. Callers commit whole lines only.
//
// On a file system that allows it, and with a second processor to run on,
// a full buffer is handed to a writer thread, which writes the buffers in
// the order they were filled while the caller fills the next (three buffers
// in all, whatever the size of the table). Where writing them here is
// clearly faster for a while, they are written here (HandOverPace), after
// those handed over before. The file then gets the same bytes by the same
// writes; a failed write is reported by the next call that hands over a
// buffer, or by Close, and nothing handed over after it is written. A table
// that fits one buffer never starts the thread. While it runs for this file,
// the thread also serves as a log reader's lane: a read given to it is made
// before the writes that wait, or by the caller when it asks for the read's
// outcome while the thread is still in a write.
class OutputFile final : public ReadLane {
 public:
  // Measured on ext4 against smaller and larger sizes: fewer writes than
  // with 256 KiB cost less in the kernel, while 4 MiB made each write far
  // slower.
  static constexpr std::size_t kBufferSize = 1024 * 1024;

  // Whether full buffers go to the writer thread: kAuto as above; the
  // others for tests, which must see each way on any machine and file
  // system: every buffer, none, or every other one.
  enum class Overlap { kAuto, kNever, kAlways, kAlternate };

  OutputFile();
  ~OutputFile();  // same as Abandon()
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates or empties `name` through `files`. Returns 0, or the system's
  // error number; a name that denotes the same file as `must_differ` fails
  // before anything is emptied. Room for the table is set aside on the disk
  // ahead of the writes (where the file system can), and whatever room lies
  // past the table's end when the file is released is given back, whoever
  // set it aside.
  int Create(const std::string& name, platform::FileHandle must_differ,
             platform::FileSystem& files = platform::SystemFiles());

  // Takes over a file that is open for writing already (a standard stream),
  // to write from where it stands, never emptying it. Every write and the
  // close go through the file system the file belongs to.
  void Adopt(platform::File file);

  // Room for at least `size` bytes (at most kBufferSize) at the returned
  // pointer; Commit with the end of what was put there.
  char* Reserve(std::size_t size) {
    assert(size <= kBufferSize);
    if (static_cast<std::size_t>(limit_ - end_) < size) Flush(true);
    return end_;
  }
  void Commit(char* end) {
    assert(end >= end_ && end <= limit_);
    end_ = end;
  }

  // Bytes that fit before the buffer must be written, and where they go.
  std::size_t Room() const { return static_cast<std::size_t>(limit_ - end_); }
  char* Position() const { return end_; }

  void Append(std::string_view text) {
    char* p = Reserve(text.size());
    std::memcpy(p, text.data(), text.size());
    Commit(p + text.size());
  }

  // Writes the buffered bytes to the file; `more_follows` when the table
  // goes on after them.
  void Flush(bool more_follows = false);

  // Writes what is buffered and releases the file; throws on failure, with
  // the file released all the same.
  void Close();

  // For the error path: writes what is buffered unless a write has failed,
  // then releases the file, ignoring every failure.
  void Abandon();

  bool IsOpen() const { return file_.IsOpen(); }

  // For the files opened from now on.
  void SetOverlap(Overlap overlap) { overlap_ = overlap; }

  // The memory of the buffers: kMemory bytes at `memory`, for a caller that
  // places them on the same large pages as other buffers of a run (fresh
  // memory costs most where a page is first touched). Before the first
  // file only; the memory must outlive this object. Without it the first
  // file gets memory of the object's own.
  static constexpr std::size_t kMemory = 3 * kBufferSize;
  void UseMemory(char* memory) {
    assert(buffers_ == nullptr);
    begin_ = buffers_ = memory;
  }

  // The lane (ReadLane): the writer thread, from this file's first full
  // buffer on. StartRead only while ReadsNow(); FinishRead whenever a read
  // was started, also after the file is released.
  bool ReadsNow() const override;
  void StartRead(platform::File& file, void* buffer, std::size_t size) override;
  int FinishRead(std::size_t& got) override;

 private:
  class Writer;

  // Writes the buffer, with room set aside ahead when `more_follows`;
  // returns 0 or the system's error number, with the file cut back to its
  // last whole line.
  int WriteBuffer(bool more_follows);
  // The same for `size` bytes at `data`; on the writer thread while it
  // holds buffers, which keeps this object's file state its own until then.
  int WriteBytes(const char* data, std::size_t size, bool more_follows);
  // Whether this file's full buffers go to the writer thread, which is
  // started when they first do.
  bool Overlapping();
  // Whether the buffer now full goes to the thread.
  bool HandsOver();
  // Room set aside ahead of the writes at a time: a few buffers.
  static constexpr std::uint64_t kReserveStep = 8 * kBufferSize;
  void ReserveRoom(std::uint64_t end);
  // Gives back room set aside past the end of a file this object made;
  // failures are moot, as the file holds the table all the same.
  void GiveBackRoom();

  // The buffer being filled, and two more for the writer thread.
  static constexpr std::size_t kBuffers = kMemory / kBufferSize;
  platform::File file_;
  char* buffers_ = nullptr;  // kMemory bytes, maybe own_buffers_
  platform::LargeBuffer own_buffers_;
  char* begin_ = nullptr;  // the one being filled
  char* end_ = nullptr;
  char* limit_ = nullptr;
  // Where the file ends: the write position at hand-over plus what was
  // written since.
  std::uint64_t file_size_ = 0;
  bool failed_ = false;
  // Made (created or emptied) by this object. Room is set aside and given
  // back only for such a file: the room past the end of a handed-over one
  // may be another writer's.
  bool made_ = false;
  bool reserving_ = false;
  std::uint64_t reserved_ = 0;  // the end of the room asked for so far
  Overlap overlap_ = Overlap::kAuto;
  // Decided for the open file at its first full buffer.
  enum class Decision { kOpen, kOverlap, kDirect } decision_ = Decision::kOpen;
  HandOverPace pace_;
  bool handing_ = true;  // the last full buffer went to the thread
  unsigned alternation_ = 0;
  // Last, so that it goes first: its thread uses the members above.
  std::unique_ptr<Writer> writer_;
};

}  // namespace tessellog
