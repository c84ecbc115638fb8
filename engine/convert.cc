#include "engine/convert.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "common/error.h"
#include "engine/io_failure.h"
#include "engine/log_clock.h"
#include "engine/log_reader.h"
#include "engine/output_file.h"
#include "engine/row_formatter.h"
#include "engine/table_text.h"

namespace tessellog {
namespace {

// What a pass needs of the settings, copied where the compiler may keep it
// in registers.
struct PassRules {
  std::int64_t delay;  // TransportDelay
  std::int64_t step;   // seconds from one row to the next
  unsigned dropped;    // records dropped after each used one
};

// Whether a record's shock starts a transport period (reaches the
// TransportThreshold), looked up by the KeyShockSlot of its key.
class TransportStarts {
 public:
  explicit TransportStarts(std::uint16_t threshold) {
    for (unsigned slot = 0; slot < starts_.size(); ++slot) {
      starts_[slot] = SlotShock(slot) >= threshold;
    }
  }
  bool operator()(std::uint32_t key) const { return starts_[KeyShockSlot(key)]; }

 private:
  std::array<bool, 1024> starts_;
};

// The log's records in file order, taken through the reader, which reads
// more and fails as needed...
class CheckedRecords {
 public:
  explicit CheckedRecords(LogReader& log) : log_(log) {}
  const unsigned char* Next() { return log_.TakeRecord(); }
  void Skip(unsigned records) {
    for (unsigned i = 0; i < records; ++i) log_.TakeRecord();
  }

 private:
  LogReader& log_;
};

// ...or straight from the reader's buffer, by passes that are known to find
// all their records there.
template <std::size_t kRecordSize>
struct BufferedRecords {
  const unsigned char* next;
  const unsigned char* Next() {
    next += kRecordSize;
    return next - kRecordSize;
  }
  void Skip(unsigned records) { next += std::size_t{records} * kRecordSize; }
};

// One run from the header to the end marker or the end of the file, for
// records of kRecordSize bytes and a row of the column set kColumns: what
// the columns do not show costs the run nothing. Any I/O failure leaves as
// IoFailure at once. An observed run (kObserved, with kColumns 0) shows each
// row to the observer and makes it for the settings' columns as chosen at
// run time.
template <unsigned kColumns, std::size_t kRecordSize, bool kObserved = false>
class TableWriter {
  // The clock is seen only in the date/time item, the countdown only in the
  // transport item: without them and an observer, neither needs to run.
  static constexpr bool kClockShown = kObserved || (kColumns & kDateTimeColumn) != 0;
  static constexpr bool kTransportShown = kObserved || (kColumns & kTransColumn) != 0;
  static constexpr bool kWideTemps = kRecordSize == kRecordSize16BitTemp;

 public:
  TableWriter(const ConvertSettings& settings, ConvertReporter& reporter, LogReader& log,
              OutputFile& table, RowFormatter::WideTempRoom& room, RowObserver* observer = nullptr)
      : settings_(settings),
        reporter_(reporter),
        log_(log),
        table_(table),
        rows_(settings, std::move(room)),
        rules_{settings.TransportDelay, LogClock::Step(settings),
               settings.ReduceData > 1 ? settings.ReduceData - 1u : 0u},
        starts_(settings.TransportThreshold),
        clock_(LogClock::Start(settings)),
        observer_(observer),
        room_(room) {}
  // The room goes back to its owner on every path.
  ~TableWriter() { room_ = rows_.TakeWideTempRoom(); }
  TableWriter(const TableWriter&) = delete;
  TableWriter& operator=(const TableWriter&) = delete;

