// Files dropped on the main window from a file manager.
#pragma once

#include <optional>
#include <string>

class QMimeData;

namespace tessellog {

// The log name a drop carries, as the file system spells it: the drop holds
// exactly one URL, a file on this machine that exists and is not a folder.
// nullopt for anything else (several files, a folder, a remote URL, plain
// text), which the window refuses.
std::optional<std::string> DroppedLogName(const QMimeData* data);

}  // namespace tessellog
