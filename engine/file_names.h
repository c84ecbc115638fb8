// The two file-name rules the choosers and the command line share. "/", "\"
// and ":" all separate folders, so Windows-style and Linux names both work.
#pragma once

#include <string>
#include <string_view>

namespace tessellog {

// Everything up to and including the last "/", "\" or ":"; empty when the
// name holds none of them.
std::string FolderPart(std::string_view name);

// The name with its extension replaced by ".txt": searching from the end,
// when the first ".", "/", "\" or ":" met is a ".", the name is cut before
// it; then ".txt" is appended.
std::string WithTxtExtension(std::string_view name);

}  // namespace tessellog