  void Write() {
    table_.Append(HeaderLine(settings_));
    std::int64_t passes = 0;  // the pass counter
    for (;;) {
      // A pass that may report progress, read or write.
      ++passes;
      if (passes % 100 == 0) reporter_.ShowProgress(static_cast<std::uint64_t>(passes));
      CheckedRecords records(log_);
      char* out = table_.Reserve(RowFormatter::kMaxRowSize);
      const bool row = Passes(1, rules_.dropped, records, out, clock_, countdown_);
      table_.Commit(out);
      if (!row || log_.AtEnd()) return;
      // Then as many passes as need none of that, up to the next report.
      const std::uint64_t burst =
          std::min({std::uint64_t{99} - static_cast<std::uint64_t>(passes % 100),
                    std::uint64_t{log_.BufferedRecords() / (rules_.dropped + 1u)},
                    std::uint64_t{table_.Room() / RowFormatter::kMaxRowSize}});
      if (burst == 0) continue;
      passes += static_cast<std::int64_t>(burst);
      // AtEnd is false but after the last of them, since whole records are
      // left in the buffer until then.
      const bool rows = rules_.dropped == 0 ? BufferedPasses(burst, kNone)
                                            : BufferedPasses(burst, rules_.dropped);
      if (!rows || log_.AtEnd()) return;
    }
  }

 private:
  // The rules of one pass after its count: read the used record, stop at the
  // end marker, consume the dropped records, write the row, move the clock
  // (the row's seconds within its minute) and the countdown on. False at the
  // end marker. `clock` is the row's own only in an observed run.
  template <class Records, class Count>
  bool Pass(const PassRules& rules, Count dropped, Records& records, char*& out,
            const LogClock& clock, const RowFormatter::MinuteText& minute, std::uint64_t& second,
            std::int64_t& countdown) {
    const unsigned char* bytes = records.Next();
    const std::uint32_t key = RecordKey<kRecordSize>(bytes);
    if (IsEndMarkerKey(key)) return false;
    // Taken before the next read may move the bytes.
    const std::uint8_t temp_high = kRecordSize == kRecordSize16BitTemp ? bytes[3] : 0;
    // The dropped records follow the used one; their shocks count for its row.
    if constexpr (kTransportShown) {
      for (unsigned i = 0; i < dropped; ++i) {
        if (starts_(RecordKey<kRecordSize>(records.Next()))) countdown = rules.delay;
      }
    } else {
      records.Skip(dropped);
    }
    if (kTransportShown && starts_(key)) countdown = rules.delay;
    if constexpr (kObserved) {
      out = rows_.FormatAny(out, key, temp_high, minute, second, countdown > 0);
      observer_->Row(DecodeKey(key, temp_high), clock, countdown > 0);
    } else {
      out = rows_.template Format<kColumns, kWideTemps>(out, key, temp_high, minute, second,
                                                        countdown > 0);
    }
    if (kClockShown) second += static_cast<std::uint64_t>(rules.step);
    if (kTransportShown && countdown > 0) countdown -= rules.step;
    return true;
  }

  // `passes` passes, a minute's rows at a time: the date/time item is made
  // once for them, and the clock moves on by all their steps at once (within
  // a minute it passes no midnight but after the last row). Observed runs
  // take a row at a time, as the observer sees each row's clock. False when
  // a pass met the end marker.
  template <class Records, class Count>
  bool Passes(std::uint64_t passes, Count dropped, Records& records, char*& out, LogClock& clock,
              std::int64_t& countdown) {
    const PassRules rules = rules_;
    if constexpr (!kClockShown && !kTransportShown &&
                  std::is_same_v<Records, BufferedRecords<kRecordSize>> &&
                  std::is_same_v<Count, NoDropped>) {
      // A pass is its record alone: the passes run to the end of their
      // records, with nothing else to count.
      static constexpr RowFormatter::MinuteText kNoMinute{};
      std::uint64_t second = 0;
      const unsigned char* const end = records.next + passes * kRecordSize;
      while (records.next != end) {
        if (!Pass(rules, dropped, records, out, clock, kNoMinute, second, countdown)) return false;
      }
      return true;
    }
    while (passes != 0) {
      // Made in place for each minute: a copy would cost more than it saves.
      const RowFormatter::MinuteText minute =
          kClockShown ? rows_.Minute(clock) : RowFormatter::MinuteText{};
      const std::uint64_t rows = !kClockShown ? passes
                                 : kObserved  ? 1
                                              : std::min(passes, minute.rows);
      std::uint64_t second = minute.second;
      for (std::uint64_t row = 0; row < rows; ++row) {
        if (!Pass(rules, dropped, records, out, clock, minute, second, countdown)) return false;
      }
      if (kClockShown) clock.Advance(static_cast<std::int64_t>(rows) * rules.step);
      passes -= rows;
    }
    return true;
  }

