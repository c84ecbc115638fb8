// Which table each log of a command line goes to, checked before anything
// is converted.
#pragma once

#include <string>
#include <vector>

#include "command_line.h"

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
};

// The table of each log: the -o name; else the log's name with ".txt" as its
// extension, in the --output-dir folder when one is given; none with
// --no-table. Refuses a command line on which standard input has no -o (and
// a table), the --output-dir folder does not exist, two logs would write the
// same table, a table and the chart would be one file, or a table or the
// chart would be one of the command line's logs (by any spelling, link or
// hard link). Touches nothing.
Plan PlanJobs(const CommandLine& command_line);

}  // namespace tessellog::cli
