#include "batch.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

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

// Where a name leads: the absolute path with every link of its existing part
// resolved, as the system compares names, so that "a.txt", "./a.txt", a link
// to it and on Windows "A.TXT" meet. Hard links share no path; `linked` marks an existing file that
// has more than one.
struct Place {
  std::string path;
  bool linked = false;
};

Place PlaceOf(const std::string& name) {
  std::error_code error;
  fs::path path = fs::absolute(PathOf(name), error);
  if (error) return {name};
  fs::path resolved = fs::weakly_canonical(path, error);
  return {system::ComparableName(NameOf(error ? path.lexically_normal() : resolved)),
          system::HasOtherNames(name)};
}

bool SamePlace(const Place& a, const std::string& a_name, const Place& b,
               const std::string& b_name) {
  if (a.path == b.path) return true;
  std::error_code error;
  return a.linked && b.linked && fs::equivalent(PathOf(a_name), PathOf(b_name), error);
}

}  // namespace

Plan PlanJobs(const CommandLine& command_line) {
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

  // Every file of the command line, with its place. The table and the chart
  // are written; `what` names them.
  struct Entry {
    Place place;
    std::string name;
    const Job* job;
    const char* what;       // "Tabelle", "Grafik", or nullptr for the log
    std::size_t group = 0;  // entries of one group name the same file
    bool table() const { return what != nullptr; }
  };
  std::vector<Entry> entries;
  for (const Job& job : plan.jobs) {
    if (!job.table.empty() && !IsStandardStream(job.table))
      entries.push_back({PlaceOf(job.table), job.table, &job, "Tabelle"});
    if (!job.plot.empty()) entries.push_back({PlaceOf(job.plot), job.plot, &job, "Grafik"});
    if (!IsStandardStream(job.log)) entries.push_back({PlaceOf(job.log), job.log, &job, nullptr});
  }
  // Equal paths meet after sorting; hard links are compared one by one, and
  // only between files that have them.
  std::vector<Entry*> sorted;
  for (Entry& e : entries) sorted.push_back(&e);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Entry* a, const Entry* b) { return a->place.path < b->place.path; });
  for (std::size_t k = 1; k < sorted.size(); ++k) {
    sorted[k]->group =
        sorted[k - 1]->group + (sorted[k]->place.path == sorted[k - 1]->place.path ? 0 : 1);
  }
  for (Entry& a : entries) {
    for (Entry& b : entries) {
      if (&a == &b || !a.place.linked || !b.place.linked || a.group == b.group) continue;
      if (!SamePlace(a.place, a.name, b.place, b.name)) continue;
      const std::size_t merged = b.group;
      for (Entry& e : entries) {
        if (e.group == merged) e.group = a.group;
      }
    }
  }
  // The worst conflict first: a table over another log of the call, then
  // over its own log, then two tables (or a table and the chart) in one
  // file. Two logs may well be one.
  const auto find = [&](auto&& conflicting) -> const std::pair<const Entry*, const Entry*> {
    for (const Entry& a : entries) {
      for (const Entry& b : entries) {
        if (&a != &b && a.table() && a.group == b.group && conflicting(a, b)) return {&a, &b};
      }
    }
    return {nullptr, nullptr};
  };
  const auto the = [](const Entry& e) { return std::string("die ") + e.what; };
  if (const auto [writer, read] =
          find([](const Entry& a, const Entry& b) { return !b.table() && a.job != b.job; });
      writer != nullptr) {
    plan.error = the(*writer) + " " + Quoted(writer->name) + " von " + Quoted(writer->job->log) +
                 " wäre die Logdatei " + Quoted(read->job->log) + " dieses Aufrufs";
  } else if (const auto [own, itself] =
                 find([](const Entry& a, const Entry& b) { return !b.table() && a.job == b.job; });
             own != nullptr) {
    plan.error = the(*own) + " von " + Quoted(own->job->log) + " wäre die Logdatei selbst";
  } else if (const auto [chart, its_table] =
                 find([](const Entry& a, const Entry& b) { return b.table() && a.job == b.job; });
             chart != nullptr) {
    plan.error = "Tabelle und Grafik von " + Quoted(chart->job->log) + " wären dieselbe Datei " +
                 Quoted(chart->name);
  } else if (const auto [first, second] =
                 find([](const Entry&, const Entry& b) { return b.table(); });
             first != nullptr) {
    plan.error = Quoted(first->job->log) + " und " + Quoted(second->job->log) +
                 " schrieben beide die Tabelle " + Quoted(first->job->table);
  }
  return plan;
}

}  // namespace tessellog::cli