  // `passes` passes that find all their records in the reader's buffer and
  // room for all their rows in the table's; false when one met the end
  // marker. They work on copies in locals, which the stores into the table
  // cannot alias. Made apart for runs that drop no records, whose passes
  // then hold no test for dropped ones.
  template <class Count>
  bool BufferedPasses(std::uint64_t passes, Count dropped) {
    LogClock clock = clock_;
    std::int64_t countdown = countdown_;
    BufferedRecords<kRecordSize> records{log_.BufferedBytes()};
    char* out = table_.Position();
    const bool row = Passes(passes, dropped, records, out, clock, countdown);
    clock_ = clock;
    countdown_ = countdown;
    log_.ConsumeBufferedBytes(records.next);
    table_.Commit(out);
    return row;
  }
  using NoDropped = std::integral_constant<unsigned, 0>;
  static constexpr NoDropped kNone{};

  const ConvertSettings& settings_;
  ConvertReporter& reporter_;
  LogReader& log_;
  OutputFile& table_;
  RowFormatter rows_;
  const PassRules rules_;
  const TransportStarts starts_;
  LogClock clock_;
  // 64 bits, so that it never wraps, however long the log.
  std::int64_t countdown_ = 0;  // TransportCountdown
  // Last: placed before the formatter, it cost every unobserved run an
  // instruction per row in some column sets.
  RowObserver* const observer_;
  RowFormatter::WideTempRoom& room_;  // where the formatter's room goes back to
};

using WriteTableFunction = void (*)(const ConvertSettings&, ConvertReporter&, LogReader&,
                                    OutputFile&, RowFormatter::WideTempRoom&);

template <std::size_t kRecordSize, unsigned kColumns>
void WriteTable(const ConvertSettings& settings, ConvertReporter& reporter, LogReader& log,
                OutputFile& table, RowFormatter::WideTempRoom& room) {
  TableWriter<kColumns, kRecordSize>(settings, reporter, log, table, room).Write();
}

template <std::size_t kRecordSize, unsigned... kSets>
constexpr std::array<WriteTableFunction, sizeof...(kSets)> WriteTableFunctions(
    std::integer_sequence<unsigned, kSets...>) {
  return {&WriteTable<kRecordSize, kSets>...};
}

// The run for every record size and column set, chosen once per run.
template <std::size_t kRecordSize>
constexpr auto kWriteTable =
    WriteTableFunctions<kRecordSize>(std::make_integer_sequence<unsigned, kColumnSets>());

}  // namespace

struct ConvertBuffers::Parts {
  // The log's buffer and the table's, in this order on the same large
  // pages: a run that fits the table's first buffer touches one page.
  static constexpr std::size_t kLogMemory = (LogReader::kMemory + 4095) / 4096 * 4096;
  platform::LargeBuffer memory{kLogMemory + OutputFile::kMemory};  // first: freed last
  OutputFile table;
  LogReader log;  // after the table, whose thread is its lane: closed first
  RowFormatter::WideTempRoom room;

