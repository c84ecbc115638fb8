// Whether the table's full buffers go to the writer thread or are written by
// the run itself, chosen by what each way costs the run on this machine now.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace tessellog {

// A writer thread pays off only while the second processor really runs
// beside the first. On the virtual machines measured it often did not: the
// run on two processors then took up to 1.6 times as long as on one (all
// columns: 150 ms against 92). So the run times both ways as it goes and
// takes the faster.
//
// Time is counted from one full buffer to the next: filling the buffer,
// plus handing it over or writing it, whichever was chosen for the buffer
// before. The ways are kept for a few buffers at a time (a spell), and the
// way that was slower in its last spell is tried again now and then, as a
// machine's load changes. The first spells hand over.
//
// A try of writing here is a single buffer, as it costs most where the
// thread serves best: a table of the temperature alone. A spell that hands
// over is not, as only its third buffer on waits for the thread to free one.
class HandOverPace {
 public:
  static constexpr unsigned kSpell = 4;       // buffers
  static constexpr unsigned kWriteTry = 1;    // buffers
  static constexpr unsigned kRetryAfter = 8;  // spells of the faster way

  // Called at each full buffer with the time in nanoseconds on a steady
  // clock; returns whether this buffer goes to the writer thread.
  bool HandOver(std::int64_t now) {
    if (warming_ > 0) {
      --warming_;
      last_ = now;
      return true;
    }
    if (buffers_ > 0) spent_ += now - last_;
    last_ = now;
    if (buffers_ == length_) EndSpell();
    ++buffers_;
    return way_ == kHand;
  }

  // Leaves `time` out of the buffer at hand: the wait for the buffers handed
  // over before one written here, which a switch costs once, not every
  // buffer written here.
  void LeaveOut(std::int64_t time) { last_ += time; }

 private:
  enum Way : unsigned { kHand, kWrite };

  void EndSpell() {
    // The lower of its last two spells: what slows a spell down is mostly
    // other work on the machine for a moment, which is no way's own cost.
    const std::int64_t time = spent_ / buffers_;
    per_buffer_[way_] = latest_[way_] < 0 ? time : std::min(time, latest_[way_]);
    latest_[way_] = time;
    spent_ = 0;
    buffers_ = 0;
    const Way other = way_ == kHand ? kWrite : kHand;
    // Writing here must be clearly faster: where the thread serves at all,
    // handing over is the better way, and a near tie is mostly noise.
    const Way faster = per_buffer_[other] < 0                              ? other
                       : per_buffer_[kWrite] * 10 < per_buffer_[kHand] * 9 ? kWrite
                                                                           : kHand;
    Way next = faster;
    if (way_ == faster && per_buffer_[other] >= 0 && ++spells_ >= kRetryAfter) next = other;
    if (next != way_) spells_ = 0;
    // Only the slower way is tried: the faster one is taken for full spells.
    const bool trial = next == kWrite && (per_buffer_[kWrite] < 0 || next != faster);
    length_ = trial ? kWriteTry : kSpell;
    way_ = next;
  }

  // The first buffers are handed over untimed: they also pay for the first
  // touch of the buffers' memory, and the thread's start.
  unsigned warming_ = kSpell;
  Way way_ = kHand;
  unsigned length_ = kSpell;  // of this spell, in buffers
  unsigned buffers_ = 0;      // timed so far in this spell, with the one at hand
  std::int64_t last_ = 0;
  std::int64_t spent_ = 0;  // in this spell
  // Time per buffer of each way, and in its last spell; -1 for none yet.
  std::array<std::int64_t, 2> per_buffer_{-1, -1};
  std::array<std::int64_t, 2> latest_{-1, -1};
  unsigned spells_ = 0;  // of the faster way since the slower one was tried
};

}  // namespace tessellog
