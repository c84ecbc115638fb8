#include "batch.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <unordered_map>

#include "file_names.h"
#include "path_names.h"
#include "shown_name.h"
#include "system.h"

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
  for (const std::string& log : command_line.logs) {
    if (IsStandardStream(log) && !command_line.output && !command_line.no_table) {
      plan.error =
          "die Standardeingabe (LOGDATEI „-“) braucht -o DATEI, oder -o - für die "
          "Standardausgabe";
      return plan;
    }
  }
  if (command_line.output_dir) {
    std::error_code error;
    const fs::file_status status = fs::status(PathOf(*command_line.output_dir), error);
    if (!fs::is_directory(status)) {
      plan.error = "--output-dir: " + Quoted(*command_line.output_dir) +
                   (fs::exists(status) ? " ist kein Ordner" : " gibt es nicht");
      return plan;
    }
  }
  for (const std::string& log : command_line.logs) {
    plan.jobs.push_back({log, command_line.no_table ? "" : TableName(command_line, log),
                         command_line.plot.value_or("")});
  }

  // Every file of the command line. The table and the chart are written;
  // `what` names them.
  constexpr std::size_t kNone = ~std::size_t{0};
  struct Entry {
    std::string name;
    std::size_t job;
    const char* what;  // "Tabelle", "Grafik", or nullptr for the log
    bool written() const { return what != nullptr; }
  };
  std::vector<Entry> entries;
  struct Files {
    std::size_t table = kNone, plot = kNone, log = kNone;
  };
  std::vector<Files> files(plan.jobs.size());
  for (std::size_t j = 0; j < plan.jobs.size(); ++j) {
    const Job& job = plan.jobs[j];
    if (!job.table.empty() && !IsStandardStream(job.table)) {
      files[j].table = entries.size();
      entries.push_back({job.table, j, "Tabelle"});
    }
    if (!job.plot.empty()) {
      files[j].plot = entries.size();
      entries.push_back({job.plot, j, "Grafik"});
    }
    if (!IsStandardStream(job.log)) {
      files[j].log = entries.size();
      entries.push_back({job.log, j, nullptr});
    }
  }

  // Two entries name one file when they share a key: the file's identity
  // where it exists; its folder's identity and its name in the folder,
  // folded where the folder folds case, which also meets tables that do not
  // exist yet; its whole path where even the folder is missing. Each entry
  // meets the first that had one of its keys.
  Groups groups(entries.size());
  std::unordered_map<std::string, std::size_t> first_with;
  const auto meet = [&](std::string key, std::size_t k) {
    const auto [first, inserted] = first_with.try_emplace(std::move(key), k);
    if (!inserted) groups.Join(first->second, k);
  };
  std::unordered_map<std::string, bool> folds;  // by the folder's path
  const auto folder_folds = [&](const std::string& folder) {
    const auto [known, inserted] = folds.try_emplace(folder, false);
    if (inserted) known->second = facts.FoldsCase(folder);
    return known->second;
  };
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const fs::path place = WhereWritten(entries[k].name);
    const std::string path = NameOf(place), folder = NameOf(place.parent_path()),
                      name = NameOf(place.filename());
    if (const auto identity = facts.IdentityOf(path)) {
      meet("=" + KeyOf(*identity), k);
      if (!entries[k].written()) plan.logs.insert(*identity);
    }
    const bool folded = folder_folds(folder);
    if (const auto identity = facts.IdentityOf(folder)) {
      meet(KeyOf(*identity) + "/" + (folded ? system::CaseFolded(name) : name), k);
    } else {
      meet(folded ? system::CaseFolded(path) : path, k);
    }
  }

  // Per group: its first log, its first log of another job than that one,
  // and its first two written entries, in the order of the entries.
  struct Group {
    std::size_t log = kNone, other_log = kNone, writer = kNone, other_writer = kNone;
  };
  std::vector<Group> of(entries.size());
  for (std::size_t k = 0; k < entries.size(); ++k) {
    Group& g = of[groups.Of(k)];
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
  const auto same = [&](std::size_t a, std::size_t b) {
    return a != kNone && b != kNone && groups.Of(a) == groups.Of(b);
  };
  // The worst conflict first: a table over another log of the call, then
  // over its own log, then two tables (or a table and the chart) in one
  // file. Two logs may well be one.
  const auto the = [](const Entry& e) { return std::string("die ") + e.what; };
  const auto job_log = [&](const Entry& e) { return Quoted(plan.jobs[e.job].log); };
  for (std::size_t k = 0; k < entries.size() && plan.error.empty(); ++k) {
    const Entry& writer = entries[k];
    if (!writer.written()) continue;
    const Group& g = of[groups.Of(k)];
    const std::size_t read =
        g.log != kNone && entries[g.log].job != writer.job ? g.log : g.other_log;
    if (read == kNone) continue;
    plan.error = the(writer) + " " + Quoted(writer.name) + " von " + job_log(writer) +
                 " wäre die Logdatei " + job_log(entries[read]) + " dieses Aufrufs";
  }
  for (std::size_t k = 0; k < entries.size() && plan.error.empty(); ++k) {
    const Entry& own = entries[k];
    if (own.written() && same(k, files[own.job].log)) {
      plan.error = the(own) + " von " + job_log(own) + " wäre die Logdatei selbst";
    }
  }
  for (std::size_t j = 0; j < files.size() && plan.error.empty(); ++j) {
    if (same(files[j].table, files[j].plot)) {
      plan.error = "Tabelle und Grafik von " + Quoted(plan.jobs[j].log) + " wären dieselbe Datei " +
                   Quoted(plan.jobs[j].table);
    }
  }
  for (std::size_t k = 0; k < entries.size() && plan.error.empty(); ++k) {
    const Group& g = of[groups.Of(k)];
    if (!entries[k].written() || g.other_writer == kNone) continue;
    const Entry& first = entries[g.writer];
    plan.error = job_log(first) + " und " + job_log(entries[g.other_writer]) +
                 " schrieben beide die Tabelle " + Quoted(plan.jobs[first.job].table);
  }
  return plan;
}

}  // namespace tessellog::cli