  Parts() {
    log.UseMemory(reinterpret_cast<unsigned char*>(memory.data()));
    table.UseMemory(memory.data() + kLogMemory);
  }
};

ConvertBuffers::ConvertBuffers() : parts_(std::make_unique<Parts>()) {}
ConvertBuffers::~ConvertBuffers() = default;

const char* OpenFailureText(OpenFailure failure) {
  switch (failure) {
    case OpenFailure::kLog:
      return "Logdatei kann nicht geöffnet werden!";
    case OpenFailure::kOutput:
      break;
  }
  return "Ausgabedatei kann nicht erstellt werden!";
}

void ReportForeseenFailure(ConvertReporter& reporter, OpenFailure failure, int error_number) {
  reporter.ShowStatus(std::string(kFailureStatus));
  reporter.ShowOpenError(failure, error_number);
}

std::string ProgressText(std::uint64_t passes) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, passes).ptr;
  std::string text(kRunningStatus);
  text += " (Zeile ";
  text.append(digits, end).push_back(')');
  return text;
}

void ConvertReporter::ShowProgress(std::uint64_t passes) {
  ShowStatus(ProgressText(passes));
}

void ConvertReporter::ShowOpenError(OpenFailure failure, int /*error_number*/) {
  ShowError(OpenFailureText(failure));
}

void Convert(const ConvertSettings& settings, ConvertReporter& reporter,
             platform::FileSystem& files) {
  Convert(settings, reporter, files, platform::File(), platform::File());
}

void Convert(const ConvertSettings& settings, ConvertReporter& reporter,
             platform::FileSystem& files, platform::File log_file, platform::File table_file,
             RowObserver* observer, ConvertBuffers* buffers) {
  std::unique_ptr<ConvertBuffers> own;
  if (buffers == nullptr) buffers = (own = std::make_unique<ConvertBuffers>()).get();
  ConvertBuffers::Parts& parts = buffers->parts();
  OutputFile& table = parts.table;
  LogReader& log = parts.log;
  // Both files are released on every path, as the buffers outlive the run.
  struct Release {
    LogReader& log;
    OutputFile& table;
    ~Release() {
      log.CloseQuietly();
      table.Abandon();
    }
  } release{log, table};
  log.SetLane(&table);
  if (table_file.IsOpen()) table.Adopt(std::move(table_file));
  const std::size_t record_size =
      settings.Use16BitTemp ? kRecordSize16BitTemp : kRecordSize8BitTemp;
  if (log_file.IsOpen()) {
    log.Adopt(std::move(log_file), record_size);
  } else if (const int error = log.Open(settings.InFile, record_size, files)) {
    ReportForeseenFailure(reporter, OpenFailure::kLog, error);
    return;
  }
  if (!table.IsOpen()) {
    const int error =
        settings.Outfile.empty() ? 0 : table.Create(settings.Outfile, log.Handle(), files);
    if (!table.IsOpen()) {
      ReportForeseenFailure(reporter, OpenFailure::kOutput, error);
      return;
    }
  }
  try {
    const unsigned columns = ColumnSet(settings);
    if (observer != nullptr && record_size == kRecordSize16BitTemp) {
      TableWriter<0, kRecordSize16BitTemp, true>(settings, reporter, log, table, parts.room,
                                                 observer)
          .Write();
    } else if (observer != nullptr) {
      TableWriter<0, kRecordSize8BitTemp, true>(settings, reporter, log, table, parts.room,
                                                observer)
          .Write();
    } else if (record_size == kRecordSize16BitTemp) {
      kWriteTable<kRecordSize16BitTemp>[columns](settings, reporter, log, table, parts.room);
    } else {
      kWriteTable<kRecordSize8BitTemp>[columns](settings, reporter, log, table, parts.room);
    }
    log.Close();
    table.Close();
  } catch (const IoFailure& failure) {
    // Keep the rows formatted so far; failures while cleaning up are moot.
    log.CloseQuietly();
    table.Abandon();
    throw Error(IoMessage(failure), failure.IsEndOfFile() ? 0 : failure.ErrorNumber());
  }
}

}  // namespace tessellog
