// Which table each log of a command line goes to, checked before anything
// is converted.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "platform/file.h"

namespace tessellog::cli {

struct Job {
  std::string log;    // a file name, or kStandardStream for standard input
  std::string table;  // a file name, kStandardStream for standard output, or
                      // empty with --no-table
  std::string plot;   // the --plot file, or empty
};

struct Plan {
  std::vector<Job> jobs;  // in the order of the logs
  std::string error;      // German; when set, nothing may be converted
  // The logs that exist, by identity: no table or chart of the run may be
  // written over one of them, whatever happens to their names meanwhile.
  platform::FileIdentities logs;
};

// What the check asks the system about names; a test hands in facts of its
// own to play a disk that folds case, or a folder that is mounted twice.
class FileFacts {
 public:
  virtual ~FileFacts() = default;
  // The identity of the existing file or folder `name` leads to.
  virtual std::optional<platform::FileIdentity> IdentityOf(const std::string& name) = 0;
  // Whether names that differ in case only name one file in the folder.
  virtual bool FoldsCase(const std::string& folder) = 0;
};

// The system's answers (system.h).
FileFacts& SystemFileFacts();

// The table of each log: the -o name; else the log's name with ".txt" as its
// extension, in the --output-dir folder when one is given; none with
// --no-table. Refuses a command line on which standard input has no -o (and
// a table), the --output-dir folder does not exist, two logs would write the
// same table, a table and the chart would be one file, or a table or the
// chart would be one of the command line's logs: by any spelling, link,
// hard link or second mount of a folder, and in a folder that folds case,
// by names that differ in case only. Touches nothing (a probe of whether a
// folder folds case may come and go). Takes time in proportion to the
// number of logs.
Plan PlanJobs(const CommandLine& command_line, FileFacts& facts = SystemFileFacts());

}  // namespace tessellog::cli
