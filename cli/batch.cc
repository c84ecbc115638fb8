#include "cli/batch.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <unordered_map>

#include "cli/path_names.h"
#include "cli/shown_name.h"
#include "cli/system.h"
#include "engine/file_names.h"

namespace tessellog::cli {
namespace {

namespace fs = std::filesystem;

bool IsStandardStream(const std::string& name) {
  return name == kStandardStream;
}

std::string TableName(const CommandLine& command_line, const std::string& log) {
  if (command_line.output) return *command_line.output;
  const std::string table = WithTxtExtension(log);
  if (!command_line.output_dir) return table;
  const std::string base = table.substr(FolderPart(table).size());
  return NameOf(PathOf(*command_line.output_dir) / PathOf(base));
}

std::string KeyOf(const platform::FileIdentity& identity) {
  return std::to_string(identity.volume) + ":" + std::to_string(identity.index);
}

// Sets of entries that name one file, joined as the check finds out.
class Groups {
 public:
  explicit Groups(std::size_t count) : parent_(count) {
    for (std::size_t k = 0; k < count; ++k) parent_[k] = k;
  }
  std::size_t Of(std::size_t k) {
    while (parent_[k] != k) k = parent_[k] = parent_[parent_[k]];
    return k;
  }
  void Join(std::size_t a, std::size_t b) {
    a = Of(a), b = Of(b);
    if (a != b) parent_[std::max(a, b)] = std::min(a, b);
  }

 private:
  std::vector<std::size_t> parent_;
};

// The index of no entry.
constexpr std::size_t kNone = ~std::size_t{0};

// A file of the command line: a job's log, or its table or chart, which are
// written.
struct Entry {
  std::string name;
  std::size_t job;
  const char* what;  // "Tabelle", "Grafik", or nullptr for the log
  bool written() const { return what != nullptr; }
};

// The entries of one job's files; kNone for a standard stream or a file not
// asked for.
struct JobFiles {
  std::size_t table = kNone, plot = kNone, log = kNone;
};

// Per group: its first log, its first log of another job than that one,
// and its first two written entries, in the order of the entries.
struct GroupFirsts {
  std::size_t log = kNone, other_log = kNone, writer = kNone, other_writer = kNone;
};

// The files of a plan's jobs, grouped by the file each name leads to.
struct FileMap {
  const std::vector<Job>& jobs;
  std::vector<Entry> entries = {};
  std::vector<JobFiles> of_job = {};  // by job
  Groups groups{0};
  std::vector<GroupFirsts> firsts = {};  // by a group's first entry

