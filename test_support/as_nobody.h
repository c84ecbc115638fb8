// Root may read and write anything, so as root a test of missing rights
// runs its checks as the account "nobody". POSIX only.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace tessellog::testing {

// Hands the path, and everything below it, to "nobody", keeping the modes;
// false when there is no such account or a change of owner failed.
bool GiveToNobody(const std::string& path);

// Runs the body in a child process that has become "nobody" and returns the
// body's report (an exception's text in angle brackets, a marker when the
// child did not end normally); nullopt when there is no such account or
// the rights cannot be dropped here.
std::optional<std::string> ReportAsNobody(const std::function<std::string()>& body);

}  // namespace tessellog::testing
