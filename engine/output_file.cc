#include "engine/output_file.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "engine/io_failure.h"
#include "platform/system_error.h"

namespace tessellog {
namespace {

// How long a side of the hand-over looks for the other before it sleeps. A
// sleeping thread is woken by an interrupt from the other processor, which
// on the virtual machines measured cost so much that the run on two
// processors took up to twice as long as on one (one wake-up per buffer); a
// buffer takes a fraction of a millisecond to fill or to write, so the other
// side mostly comes within this time.
constexpr std::chrono::microseconds kSpin{200};

void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Waits, without the lock and at most kSpin, for `counter` to move on from
// `seen`.
void SpinFor(const std::atomic<std::uint64_t>& counter, std::uint64_t seen) {
  const auto deadline = std::chrono::steady_clock::now() + kSpin;
  for (unsigned i = 1; counter.load(std::memory_order_acquire) == seen; ++i) {
    CpuRelax();
    if (i % 64 == 0 && std::chrono::steady_clock::now() > deadline) return;
  }
}

// The time on a steady clock, for the pace.
std::int64_t Nanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// The thread that writes the buffers handed to it, in order; the owner's
// buffers circulate between them.
class OutputFile::Writer {
 public:
  // Takes the owner's buffers but the one being filled. Throws
  // std::system_error when no thread can be started.
  explicit Writer(OutputFile& owner) : owner_(owner) {
    for (std::size_t k = 0; k < kBuffers; ++k) {
      char* const buffer = owner.buffers_ + k * kBufferSize;
      if (buffer != owner.begin_) free_.push_back(buffer);
    }
    thread_ = std::thread([this] { Serve(); });
  }
  ~Writer() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      handed_count_.fetch_add(1, std::memory_order_release);
    }
    handed_.notify_one();
    thread_.join();
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Queues the `size` bytes at `data`, one of the buffers, for writing, and
  // returns a free buffer once there is one.
  char* Hand(char* data, std::size_t size) {
    std::unique_lock lock(mutex_);
    queue_.push_back({data, size});
    handed_count_.fetch_add(1, std::memory_order_release);
    handed_.notify_one();
    if (free_.empty()) {
      const std::uint64_t seen = written_count_.load(std::memory_order_relaxed);
      lock.unlock();
      SpinFor(written_count_, seen);
      lock.lock();
    }
    written_.wait(lock, [this] { return !free_.empty(); });
    char* buffer = free_.back();
    free_.pop_back();
    return buffer;
  }

  // A read of another file (the log's), made before the writes waiting:
  // the one read given since the last FinishRead.
  // Unless `wake`, the thread is not told: it makes the read only if it
  // comes by itself, and the caller makes it otherwise.
  void StartRead(platform::File& file, void* buffer, std::size_t size, bool wake) {
    {
      std::lock_guard lock(mutex_);
      read_ = Read{&file, buffer, size};
      read_given_ = true;
      read_done_ = false;
      if (wake) handed_count_.fetch_add(1, std::memory_order_release);
    }
    if (wake) handed_.notify_one();
  }

  // Waits for the read given last; returns its error number, with the
  // bytes it got.
  int FinishRead(std::size_t& got) {
    std::unique_lock lock(mutex_);
    if (read_given_) {
      // Not begun yet, as a write holds the thread: made here, which is
      // sooner than after that write. The caller would only wait.
      read_given_ = false;
      const Read read = read_;
      lock.unlock();
      got = 0;
      return read.file->Read(read.buffer, read.size, got);
    }
    if (!read_done_) {
      const std::uint64_t seen = written_count_.load(std::memory_order_relaxed);
      lock.unlock();
      SpinFor(written_count_, seen);
      lock.lock();
    }
    written_.wait(lock, [this] { return read_done_; });
    got = read_got_;
    return read_error_;
  }

  // The error number of the first write that failed since the last Reset,
  // or 0.
  int Failure() {
    std::lock_guard lock(mutex_);
    return error_;
  }

  // Waits until every buffer handed over is written, or dropped after a
  // failure; returns Failure(). The owner's file state is its own again.
  int Drain() {
    std::unique_lock lock(mutex_);
    written_.wait(lock, [this] { return queue_.empty(); });
    return error_;
  }

  // For the next file, once drained.
  void Reset() {
    std::lock_guard lock(mutex_);
    error_ = 0;
  }

 private:
  struct Job {
    char* data;
    std::size_t size;
  };
  struct Read {
    platform::File* file;
    void* buffer;
    std::size_t size;
  };

  void Serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (!stopping_ && queue_.empty() && !read_given_) {
        const std::uint64_t seen = handed_count_.load(std::memory_order_relaxed);
        lock.unlock();
        SpinFor(handed_count_, seen);
        lock.lock();
      }
      handed_.wait(lock, [this] { return stopping_ || !queue_.empty() || read_given_; });
      if (read_given_) {
        // First, as the caller waits for its bytes; the writes wait for
        // nothing but room.
        read_given_ = false;
        const Read read = read_;
        lock.unlock();
        std::size_t got = 0;
        const int error = read.file->Read(read.buffer, read.size, got);
        lock.lock();
        read_got_ = got;
        read_error_ = error;
        read_done_ = true;
        written_count_.fetch_add(1, std::memory_order_release);
        written_.notify_one();
        continue;
      }
      if (queue_.empty()) return;
      const Job job = queue_.front();
      // Nothing is written after a failure, as on the caller's thread.
      const bool write = error_ == 0;
      lock.unlock();
      const int error = write ? owner_.WriteBytes(job.data, job.size, true) : 0;
      lock.lock();
      if (error != 0) error_ = error;
      queue_.pop_front();
      free_.push_back(job.data);
      written_count_.fetch_add(1, std::memory_order_release);
      written_.notify_one();
    }
  }

  OutputFile& owner_;
  std::mutex mutex_;
  std::condition_variable handed_;   // a job or the end came
  std::condition_variable written_;  // a job or the read is done
  std::deque<Job> queue_;            // handed over, not yet written; the first is being written
  std::vector<char*> free_;
  int error_ = 0;
  bool stopping_ = false;
  Read read_{};
  bool read_given_ = false;
  bool read_done_ = false;
  std::size_t read_got_ = 0;
  int read_error_ = 0;
  // Moved on, under the lock, by each hand-over (and the end, and a read
  // given) and each written job (and read made): what the other side looks
  // for before it sleeps.
  std::atomic<std::uint64_t> handed_count_{0};
  std::atomic<std::uint64_t> written_count_{0};
  std::thread thread_;  // last: it starts on the members above
};