  const GroupFirsts& GroupOf(std::size_t k) { return firsts[groups.Of(k)]; }
  bool Same(std::size_t a, std::size_t b) {
    return a != kNone && b != kNone && groups.Of(a) == groups.Of(b);
  }
  std::string JobLog(const Entry& e) const { return Quoted(jobs[e.job].log); }
};

// "die Tabelle" or "die Grafik".
std::string The(const Entry& e) {
  return std::string("die ") + e.what;
}

// What refuses the command line before its files are looked at; empty when
// nothing does.
std::string CommandLineProblem(const CommandLine& command_line) {
  for (const std::string& log : command_line.logs) {
    if (IsStandardStream(log) && !command_line.output && !command_line.no_table) {
      return "die Standardeingabe (LOGDATEI „-“) braucht -o DATEI, oder -o - für die "
             "Standardausgabe";
    }
  }
  if (command_line.output_dir) {
    std::error_code error;
    const fs::file_status status = fs::status(PathOf(*command_line.output_dir), error);
    if (!fs::is_directory(status)) {
      return "--output-dir: " + Quoted(*command_line.output_dir) +
             (fs::exists(status) ? " ist kein Ordner" : " gibt es nicht");
    }
  }
  return {};
}

std::vector<Job> JobsOf(const CommandLine& command_line) {
  std::vector<Job> jobs;
  for (const std::string& log : command_line.logs) {
    jobs.push_back({log, command_line.no_table ? "" : TableName(command_line, log),
                    command_line.plot.value_or("")});
  }
  return jobs;
}

// Every file of the jobs, each still a group of its own.
FileMap ListFiles(const std::vector<Job>& jobs) {
  FileMap map{.jobs = jobs, .of_job = std::vector<JobFiles>(jobs.size())};
  std::vector<Entry>& entries = map.entries;
  for (std::size_t j = 0; j < jobs.size(); ++j) {
    const Job& job = jobs[j];
    if (!job.table.empty() && !IsStandardStream(job.table)) {
      map.of_job[j].table = entries.size();
      entries.push_back({job.table, j, "Tabelle"});
    }
    if (!job.plot.empty()) {
      map.of_job[j].plot = entries.size();
      entries.push_back({job.plot, j, "Grafik"});
    }
    if (!IsStandardStream(job.log)) {
      map.of_job[j].log = entries.size();
      entries.push_back({job.log, j, nullptr});
    }
  }
  map.groups = Groups(entries.size());
  return map;
}

// Joins the entries that name one file, and adds the identity of each log
// that exists to `logs`. Two entries name one file when they share a key:
// the file's identity where it exists; its folder's identity and its name
// in the folder, folded where the folder folds case, which also meets
// tables that do not exist yet; its whole path where even the folder is
// missing. Each entry meets the first that had one of its keys.
void JoinSameFiles(FileMap& map, FileFacts& facts, platform::FileIdentities& logs) {
  std::unordered_map<std::string, std::size_t> first_with;
  const auto meet = [&](std::string key, std::size_t k) {
    const auto [first, inserted] = first_with.try_emplace(std::move(key), k);
    if (!inserted) map.groups.Join(first->second, k);
  };
  std::unordered_map<std::string, bool> folds;  // by the folder's path
  const auto folder_folds = [&](const std::string& folder) {
    const auto [known, inserted] = folds.try_emplace(folder, false);
    if (inserted) known->second = facts.FoldsCase(folder);
    return known->second;
  };
  for (std::size_t k = 0; k < map.entries.size(); ++k) {
    const fs::path place = WhereWritten(map.entries[k].name);
    const std::string path = NameOf(place), folder = NameOf(place.parent_path()),
                      name = NameOf(place.filename());
    if (const auto identity = facts.IdentityOf(path)) {
      meet("=" + KeyOf(*identity), k);
      if (!map.entries[k].written()) logs.insert(*identity);
    }
    const bool folded = folder_folds(folder);
    if (const auto identity = facts.IdentityOf(folder)) {
      meet(KeyOf(*identity) + "/" + (folded ? system::CaseFolded(name) : name), k);
    } else {
      meet(folded ? system::CaseFolded(path) : path, k);
    }
  }
}

// Fills map.firsts once the groups are joined.
void FindGroupFirsts(FileMap& map) {
  const std::vector<Entry>& entries = map.entries;
  map.firsts.assign(entries.size(), {});
  for (std::size_t k = 0; k < entries.size(); ++k) {
    GroupFirsts& g = map.firsts[map.groups.Of(k)];
    if (entries[k].written()) {
      if (g.writer == kNone) {
        g.writer = k;
      } else if (g.other_writer == kNone) {
        g.other_writer = k;
      }
    } else if (g.log == kNone) {
      g.log = k;
    } else if (g.other_log == kNone && entries[g.log].job != entries[k].job) {
      g.other_log = k;
    }
  }
}

// The conflicts below are each the message of the first of its kind, or
// empty. Two logs may well be one.

std::string WrittenOverAnotherLog(FileMap& map) {
  for (std::size_t k = 0; k < map.entries.size(); ++k) {
    const Entry& writer = map.entries[k];
    if (!writer.written()) continue;
    const GroupFirsts& g = map.GroupOf(k);
    const std::size_t read =
        g.log != kNone && map.entries[g.log].job != writer.job ? g.log : g.other_log;
    if (read == kNone) continue;
    return The(writer) + " " + Quoted(writer.name) + " von " + map.JobLog(writer) +
           " wäre die Logdatei " + map.JobLog(map.entries[read]) + " dieses Aufrufs";
  }
  return {};
}

std::string WrittenOverOwnLog(FileMap& map) {
  for (std::size_t k = 0; k < map.entries.size(); ++k) {
    const Entry& own = map.entries[k];
    if (own.written() && map.Same(k, map.of_job[own.job].log)) {
      return The(own) + " von " + map.JobLog(own) + " wäre die Logdatei selbst";
    }
  }
  return {};
}

std::string TableIsChart(FileMap& map) {
  for (std::size_t j = 0; j < map.of_job.size(); ++j) {
    if (map.Same(map.of_job[j].table, map.of_job[j].plot)) {
      return "Tabelle und Grafik von " + Quoted(map.jobs[j].log) + " wären dieselbe Datei " +
             Quoted(map.jobs[j].table);
    }
  }
  return {};
}

std::string TwoWritersOfOneFile(FileMap& map) {
  for (std::size_t k = 0; k < map.entries.size(); ++k) {
    const GroupFirsts& g = map.GroupOf(k);
    if (!map.entries[k].written() || g.other_writer == kNone) continue;
    const Entry& first = map.entries[g.writer];
    return map.JobLog(first) + " und " + map.JobLog(map.entries[g.other_writer]) +
           " schrieben beide die Tabelle " + Quoted(map.jobs[first.job].table);
  }
  return {};
}

// The worst conflict first: a table over another log of the call, then over
// its own log, then two tables (or a table and the chart) in one file.
std::string WorstConflict(FileMap& map) {
  for (const auto conflict :
       {WrittenOverAnotherLog, WrittenOverOwnLog, TableIsChart, TwoWritersOfOneFile}) {
    std::string error = conflict(map);
    if (!error.empty()) return error;
  }
  return {};
}

class SystemFacts final : public FileFacts {
 public:
  std::optional<platform::FileIdentity> IdentityOf(const std::string& name) override {
    return system::IdentityOf(name);
  }
  bool FoldsCase(const std::string& folder) override { return system::FoldsCase(folder); }
};

}  // namespace

FileFacts& SystemFileFacts() {
  static SystemFacts facts;
  return facts;
}

Plan PlanJobs(const CommandLine& command_line, FileFacts& facts) {
  Plan plan;
  plan.error = CommandLineProblem(command_line);
  if (!plan.error.empty()) return plan;
  plan.jobs = JobsOf(command_line);
  FileMap map = ListFiles(plan.jobs);
  JoinSameFiles(map, facts, plan.logs);
  FindGroupFirsts(map);
  plan.error = WorstConflict(map);
  return plan;
}

}  // namespace tessellog::cli