OutputFile::OutputFile() = default;

bool OutputFile::ReadsNow() const {
  return writer_ != nullptr && decision_ == Decision::kOverlap;
}

void OutputFile::StartRead(platform::File& file, void* buffer, std::size_t size) {
  // While the buffers are written here, the thread is left asleep.
  writer_->StartRead(file, buffer, size, handing_);
}

int OutputFile::FinishRead(std::size_t& got) {
  return writer_->FinishRead(got);
}

OutputFile::~OutputFile() {
  Abandon();
}

bool OutputFile::HandsOver() {
  switch (overlap_) {
    case Overlap::kAuto:
      break;
    case Overlap::kAlternate:
      return (++alternation_ & 1u) != 0;
    case Overlap::kNever:
    case Overlap::kAlways:
      return true;  // kNever has no thread to hand to
  }
  return pace_.HandOver(Nanoseconds());
}

bool OutputFile::Overlapping() {
  if (decision_ == Decision::kOpen) {
    // The thread needs a second processor to run on, or it only adds its
    // hand-overs to the run.
    const bool overlap =
        overlap_ == Overlap::kAlways || overlap_ == Overlap::kAlternate ||
        (overlap_ == Overlap::kAuto && file_.files().TakesWritesFromAnotherThread() &&
         platform::UsableProcessors() >= 2);
    decision_ = overlap ? Decision::kOverlap : Decision::kDirect;
    if (overlap && writer_ == nullptr) {
      try {
        writer_ = std::make_unique<Writer>(*this);
      } catch (const std::system_error&) {
        decision_ = Decision::kDirect;  // as without a second processor
      }
    }
  }
  return decision_ == Decision::kOverlap;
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
  if (writer_ != nullptr) writer_->Reset();
  decision_ = Decision::kOpen;
  file_ = std::move(file);
  // Not cleared: a table that never hands a buffer over maps no more than
  // the large page its first buffer starts in.
  if (buffers_ == nullptr)
    begin_ = buffers_ = (own_buffers_ = platform::LargeBuffer(kMemory)).data();
  end_ = begin_;
  limit_ = end_ + kBufferSize;
  // A handed-over handle may append to what its file holds (a shell's >>):
  // a failed write must not cut into that.
  std::uint64_t position = 0;
  file_size_ = file_.files().WritePosition(file_.get(), position) == 0 ? position : 0;
  failed_ = false;
  pace_ = HandOverPace();
  handing_ = true;
  alternation_ = 0;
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
  const std::size_t size = static_cast<std::size_t>(end_ - begin_);
  end_ = begin_;
  return WriteBytes(begin_, size, more_follows);
}

int OutputFile::WriteBytes(const char* data, std::size_t size, bool more_follows) {
  if (size == 0) return 0;
  // A table that ends with this buffer is not worth the room: it would be
  // given back at once.
  if (more_follows && reserving_ && file_size_ + size > reserved_) ReserveRoom(file_size_ + size);
  std::size_t written = 0;
  const int error = file_.Write(data, size, written);
  if (error == 0) {
    file_size_ += size;
    return 0;
  }
  failed_ = true;
  // The buffer holds whole lines: keep those that got through whole. A
  // pipe cannot be cut; what its reader got is gone anyway.
  const std::string_view taken(data, written);
  const std::size_t last_line_end = taken.rfind('\n');
  const std::size_t kept = last_line_end == std::string_view::npos ? 0 : last_line_end + 1;
  if (kept < written) file_.files().Truncate(file_.get(), file_size_ + kept);
  file_size_ += kept;
  return error;
}

void OutputFile::Flush(bool more_follows) {
  if (writer_ != nullptr && decision_ == Decision::kOverlap) {
    // A failure of a buffer handed over before is this call's.
    int error = writer_->Failure();
    if (more_follows && error == 0) {
      handing_ = HandsOver();
      if (handing_) {
        begin_ = writer_->Hand(begin_, static_cast<std::size_t>(end_ - begin_));
        end_ = begin_;
        limit_ = begin_ + kBufferSize;
        return;
      }
    }
    // The last buffer, or one the pace keeps here, is written here, after
    // all those before it.
    if (error == 0) {
      const std::int64_t drain_start = Nanoseconds();
      error = writer_->Drain();
      if (overlap_ == Overlap::kAuto && more_follows) pace_.LeaveOut(Nanoseconds() - drain_start);
    }
    if (error != 0) {
      writer_->Drain();
      end_ = begin_;
      throw IoFailure::System(error);
    }
  } else if (more_follows && decision_ == Decision::kOpen && !failed_ && Overlapping()) {
    Flush(true);
    return;
  }
  if (failed_) {  // nothing is written after a failure
    end_ = begin_;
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
  if (writer_ != nullptr) writer_->Drain();
  if (!failed_) WriteBuffer(false);
  end_ = begin_;
  GiveBackRoom();
  file_.Reset();
}

}  // namespace tessellog
